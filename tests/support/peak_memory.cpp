#include "support/peak_memory.h"

#include <QFile>

#include <malloc.h>

#include <algorithm>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's own count (GCC ships no header declaring it).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer keeps freed memory resident in its quarantine: there the
// bytes its allocator has handed out and not taken back stand in for the
// resident size, and the kernel's peak is not used.
constexpr bool kResidentIsHeld = false;
qint64 heldBytes() { return qint64(__sanitizer_get_current_allocated_bytes()); }
#else
constexpr bool kResidentIsHeld = true;
qint64 heldBytes() { return -1; }
#endif

// A line of /proc/self/status ("VmRSS:     1234 kB"), in bytes; -1 when absent.
qint64 statusBytes(const QByteArray &key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> lines = status.readAll().split('\n');
    for (const QByteArray &line : lines)
        if (line.startsWith(key + ':')) {
            const QList<QByteArray> fields = line.mid(key.size() + 1).simplified().split(' ');
            return fields.value(0).toLongLong() * 1024;
        }
    return -1;
}

bool resetKernelPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

} // namespace

PeakMemory::PeakMemory(qint64 limitBytes, std::function<void()> onRunaway)
    : _limit(limitBytes), _onRunaway(std::move(onRunaway))
{
    // Memory an earlier test freed goes back to the system first: kept by the
    // allocator, it would be handed out again without the size rising.
    ::malloc_trim(0);
    _kernelPeak = kResidentIsHeld && resetKernelPeak() && statusBytes("VmHWM") >= 0;
    _start = current();
    _sampledPeak = _start;
    QObject::connect(&_timer, &QTimer::timeout, &_timer, [this] { sample(); });
    _timer.start(5);
}

qint64 PeakMemory::current()
{
    return kResidentIsHeld ? statusBytes("VmRSS") : heldBytes();
}

void PeakMemory::sample()
{
    const qint64 now = current();
    _sampledPeak = std::max(_sampledPeak, now);
    if (!_ranAway && now - _start > _limit) {
        _ranAway = true;
        if (_onRunaway)
            _onRunaway();
    }
}

qint64 PeakMemory::rise() const
{
    const qint64 peak = _kernelPeak ? std::max(statusBytes("VmHWM"), _sampledPeak) : _sampledPeak;
    return std::max<qint64>(0, peak - _start);
}
