#pragma once

#include <QtGlobal>

#include <atomic>
#include <memory>

// A picture's decode is bounded by the time it really takes, measured as it
// runs: the processor time of the thread that decodes it, so that a machine
// busy with other work does not refuse an ordinary scan, and a decode that
// waits for nothing cannot outlast its bound however the file is made.

// The processor time the calling thread has spent, in nanoseconds.
qint64 threadCpuNanoseconds();

// What a decode may take: forty times what an ordinary camera photo (a
// colour JPEG of 12 MP, quality 90) takes decoded whole on this machine,
// measured once in the process the first time it is asked
// (decode_deadline.cpp). The slowest picture a scanner writes, an A4 page at
// 600 dpi in 48-bit colour whose low bits are the sensor's noise (157 MB as
// PNG, interlaced or not), takes some twenty: its rows inflate at zlib's
// pace, which no reader makes faster. Ten would refuse it; forty leaves it
// room on a machine busy with other work, and still stops a picture made to
// hold a reader for minutes within a few seconds, off the window's thread.
inline constexpr int kDecodePhotos = 40;
qint64 photoDecodeNanoseconds();
qint64 decodeTimeBound();

// The deadline of one decode, made and checked on the thread that runs it:
// the decode stops once its bound of processor time has passed, or as soon
// as nobody waits for its result any more (the page was left, the picture
// replaced). The readers check it between rows and scans.
class DecodeDeadline {
public:
    enum class Stop { None, Time, Dropped };

    // bound: nanoseconds of this thread's processor time from now; wanted,
    // when given, is cleared by whoever gave up the result.
    explicit DecodeDeadline(qint64 bound, std::shared_ptr<const std::atomic_bool> wanted = {});

    // Whether the decode is to stop now. Cheap enough for every row: the
    // processor clock is read at most once a millisecond of wall time.
    bool due();
    Stop stopped() const { return _stopped; }
    // Every decode of the process stops now, as if dropped: the application ends.
    static void stopAll();

    // How much of the decode was done, 0 to 1, as its reader tells it: what
    // the advice of a refusal for its time is judged by.
    void setDone(double share) { _done = share; }
    double done() const { return _done; }

private:
    qint64 _until;
    std::shared_ptr<const std::atomic_bool> _wanted;
    qint64 _nextLook = 0; // steady clock, nanoseconds
    Stop _stopped = Stop::None;
    double _done = 0;
};
