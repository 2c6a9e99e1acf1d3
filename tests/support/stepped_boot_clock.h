#pragma once

#include "utils/boot_clock.h"
#include "utils/writer_mark.h"

// The machine's boot clock moved on by a test, for as long as it lives:
// what ages on it (a writer's mark, the time a request left) ages by the
// steps more than really passed, in this process only. The wall clock is
// Clock's, apart.
class SteppedBootClock {
public:
    explicit SteppedBootClock(qint64 ms = 0) { step(ms); }
    ~SteppedBootClock() { BootClock::setOverride({}); }
    SteppedBootClock(const SteppedBootClock &) = delete;
    SteppedBootClock &operator=(const SteppedBootClock &) = delete;

    void step(qint64 ms)
    {
        _offset += ms;
        BootClock::setOverride([offset = _offset] {
            BootTime now = BootClock::system();
            now.ms += offset;
            return now;
        });
    }
    // Past the longest a request may take: one that left before can no
    // longer land, and a mark made before has aged out.
    void pastLanding() { step(WriterMark::lifeMs() + 1000); }

private:
    qint64 _offset = 0;
};
