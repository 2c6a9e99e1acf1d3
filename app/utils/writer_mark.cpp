#include "utils/writer_mark.h"

#include "utils/clock.h"
#include "utils/http_client.h"

#include <QCoreApplication>
#include <QMutex>
#include <QSet>
#include <QUuid>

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

} // namespace

WriterMark WriterMark::now(const QString &writer)
{
    return WriterMark{writer, QCoreApplication::applicationPid(), Clock::now().toMSecsSinceEpoch()};
}

qint64 WriterMark::lifeMs()
{
    // The reply's deadline runs from the moment the body has left; the body
    // itself may stall for an inactivity time-out first.
    return qint64(OVHttpClient::deadlineMs()) + 2 * qint64(OVHttpClient::inactivityTimeoutMs());
}

bool WriterMark::live() const
{
    if (isEmpty())
        return false;
    const qint64 age = Clock::now().toMSecsSinceEpoch() - at;
    if (age > lifeMs())
        return false;
    if (pid == QCoreApplication::applicationPid()) {
        const QMutexLocker locker(&writerMarksMutex());
        return writerMarksLive().contains(writer);
    }
    return WriterMarks::processAlive(pid);
}

WriterMark WriterMark::fromJson(const Json *obj)
{
    WriterMark mark;
    if (!obj || obj->is_null())
        return mark;
    if (!obj->is_object())
        json::formatFailure(QStringLiteral("mark"));
    mark.writer = json::text(*obj, "writer");
    for (const auto &[key, field] : {std::pair{"pid", &WriterMark::pid}, std::pair{"at", &WriterMark::at}}) {
        const Json *v = json::find(*obj, key);
        if (v && !v->is_null() && !v->is_number_integer())
            json::formatFailure(QStringLiteral("mark"));
        mark.*field = v && !v->is_null() ? v->get<qint64>() : 0;
    }
    return mark;
}

Json WriterMark::toJson() const
{
    if (isEmpty())
        return nullptr;
    return Json{{"writer", json::str(writer)}, {"pid", pid}, {"at", at}};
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
    if (pid <= 0)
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
