/*
 * Carries method calls from the messenger to a handler and sends one reply for each. onMessage()
 * decodes the bytes and passes on a shared MethodResult, which the handler may keep and answer
 * after the callback has returned. The first answer wins; if the last reference goes without one,
 * the destructor sends an error.
 */
#include "method_channel.h"

namespace orv::plugin {

MethodResult::MethodResult(OrvMessengerRef messenger, const OrvMessageResponseHandle *handle)
    : _messenger(messenger), _handle(handle)
{
}

MethodResult::~MethodResult()
{
    // A handler that dropped its call must not leave the caller waiting for ever.
    if (!_answered)
        error(QStringLiteral("dropped"), QStringLiteral("The plug-in did not answer the call"));
}

void MethodResult::send(const QByteArray &bytes)
{
    if (_answered)
        return;
    // Set before sending, so later answers and the destructor find the call closed and the
    // response handle is used once.
    _answered = true;
    OrvMessengerSendResponse(_messenger, _handle, reinterpret_cast<const uint8_t *>(bytes.constData()),
                             static_cast<size_t>(bytes.size()));
}

void MethodResult::success(const QJsonValue &value)
{
    send(channel::encodeSuccess(value));
}

void MethodResult::error(const QString &code, const QString &message)
{
    send(channel::encodeError(code, message));
}

void MethodResult::notImplemented()
{
    send({});
}

MethodChannel::MethodChannel(OrvMessengerRef messenger, QString name) : _messenger(messenger), _name(std::move(name))
{
    OrvMessengerSetCallback(_messenger, _name.toUtf8().constData(), &MethodChannel::onMessage, this);
}

MethodChannel::~MethodChannel()
{
    // The messenger was given this as user data, so the callback is withdrawn before the pointer
    // dangles.
    OrvMessengerSetCallback(_messenger, _name.toUtf8().constData(), nullptr, nullptr);
}

void MethodChannel::setHandler(MethodHandler handler)
{
    _handler = std::move(handler);
}

void MethodChannel::onMessage(OrvMessengerRef messenger, const OrvChannelMessage *message, void *userData)
{
    auto *self = static_cast<MethodChannel *>(userData);
    auto result = std::make_shared<MethodResult>(messenger, message->response_handle);
    channel::MethodCall call;
    const QByteArray bytes(reinterpret_cast<const char *>(message->message),
                           static_cast<qsizetype>(message->message_size));
    if (!self->_handler || !channel::decodeCall(bytes, call)) {
        result->notImplemented();
        return;
    }
    self->_handler(call, result);
}

} // namespace orv::plugin
