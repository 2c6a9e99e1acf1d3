#pragma once

// Calls from the application to the native plug-ins (and back) over the
// engine's named channels. A call is a method name with JSON arguments; the
// answer is a result, an error with a code, or "not implemented" when no
// plug-in handles the channel or the method (also when running without an
// engine, as in tests). Everything runs on the UI thread.

#include <QJsonValue>
#include <QString>
#include <qcorotask.h>

#include <functional>

namespace platform_channel {

struct Reply {
    enum class Kind { Success, Error, NotImplemented };
    Kind kind = Kind::NotImplemented;
    QJsonValue result;
    QString errorCode;
    QString errorMessage;

    bool ok() const { return kind == Kind::Success; }
};

// Sends one call; done runs exactly once, later, on the UI thread.
void invoke(const QString &channel, const QString &method, const QJsonValue &args,
            std::function<void(const Reply &)> done);
QCoro::Task<Reply> call(const QString &channel, const QString &method, const QJsonValue &args = {});

// Answers calls that plug-ins send to the application on a channel (for example
// a stream of sign-in states). The handler gives the answer through respond,
// exactly once (later is fine). An empty handler removes it.
using Responder = std::function<void(const Reply &)>;
using Handler = std::function<void(const QString &method, const QJsonValue &args, Responder respond)>;
void setHandler(const QString &channel, Handler handler);

} // namespace platform_channel
