// Stand-ins for the authentication kit's plug-in entries, linked only while the
// kit (target orv_authkit) is not part of the build: they register nothing,
// so the application's calls on the kit's channels are answered "not implemented".
#include "plugin_registrants.h"

extern "C" void OrvAuthPluginRegisterWithRegistrar(OrvPluginRegistrarRef) {}
extern "C" void OrvAuthCorePluginRegisterWithRegistrar(OrvPluginRegistrarRef) {}
