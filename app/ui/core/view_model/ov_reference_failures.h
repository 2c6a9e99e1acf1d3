#pragma once

#include <utility>

// Reference data (drop-down lists) that a screen's load asks for first, and
// again on every load while some of it is missing. A failure of it costs one
// load: that load stops and shows why. While it goes on failing, the loads
// after it go on without it (the drop-downs it feeds stay empty), so one
// lookup that keeps failing never stops a screen for the rest of the run.
class OVReferenceFailures {
public:
    // After a failed reference step: whether this load stops there.
    bool stopsLoad() { return !std::exchange(_failedBefore, true); }
    // After a good reference step: the next failure stops a load again.
    void succeeded() { _failedBefore = false; }

private:
    bool _failedBefore = false;
};
