#pragma once

#include <QString>
#include <qcorotask.h>

#include <functional>
#include <optional>

// The system's file picker, through the file-selection plug-in.
class FilePicker {
public:
    // One jpg, jpeg or png file: its path, or nothing when the user cancelled.
    // Without a plug-in (no engine) it counts as a cancel. A test's override
    // answers instead; so does ORVANTA_DEV_PICK_FILE, for the unattended run.
    static QCoro::Task<std::optional<QString>> pickImage(QString title = {});

    using Override = std::function<std::optional<QString>()>;
    // Replaces the picker for the whole process; an empty function restores it.
    static void setOverride(Override pick);
};
