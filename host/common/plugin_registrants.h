#pragma once

// The native plug-ins every host registers with the engine, in this order, each
// under its own registrar name. One definition for every platform's host.

#include "orv_engine.h"

#include <array>
#include <cstddef>

extern "C" {
// Plug-in libraries.
void OrvDeepLinksPluginRegisterWithRegistrar(OrvPluginRegistrarRef registrar);
void OrvDesktopSignInPluginRegisterWithRegistrar(OrvPluginRegistrarRef registrar);
void OrvFileSelectionPluginRegisterWithRegistrar(OrvPluginRegistrarRef registrar);
void OrvPermissionsPluginRegisterWithRegistrar(OrvPluginRegistrarRef registrar);
void OrvPrintingPluginRegisterWithRegistrar(OrvPluginRegistrarRef registrar);
void OrvUrlLauncherPluginRegisterWithRegistrar(OrvPluginRegistrarRef registrar);
// The authentication kit's two plug-ins, linked into the executable. The kit
// (plugins/auth, target orv_authkit) defines them; without it the host
// links auth_plugin_slots.cpp, which registers nothing.
void OrvAuthPluginRegisterWithRegistrar(OrvPluginRegistrarRef registrar);
void OrvAuthCorePluginRegisterWithRegistrar(OrvPluginRegistrarRef registrar);
}

namespace orv::host {

struct PluginRegistrant {
    const char *registrarName;
    void (*registerWithRegistrar)(OrvPluginRegistrarRef registrar);
};

inline constexpr std::array<PluginRegistrant, 8> kPluginRegistrants{{
    {"DeepLinksPlugin", &OrvDeepLinksPluginRegisterWithRegistrar},
    {"DesktopSignInPlugin", &OrvDesktopSignInPluginRegisterWithRegistrar},
    {"FileSelectionPlugin", &OrvFileSelectionPluginRegisterWithRegistrar},
    {"FirebaseAuthPluginCApi", &OrvAuthPluginRegisterWithRegistrar},
    {"FirebaseCorePluginCApi", &OrvAuthCorePluginRegisterWithRegistrar},
    {"PermissionsPlugin", &OrvPermissionsPluginRegisterWithRegistrar},
    {"PrintingPlugin", &OrvPrintingPluginRegisterWithRegistrar},
    {"UrlLauncherPlugin", &OrvUrlLauncherPluginRegisterWithRegistrar},
}};

// Asks the engine for each plug-in's registrar, in order, and registers it.
template <typename Range>
void registerPlugins(OrvEngineRef engine, const Range &registrants)
{
    for (const PluginRegistrant &p : registrants)
        p.registerWithRegistrar(OrvEngineGetPluginRegistrar(engine, p.registrarName));
}

} // namespace orv::host
