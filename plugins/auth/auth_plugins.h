#pragma once

// The authentication kit's two plug-ins, linked into the host and registered in
// their place of its order (the auth plug-in, then the core plug-in).
//
// Channel "orvanta/auth_core":
//   "initializeApp" {options} → null, once the remembered sign-in is restored
// Channel "orvanta/auth":
//   "listen" → {initialized, user}; from then on every change of the signed-in
//       state is sent to the application as "authStateChanged" {user} on the
//       channel "orvanta/auth/state"
//   "currentUser" → {user}               (user: {uid, email, displayName, photoUrl, providerId} or null)
//   "signInWithProvider" {providerId: "google.com", scopes: [...]} → {user}
//       or an error whose code is the kind of failure and whose message is for the user
//   "cancelSignIn" → null
//   "signOut" → null
//   "getIdToken" {forceRefresh} → {token}    (null when none can be had)
//   "getAccessToken" → {token}               (null when none can be had)

#include "orv_engine.h"

extern "C" __attribute__((visibility("default"))) void
OrvAuthPluginRegisterWithRegistrar(OrvPluginRegistrarRef registrar);
extern "C" __attribute__((visibility("default"))) void
OrvAuthCorePluginRegisterWithRegistrar(OrvPluginRegistrarRef registrar);
