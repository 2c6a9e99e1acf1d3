#pragma once

// Opens links with the system's URL handler. Only http and https addresses with
// a host, mailto: and tel: links are opened; anything else is refused.
// Channel "orvanta/url_launcher": "canLaunch" {url} → bool, "launch" {url} → bool.

#include "orv_engine.h"

#include <QUrl>

#include <functional>

namespace orv::url_launcher {

bool isAllowed(const QUrl &url);
// Hands the link to the system; false when refused or the system would not take it.
bool launch(const QUrl &url);
// Replaces the system handler (tests); an empty function restores it.
void setSystemOpener(std::function<bool(const QUrl &)> opener);

} // namespace orv::url_launcher

extern "C" __attribute__((visibility("default"))) void
OrvUrlLauncherPluginRegisterWithRegistrar(OrvPluginRegistrarRef registrar);
