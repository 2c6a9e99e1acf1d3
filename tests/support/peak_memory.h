#pragma once

#include <QTimer>

#include <functional>

// How much the process's resident memory rose above where it stood when this
// was made, at its highest: what a reply the client was given cost it, Qt's
// HTTP thread included.
//
// The kernel keeps the peak (VmHWM in /proc/self/status); writing 5 to
// /proc/self/clear_refs sets it back to the current size, so the peak read
// later is this test's own. Where the kernel does not allow that, the peak of
// samples of the current size (VmRSS) stands in, which can only miss a short
// rise, never invent one. Memory freed before the start is handed back to the
// system first; what the allocator still keeps makes the rise smaller than the
// bytes allocated, never larger. Under AddressSanitizer, whose quarantine keeps
// freed memory resident, the bytes its allocator holds are sampled instead.
//
// A runaway guard samples the current size every few milliseconds and calls
// onRunaway once it passes limitBytes above the start (the test then cuts the
// stream): a client that does not bound a reply would otherwise fill the
// machine's memory before any deadline ends it.
class PeakMemory {
public:
    PeakMemory(qint64 limitBytes, std::function<void()> onRunaway);
    PeakMemory(const PeakMemory &) = delete;
    PeakMemory &operator=(const PeakMemory &) = delete;

    // The highest rise so far, in bytes.
    qint64 rise() const;
    bool ranAway() const { return _ranAway; }

private:
    static qint64 current();
    void sample();

    qint64 _start = 0;
    bool _kernelPeak = false;
    qint64 _sampledPeak = 0;
    qint64 _limit;
    bool _ranAway = false;
    std::function<void()> _onRunaway;
    QTimer _timer;
};
