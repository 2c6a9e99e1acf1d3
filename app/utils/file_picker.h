#pragma once

#include <QString>
#include <qcorotask.h>

#include <functional>
#include <optional>

// The system's file picker, through the file-selection plug-in.
class FilePicker {
public:
    // One jpg, jpeg or png file: its path, or nothing when the user cancelled.
    // Without a plug-in (no engine) it counts as a cancel. An override (a
    // test's, or the development build's unattended run) answers instead.
    static QCoro::Task<std::optional<QString>> pickImage(QString title = {});

    using Override = std::function<std::optional<QString>()>;
    // Replaces the picker for the whole process; an empty function restores it.
    static void setOverride(Override pick);
};
