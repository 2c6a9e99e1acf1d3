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
    // The minute (HH:mm) by which `at` has come, rounded up: a request said
    // to land no later than then has had its time once that minute shows.
    static QString minuteBy(const QDateTime &at);
};
