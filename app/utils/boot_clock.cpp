#include "utils/boot_clock.h"

#include <QFile>
#include <QMutex>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <ctime>
#endif

namespace {

// Read on the record's worker threads too.
QMutex &bootClockMutex()
{
    static QMutex *const mutex = new QMutex;
    return *mutex;
}

std::function<BootTime()> &bootClockOverride()
{
    static std::function<BootTime()> *const now = new std::function<BootTime()>;
    return *now;
}

// The identity of this start of the machine, read once: it does not change
// while the process lives.
QString bootClockIdentity()
{
    static const QString identity = [] {
#ifdef Q_OS_WIN
        // Counted up at each start of the system.
        DWORD id = 0;
        DWORD size = sizeof(id);
        if (RegGetValueW(HKEY_LOCAL_MACHINE,
                         L"SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Memory Management\\PrefetchParameters",
                         L"BootId", RRF_RT_REG_DWORD, nullptr, &id, &size) == ERROR_SUCCESS)
            return QString::number(id);
        return QString();
#else
        QFile file(QStringLiteral("/proc/sys/kernel/random/boot_id"));
        if (file.open(QIODevice::ReadOnly))
            return QString::fromLatin1(file.readAll().trimmed());
        // The start's wall time as the kernel fixed it: the same for every
        // process of this start.
        QFile stat(QStringLiteral("/proc/stat"));
        if (stat.open(QIODevice::ReadOnly))
            for (const QByteArray &line : stat.readAll().split('\n'))
                if (line.startsWith("btime "))
                    return QString::fromLatin1(line.mid(6).trimmed());
        return QString();
#endif
    }();
    return identity;
}

} // namespace

BootTime BootClock::system()
{
#ifdef Q_OS_WIN
    return BootTime{bootClockIdentity(), qint64(GetTickCount64())};
#else
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return BootTime{bootClockIdentity(), qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000};
#endif
}

BootTime BootClock::now()
{
    std::function<BootTime()> override;
    {
        const QMutexLocker locker(&bootClockMutex());
        override = bootClockOverride();
    }
    return override ? override() : system();
}

void BootClock::setOverride(std::function<BootTime()> now)
{
    const QMutexLocker locker(&bootClockMutex());
    bootClockOverride() = std::move(now);
}

qint64 BootClock::elapsedSince(const QString &boot, qint64 ms)
{
    const BootTime now = BootClock::now();
    return boot == now.boot ? now.ms - ms : now.ms;
}
