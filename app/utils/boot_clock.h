#pragma once

#include <QString>

#include <functional>

// A reading of the clock every process of the machine shares and that does
// not jump: milliseconds since the machine started (sleep included), with
// that start's identity. Setting the wall clock, time synchronisation or a
// machine waking up moves none of it, so what it ages (a writer's mark, the
// time a request left) ages as time really passes; a reading of another
// start is of a machine that has been off since.
struct BootTime {
    // Names the machine's start; empty where the system does not say.
    QString boot;
    qint64 ms = 0;
};

class BootClock {
public:
    static BootTime now();
    // The system's reading, whatever stands in for it.
    static BootTime system();
    // Replaces the clock for the whole process (tests step it); an empty
    // function restores it.
    static void setOverride(std::function<BootTime()> now);
    // At least how many milliseconds have passed since `ms` of `boot`: for
    // another start, the time since this one began (all it can know).
    static qint64 elapsedSince(const QString &boot, qint64 ms);
};
