#pragma once

// The link the program was started with, if any: the first command-line
// argument that is an absolute URL (a scheme of two letters or more, so that a
// Windows drive path is not taken for one; file: links are not links).
// Channel "orvanta/deep_links": "getInitialLink" → text or null.

#include "orv_engine.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace orv::deep_links {

std::optional<QString> initialLink(const QStringList &argumentsAfterProgram);

} // namespace orv::deep_links

extern "C" __attribute__((visibility("default"))) void
OrvDeepLinksPluginRegisterWithRegistrar(OrvPluginRegistrarRef registrar);
