#pragma once

// Permissions on the desktop: every permission the application asks about is
// granted. Channel "orvanta/permissions": "check" and "request" {permission} → "granted".

#include "orv_engine.h"

extern "C" __attribute__((visibility("default"))) void
OrvPermissionsPluginRegisterWithRegistrar(OrvPluginRegistrarRef registrar);
