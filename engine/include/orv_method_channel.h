// The encoding of method calls on the engine's channels, shared by the
// application library and the plug-ins: a call is {"method", "args"}, an answer
// is {"result"} or {"error": {"code", "message"}}. An empty answer means nobody
// handles the channel or the method.
#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

namespace orv::channel {

// Turns method calls and their answers into compact JSON and back, without shared state. The
// calling side pairs encodeCall with decodeReply; the handling side pairs decodeCall with
// encodeSuccess or encodeError. Unreadable input is reported through the return value: false for a
// call, an Error reply for an answer.
struct MethodCall {
    QString method;
    QJsonValue args;
};

struct Reply {
    enum class Kind { Success, Error, NotImplemented };
    // decodeReply relies on this default when it returns early for empty bytes.
    Kind kind = Kind::NotImplemented;
    QJsonValue result;
    QString errorCode;
    QString errorMessage;

    bool ok() const { return kind == Kind::Success; }
};

inline QByteArray encodeCall(const QString &method, const QJsonValue &args = {})
{
    QJsonObject o{{QStringLiteral("method"), method}, {QStringLiteral("args"), args}};
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

inline bool decodeCall(const QByteArray &bytes, MethodCall &call)
{
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject())
        return false;
    const QJsonObject o = doc.object();
    // Checked before call is written, so a false return leaves the caller's MethodCall untouched.
    if (!o.value(QStringLiteral("method")).isString())
        return false;
    call.method = o.value(QStringLiteral("method")).toString();
    // A call without "args" is still accepted; args is then Undefined, whereas encodeCall's
    // default argument arrives as Null.
    call.args = o.value(QStringLiteral("args"));
    return true;
}

inline QByteArray encodeSuccess(const QJsonValue &result)
{
    return QJsonDocument(QJsonObject{{QStringLiteral("result"), result}}).toJson(QJsonDocument::Compact);
}

inline QByteArray encodeError(const QString &code, const QString &message)
{
    QJsonObject e{{QStringLiteral("code"), code}, {QStringLiteral("message"), message}};
    return QJsonDocument(QJsonObject{{QStringLiteral("error"), e}}).toJson(QJsonDocument::Compact);
}

inline Reply decodeReply(const QByteArray &bytes)
{
    Reply r;
    if (bytes.isEmpty())
        return r;
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject()) {
        r.kind = Reply::Kind::Error;
        r.errorCode = QStringLiteral("bad_reply");
        r.errorMessage = QStringLiteral("The plug-in's answer could not be read");
        return r;
    }
    const QJsonObject o = doc.object();
    // The presence of "error" decides, even beside a "result". If its value is not an object,
    // toObject gives an empty one, and the reply is an Error with empty code and message.
    if (o.contains(QStringLiteral("error"))) {
        const QJsonObject e = o.value(QStringLiteral("error")).toObject();
        r.kind = Reply::Kind::Error;
        r.errorCode = e.value(QStringLiteral("code")).toString();
        r.errorMessage = e.value(QStringLiteral("message")).toString();
        return r;
    }
    r.kind = Reply::Kind::Success;
    // An object with neither key, such as {}, counts as Success with an Undefined result.
    r.result = o.value(QStringLiteral("result"));
    return r;
}

} // namespace orv::channel
