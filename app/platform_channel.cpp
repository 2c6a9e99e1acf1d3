/*
 * Carries method calls both ways between the application and the engine's named channels. Outgoing
 * calls are encoded by invoke, and their reply comes back through onReply to the caller's
 * callback; call wraps the same path in a coroutine. Incoming messages reach onMessage, which
 * picks the handler by channel name and encodes its answer. The engine's function pointers and the
 * handler map are shared, unlocked state, so everything must stay on one thread.
 */
#include "platform_channel.h"
#include "platform_channel_engine.h"

#include "orv_method_channel.h"

#include <QCoreApplication>
#include <QObject>
#include <QTimer>
#include <qcorosignal.h>

#include <map>
#include <memory>
#include <string>

namespace platform_channel {
namespace {

// Every pointer stays null until attach fills them, which is why invoke and setHandler test before
// using them.
struct Engine {
    OrvMessengerRef messenger = nullptr;
    int (*send)(OrvMessengerRef, const char *, const uint8_t *, size_t, OrvBinaryReply, void *) = nullptr;
    void (*setCallback)(OrvMessengerRef, const char *, OrvMessageCallback, void *) = nullptr;
    void (*sendResponse)(OrvMessengerRef, const OrvMessageResponseHandle *, const uint8_t *, size_t) = nullptr;
};

Engine &engine()
{
    static Engine e;
    return e;
}

// Created on first use, so handlers can be registered before an engine is attached.
std::map<std::string, Handler> &handlers()
{
    static std::map<std::string, Handler> h;
    return h;
}

Reply fromWire(const QByteArray &bytes)
{
    const orv::channel::Reply r = orv::channel::decodeReply(bytes);
    Reply out;
    // The cast is by number, so both Kind enums must list their values in the same order.
    out.kind = static_cast<Reply::Kind>(r.kind);
    out.result = r.result;
    out.errorCode = r.errorCode;
    out.errorMessage = r.errorMessage;
    return out;
}

QByteArray toWire(const Reply &r)
{
    switch (r.kind) {
    case Reply::Kind::Success:
        return orv::channel::encodeSuccess(r.result);
    case Reply::Kind::Error:
        return orv::channel::encodeError(r.errorCode, r.errorMessage);
    case Reply::Kind::NotImplemented:
        break;
    }
    // An empty message stands for "not implemented".
    return {};
}

void onReply(const uint8_t *data, size_t size, void *userData)
{
    // Takes back the callback that invoke allocated, so it is freed once it has run.
    std::unique_ptr<std::function<void(const Reply &)>> done(static_cast<std::function<void(const Reply &)> *>(userData));
    (*done)(fromWire(QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(data ? size : 0))));
}

void onMessage(OrvMessengerRef messenger, const OrvChannelMessage *message, void *)
{
    const OrvMessageResponseHandle *handle = message->response_handle;
    // Captures the messenger and handle by value, so a handler may keep it and answer after
    // onMessage has returned.
    auto answer = [messenger, handle](const Reply &r) {
        const QByteArray bytes = toWire(r);
        engine().sendResponse(messenger, handle, reinterpret_cast<const uint8_t *>(bytes.constData()),
                              static_cast<size_t>(bytes.size()));
    };
    orv::channel::MethodCall callData;
    const auto it = handlers().find(message->channel);
    const QByteArray bytes(reinterpret_cast<const char *>(message->message),
                           static_cast<qsizetype>(message->message_size));
    if (it == handlers().end() || !orv::channel::decodeCall(bytes, callData)) {
        // A default Reply is NotImplemented, so an unknown channel or undecodable call still gets
        // an answer.
        answer(Reply{});
        return;
    }
    it->second(callData.method, callData.args, answer);
}

class Waiter : public QObject {
    Q_OBJECT
public:
    Reply reply;
    bool finished = false;
Q_SIGNALS:
    void done();
};

} // namespace

void detail::attach(OrvMessengerRef messenger,
                    int (*send)(OrvMessengerRef, const char *, const uint8_t *, size_t, OrvBinaryReply, void *),
                    void (*setCallback)(OrvMessengerRef, const char *, OrvMessageCallback, void *),
                    void (*sendResponse)(OrvMessengerRef, const OrvMessageResponseHandle *, const uint8_t *,
                                         size_t))
{
    engine() = Engine{messenger, send, setCallback, sendResponse};
    // Installs the callback for channels whose handlers were set before the engine arrived.
    for (const auto &[name, handler] : handlers())
        setCallback(messenger, name.c_str(), &onMessage, nullptr);
}

void invoke(const QString &channel, const QString &method, const QJsonValue &args,
            std::function<void(const Reply &)> done)
{
    const Engine &e = engine();
    if (!e.messenger || !e.send) {
        // Deferred to the event loop so that done never runs inside invoke, even with no engine.
        QTimer::singleShot(0, QCoreApplication::instance(), [done] { done(Reply{}); });
        return;
    }
    const QByteArray bytes = orv::channel::encodeCall(method, args);
    auto *userData = new std::function<void(const Reply &)>(std::move(done));
    // A non-zero result leaves userData to onReply; on zero it is reclaimed here.
    if (!e.send(e.messenger, channel.toUtf8().constData(), reinterpret_cast<const uint8_t *>(bytes.constData()),
                static_cast<size_t>(bytes.size()), &onReply, userData)) {
        std::unique_ptr<std::function<void(const Reply &)>> owned(userData);
        // Copies the callback, since owned is destroyed before the timer fires.
        QTimer::singleShot(0, QCoreApplication::instance(), [d = *owned] { d(Reply{}); });
    }
}

QCoro::Task<Reply> call(const QString &channel, const QString &method, const QJsonValue &args)
{
    // Shared by the coroutine and the callback, so it lives until both have finished with it.
    auto waiter = std::make_shared<Waiter>();
    invoke(channel, method, args, [waiter](const Reply &r) {
        waiter->reply = r;
        waiter->finished = true;
        Q_EMIT waiter->done();
    });
    // Awaiting a signal that has already been emitted would never resume, so a finished reply
    // skips the wait.
    if (!waiter->finished)
        co_await qCoro(waiter.get(), &Waiter::done);
    co_return waiter->reply;
}

void setHandler(const QString &channel, Handler handler)
{
    const std::string name = channel.toStdString();
    const Engine &e = engine();
    if (handler) {
        // A second handler for the same channel replaces the first.
        handlers()[name] = std::move(handler);
        if (e.setCallback)
            e.setCallback(e.messenger, name.c_str(), &onMessage, nullptr);
    } else {
        handlers().erase(name);
        if (e.setCallback)
            e.setCallback(e.messenger, name.c_str(), nullptr, nullptr);
    }
}

} // namespace platform_channel

#include "platform_channel.moc"
