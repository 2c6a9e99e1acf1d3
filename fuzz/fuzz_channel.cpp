// The platform channel's message codec: calls and answers as the plug-ins and
// the application library decode them, and the library's end of a channel
// over an engine that hands it the bytes.

#include "fuzz_support.h"

#include "orv_method_channel.h"
#include "platform_channel.h"
#include "platform_channel_engine.h"

#include <QJsonDocument>

namespace fuzz_channel {

using namespace orv::channel;

// Arguments as they travel: a missing value is sent as null.
QJsonValue travelled(const QJsonValue &v)
{
    // Qt treats Undefined and Null as different values, so both sides of a comparison go through
    // here; otherwise a call without arguments would seem changed by the trip.
    return v.isUndefined() ? QJsonValue(QJsonValue::Null) : v;
}

// Decodes the input, encodes the result and decodes that. Input that is no call ends the run
// early, as there is nothing to compare.
void call(const QByteArray &bytes)
{
    MethodCall decoded;
    if (!decodeCall(bytes, decoded))
        return;
    MethodCall again;
    // This check also fills again, so it has to stay ahead of the two that read it.
    fuzz::check(decodeCall(encodeCall(decoded.method, decoded.args), again), "an encoded call decodes");
    fuzz::check(again.method == decoded.method, "a call keeps its method");
    fuzz::check(travelled(again.args) == travelled(decoded.args), "a call keeps its arguments");
}

void answer(const QByteArray &bytes)
{
    const Reply r = decodeReply(bytes);
    if (r.kind == Reply::Kind::Success) {
        const Reply again = decodeReply(encodeSuccess(r.result));
        fuzz::check(again.kind == Reply::Kind::Success && travelled(again.result) == travelled(r.result),
                    "a result keeps its value");
    } else if (r.kind == Reply::Kind::Error) {
        // Built from the code and message alone, so only these two are compared.
        const Reply again = decodeReply(encodeError(r.errorCode, r.errorMessage));
        fuzz::check(again.kind == Reply::Kind::Error && again.errorCode == r.errorCode &&
                        again.errorMessage == r.errorMessage,
                    "an error keeps its code and message");
    } else {
        // Whatever is neither a success nor an error counts as not handled, and only zero bytes
        // may end here; non-empty bytes must decode to one of the other two kinds.
        fuzz::check(bytes.isEmpty(), "only an empty answer means not handled");
    }
}

// A stand-in engine: what it is sent is answered at once with the input.
struct Wire {
    // What send gives back as the answer; outgoing sets it before it calls.
    QByteArray input;
    // Keeps the bytes of the last answer, even from an earlier input, so it means something only
    // once responded is true.
    QByteArray response;
    bool responded = false;
    // The callback last registered through setCallback, whatever its channel; incoming calls it to
    // play the engine's part.
    OrvMessageCallback onMessage = nullptr;
};

Wire &wire()
{
    // Outlives a single input, because the library is attached once and its callback is used for
    // every later one.
    static Wire w;
    return w;
}

// Replies before it returns, where the engine would go through the event loop. That is why
// outgoing can check the result straight after invoke.
int send(OrvMessengerRef, const char *, const uint8_t *, size_t, OrvBinaryReply reply, void *userData)
{
    reply(reinterpret_cast<const uint8_t *>(wire().input.constData()), size_t(wire().input.size()), userData);
    return 1;
}

void setCallback(OrvMessengerRef, const char *, OrvMessageCallback callback, void *)
{
    wire().onMessage = callback;
}

// Ignores the response handle, which lets incoming pass a null one; the engine itself drops an
// answer without a handle.
void sendResponse(OrvMessengerRef, const OrvMessageResponseHandle *, const uint8_t *data, size_t size)
{
    wire().response = QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
    wire().responded = true;
}

OrvMessengerRef messenger()
{
    static int state;
    return reinterpret_cast<OrvMessengerRef>(&state);
}

void attached()
{
    // The initializer of a static runs once per process, so the library is attached and the
    // handler set on the first input only; later calls pass straight through.
    static const bool once = [] {
        platform_channel::detail::attach(messenger(), &send, &setCallback, &sendResponse);
        // The application answers a plug-in's call with its arguments.
        platform_channel::setHandler(QStringLiteral("orv/fuzz"), [](const QString &, const QJsonValue &args,
                                                                    platform_channel::Responder respond) {
            // Sending the arguments back as the result takes them through the library's decoding
            // and encoding in one call.
            respond(platform_channel::Reply{platform_channel::Reply::Kind::Success, args, {}, {}});
        });
        return true;
    }();
    (void)once;
}

// A plug-in's call reaching the application.
void incoming(const QByteArray &bytes)
{
    attached();
    Wire &w = wire();
    // Cleared for each input, or an answer to an earlier one would satisfy the check below.
    w.responded = false;
    // Points into bytes and lives on this stack frame, so it is valid only during the callback.
    OrvChannelMessage message{sizeof(OrvChannelMessage), "orv/fuzz", reinterpret_cast<const uint8_t *>(bytes.constData()),
                              size_t(bytes.size()), nullptr};
    w.onMessage(messenger(), &message, nullptr);
    fuzz::check(w.responded, "every message is answered once");
    // The same bytes are decoded here on their own to learn which answer is due: a success for a
    // call, an empty one for anything else.
    MethodCall decoded;
    if (decodeCall(bytes, decoded))
        fuzz::check(decodeReply(w.response).kind == Reply::Kind::Success, "a call that decodes is answered");
    else
        fuzz::check(w.response.isEmpty(), "a call that does not decode is not handled");
}

// A plug-in's answer reaching the application.
void outgoing(const QByteArray &bytes)
{
    attached();
    // Must come before invoke, since send reads it while invoke is still running.
    wire().input = bytes;
    // Captured by reference, which holds because the reply arrives inside invoke, while this
    // variable still exists.
    bool done = false;
    platform_channel::invoke(QStringLiteral("orv/fuzz"), QStringLiteral("call"), QJsonValue(),
                             [&](const platform_channel::Reply &) { done = true; });
    fuzz::check(done, "an answer reaches its caller");
}

} // namespace fuzz_channel

ORV_FUZZ_TARGET(channel)
{
    using namespace fuzz_channel;
    const fuzz::Choice in = fuzz::choose(data, size);
    switch (in.selector % 4) {
    case 0: call(in.rest); break;
    case 1: answer(in.rest); break;
    case 2: incoming(in.rest); break;
    case 3: outgoing(in.rest); break;
    }
    return 0;
}
