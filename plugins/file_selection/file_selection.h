#pragma once

// File selection through the system's file dialog.
// Channel "orvanta/file_selection": "openFile" {title, imagesOnly} → the chosen
// path, or null when the user cancelled. With imagesOnly the dialog offers and
// accepts one jpg, jpeg or png file only.

#include "orv_engine.h"

#include <QString>

#include <optional>

namespace orv::file_selection {

bool isImageFile(const QString &path);
// The dialog's filter for the request.
QString nameFilter(bool imagesOnly);
// Where the dialog opens: the folder of the last file chosen in this run, or
// else the user's pictures folder (the home folder when there is none).
QString startFolder();
// Shows the dialog (modal); nothing when cancelled or when the choice is not allowed.
std::optional<QString> openFile(const QString &title, bool imagesOnly);

} // namespace orv::file_selection

extern "C" __attribute__((visibility("default"))) void
OrvFileSelectionPluginRegisterWithRegistrar(OrvPluginRegistrarRef registrar);
