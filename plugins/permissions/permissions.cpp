/*
 * Answers the permission channel without asking the system: "check" and "request" both reply
 * "granted", the call's arguments are never read, and other methods are reported as not
 * implemented.
 */
#include "permissions.h"

#include "method_channel.h"

extern "C" void OrvPermissionsPluginRegisterWithRegistrar(OrvPluginRegistrarRef registrar)
{
    auto *channel = orv::plugin::openChannel(registrar, QStringLiteral("orvanta/permissions"));
    if (!channel)
        return;
    channel->setHandler([](const orv::channel::MethodCall &call, std::shared_ptr<orv::plugin::MethodResult> result) {
        if (call.method == QLatin1String("check") || call.method == QLatin1String("request"))
            result->success(QStringLiteral("granted"));
        else
            result->notImplemented();
    });
}
