// A plug-in library for the Windows program's tests: its registration entry
// takes the registrar's messenger and claims its channel, which the test engine
// records under the registrar's name.
#include "orv_engine.h"

extern "C" __declspec(dllexport) void ORV_PLUGIN_ENTRY(OrvPluginRegistrarRef registrar)
{
    OrvMessengerSetCallback(OrvPluginRegistrarGetMessenger(registrar), ORV_PLUGIN_CHANNEL,
                            [](OrvMessengerRef, const OrvChannelMessage *, void *) {}, nullptr);
}
