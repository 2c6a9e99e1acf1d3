// Stand-ins for the authentication kit's plug-in entries, linked only while the
// kit (target orv_auth_plugins) is not part of the build: they register nothing,
// so the application's calls on the kit's channels are answered "not implemented".
#include "plugin_registrants.h"

extern "C" void FirebaseAuthPluginCApiRegisterWithRegistrar(OrvPluginRegistrarRef) {}
extern "C" void FirebaseCorePluginCApiRegisterWithRegistrar(OrvPluginRegistrarRef) {}
