#pragma once

#include <QJsonObject>
#include <QString>

// The authentication kit's options live in the user's settings, never in the
// source: the project's identifiers, the API key, the OAuth client (and its
// secret, if any) and, for development and tests, the providers' addresses.
//
// The file is the INI file named by ORVANTA_AUTH_SETTINGS, or else
// "<config folder>/Orvanta/OrvantaAuth.ini", with the keys under [auth]:
//   apiKey, appId, messagingSenderId, projectId, authDomain, storageBucket,
//   measurementId, oauthClientId, oauthClientSecret, authorizationEndpoint,
//   tokenEndpoint, signInWithIdpEndpoint, secureTokenEndpoint, browserCommand,
//   loginHint, loopbackPort, authorizationTimeoutSec, credentialStore.
namespace AuthSettings {
QString path();
// Every key of the [auth] group, as texts.
QJsonObject load();
// The OAuth client identifier of the Google provider.
QString oauthClientId();
} // namespace AuthSettings
