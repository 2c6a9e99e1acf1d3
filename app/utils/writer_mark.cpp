#include "utils/writer_mark.h"

#include "utils/boot_clock.h"
#include "utils/http_client.h"

#include <QCoreApplication>
#include <QMutex>
#include <QSet>
#include <QUuid>

#include <limits>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#include <csignal>
#endif

namespace {

// Read on the record's worker threads too. Never destroyed: writers leave
// from the destructors of other statics (the registry's), in any order.
QMutex &writerMarksMutex()
{
    static QMutex *const mutex = new QMutex;
    return *mutex;
}

QSet<QString> &writerMarksLive()
{
    static QSet<QString> *const live = new QSet<QString>;
    return *live;
}

// The largest process id the system can give.
constexpr qint64 kWriterMarkMaxPid =
#ifdef Q_OS_WIN
    qint64(std::numeric_limits<DWORD>::max());
#else
    qint64(std::numeric_limits<pid_t>::max());
#endif

} // namespace

WriterMark WriterMark::now(const QString &writer)
{
    const BootTime now = BootClock::now();
    return WriterMark{writer, QCoreApplication::applicationPid(), now.boot, now.ms, 0};
}

WriterMark WriterMark::leaving() const
{
    WriterMark mark = now(writer);
    mark.left = mark.at;
    return mark;
}

WriterMark WriterMark::refreshed() const
{
    const BootTime now = BootClock::now();
    WriterMark mark = *this;
    // A request that left in another start is no longer on its way.
    if (mark.boot != now.boot)
        mark.left = 0;
    mark.boot = now.boot;
    mark.at = now.ms;
    return mark;
}

WriterMark WriterMark::releasedNow() const
{
    WriterMark mark = *this;
    mark.released = true;
    return mark;
}

qint64 WriterMark::lifeMs()
{
    // The reply's deadline runs from the moment the body has left; the body
    // itself may stall for an inactivity time-out first.
    return qint64(OVHttpClient::deadlineMs()) + 2 * qint64(OVHttpClient::inactivityTimeoutMs());
}

bool WriterMark::live() const
{
    if (isEmpty() || released || pid <= 0 || pid > kWriterMarkMaxPid)
        return false;
    const BootTime now = BootClock::now();
    // Of another start of the machine: its process is gone, whatever runs
    // under its number now.
    if (boot != now.boot)
        return false;
    const qint64 age = now.ms - at;
    if (age < -kSkewMs || age > lifeMs())
        return false;
    if (pid == QCoreApplication::applicationPid()) {
        const QMutexLocker locker(&writerMarksMutex());
        return writerMarksLive().contains(writer);
    }
    return WriterMarks::processAlive(pid);
}

qint64 WriterMark::landsInMs() const
{
    return isEmpty() ? 0 : landsInMs(boot, left);
}

qint64 WriterMark::landsInMs(const QString &boot, qint64 left)
{
    if (left <= 0)
        return 0;
    const qint64 since = BootClock::elapsedSince(boot, left);
    // Dated ahead of the clock: no request of this start left then.
    if (since < -kSkewMs)
        return 0;
    return std::max<qint64>(0, lifeMs() - std::max<qint64>(0, since));
}

bool WriterMark::mayStillLand() const { return landsInMs() > 0; }

WriterMark WriterMark::fromJson(const Json *obj)
{
    WriterMark mark;
    if (!obj || obj->is_null())
        return mark;
    if (!obj->is_object())
        json::formatFailure(QStringLiteral("mark"));
    mark.writer = json::text(*obj, "writer");
    mark.boot = json::text(*obj, "boot");
    for (const auto &[key, field] :
         {std::pair{"pid", &WriterMark::pid}, std::pair{"at", &WriterMark::at}, std::pair{"left", &WriterMark::left}}) {
        const Json *v = json::find(*obj, key);
        if (v && !v->is_null() && !v->is_number_integer())
            json::formatFailure(QStringLiteral("mark"));
        mark.*field = v && !v->is_null() ? v->get<qint64>() : 0;
    }
    const Json *released = json::find(*obj, "released");
    if (released && !released->is_null() && !released->is_boolean())
        json::formatFailure(QStringLiteral("mark"));
    mark.released = released && released->is_boolean() && released->get<bool>();
    return mark;
}

Json WriterMark::toJson() const
{
    if (isEmpty())
        return nullptr;
    Json out{{"writer", json::str(writer)}, {"pid", pid}, {"boot", json::str(boot)}, {"at", at}};
    if (left > 0)
        out["left"] = left;
    if (released)
        out["released"] = true;
    return out;
}

void WriterMarks::enter(const QString &writer)
{
    const QMutexLocker locker(&writerMarksMutex());
    writerMarksLive().insert(writer);
}

void WriterMarks::leave(const QString &writer)
{
    const QMutexLocker locker(&writerMarksMutex());
    writerMarksLive().remove(writer);
}

LiveWriter::LiveWriter() : id(QUuid::createUuid().toString(QUuid::WithoutBraces))
{
    WriterMarks::enter(id);
}

LiveWriter::~LiveWriter() { WriterMarks::leave(id); }

bool WriterMarks::processAlive(qint64 pid)
{
    // Past the system's range an id would wrap to another process's.
    if (pid <= 0 || pid > kWriterMarkMaxPid)
        return false;
#ifdef Q_OS_WIN
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, DWORD(pid));
    if (!process)
        return GetLastError() == ERROR_ACCESS_DENIED;
    DWORD code = 0;
    const bool running = GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
    CloseHandle(process);
    return running;
#else
    // Signal 0 checks only; a process of another user is alive too.
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
#endif
}
