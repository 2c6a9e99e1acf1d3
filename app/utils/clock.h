#pragma once

#include <QDateTime>

#include <functional>

// The one source of "now" for time stamps and date defaults, so that a test
// can fix the time.
class Clock {
public:
    static QDateTime now();
    // Replaces the clock for the whole process; an empty function restores it.
    static void setOverride(std::function<QDateTime()> now);
};
