#pragma once

// A plug-in's end of a named engine channel: decodes method calls and makes
// sure every call is answered exactly once.

#include "orv_engine.h"
#include "orv_method_channel.h"

#include <QString>

#include <functional>
#include <memory>

#define ORV_PLUGIN_EXPORT __attribute__((visibility("default")))

namespace orv::plugin {

class MethodResult {
public:
    MethodResult(OrvMessengerRef messenger, const OrvMessageResponseHandle *handle);
    ~MethodResult();
    MethodResult(const MethodResult &) = delete;
    MethodResult &operator=(const MethodResult &) = delete;

    void success(const QJsonValue &value = {});
    void error(const QString &code, const QString &message);
    void notImplemented();
    bool answered() const { return _answered; }

private:
    void send(const QByteArray &bytes);
    OrvMessengerRef _messenger;
    const OrvMessageResponseHandle *_handle;
    bool _answered = false;
};

using MethodHandler = std::function<void(const channel::MethodCall &, std::shared_ptr<MethodResult>)>;

class MethodChannel {
public:
    MethodChannel(OrvMessengerRef messenger, QString name);
    ~MethodChannel();
    MethodChannel(const MethodChannel &) = delete;
    MethodChannel &operator=(const MethodChannel &) = delete;

    void setHandler(MethodHandler handler);
    const QString &name() const { return _name; }

private:
    static void onMessage(OrvMessengerRef messenger, const OrvChannelMessage *message, void *userData);
    OrvMessengerRef _messenger;
    QString _name;
    MethodHandler _handler;
};

// Keeps what a plug-in makes at registration until the engine behind registrar
// is destroyed (while its messenger still works). Null, and nothing kept,
// without a registrar.
template <typename T>
T *keepWithEngine(OrvPluginRegistrarRef registrar, std::unique_ptr<T> made)
{
    if (!registrar)
        return nullptr;
    T *kept = made.release();
    OrvPluginRegistrarAddDestructionHandler(registrar, [](void *p) { delete static_cast<T *>(p); }, kept);
    return kept;
}

// The plug-in's channel called name on the engine behind registrar, for as long
// as that engine lives. Null without a registrar.
inline MethodChannel *openChannel(OrvPluginRegistrarRef registrar, const QString &name)
{
    return keepWithEngine(registrar, std::make_unique<MethodChannel>(OrvPluginRegistrarGetMessenger(registrar), name));
}

} // namespace orv::plugin
