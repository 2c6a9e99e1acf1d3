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

} // namespace orv::plugin
