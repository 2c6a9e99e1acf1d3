#pragma once

#include "utils/json.h"

#include <QString>

// Who has a write on its way, as a record the client keeps on disk names it:
// the writer (a window's own id), its process, the start of the machine it
// ran in, when the mark was made or last refreshed, and when its request
// left, all on the boot clock (BootClock): the wall clock may jump, a mark
// must not age with it. Another window reads the mark to tell a write still
// on its way, which it leaves to its writer, from one whose writer has ended
// or is gone, and a request that left from one that never did: a request
// that left may land until its longest time has passed since it left,
// whatever became of the window that sent it.
struct WriterMark {
    QString writer;
    qint64 pid = 0;
    QString boot;
    qint64 at = 0;
    // When its request left; 0 while it has not.
    qint64 left = 0;
    // Its writer gave it up with its request's outcome unknown: it holds
    // nothing for that writer any more, but the request may still land.
    bool released = false;

    bool isEmpty() const { return writer.isEmpty(); }
    // Made now by this process for `writer`; its request has not left.
    static WriterMark now(const QString &writer);
    // The same writer, made now, its request leaving now.
    WriterMark leaving() const;
    // The same mark made now: a writer that lives keeps its marks young.
    WriterMark refreshed() const;
    // The same request, given up by its writer (its reply failed or never
    // came): held by nobody, landing as long as the request may.
    WriterMark releasedNow() const;
    // Its writer still runs (a writer of this process is known to it;
    // another process is alive) and the mark was made in this start of the
    // machine and is younger than the longest a request of the HTTP client
    // can take: past that, a writer that still ran would have made it
    // again. A mark dated ahead of the clock, or naming no process there can
    // be, is no writer's; nor is one its writer released.
    bool live() const;
    // Live, and not `writer`'s own.
    bool heldBy(const QString &other) const { return live() && writer != other; }
    // Its request left, and the longest a request can take has not passed
    // since: what it sends may still reach the backend, whether its writer
    // lives or not.
    bool mayStillLand() const;
    // Milliseconds until it can no longer land; 0 when it cannot.
    qint64 landsInMs() const;
    // The same for a request that left at `left` of the boot clock `boot`,
    // whoever keeps the time it left.
    static qint64 landsInMs(const QString &boot, qint64 left);

    // Throws OVFailure (format) for a field that is not what toJson writes.
    // A mark written without its machine's start (an older client) is of
    // another start.
    static WriterMark fromJson(const Json *obj);
    Json toJson() const;

    // How long a mark stays live at most, and how long a request that left
    // may still land, in milliseconds.
    static qint64 lifeMs();
    // How far ahead of the clock a mark may be dated: none of this start's
    // processes reads it ahead of another by more.
    static constexpr qint64 kSkewMs = 1000;
};

// The writers of this process that are still there: a mark of this process
// whose writer has left is a write nobody will finish.
namespace WriterMarks {
void enter(const QString &writer);
void leave(const QString &writer);
// Whether a process of that id runs; false for an id no process can have.
bool processAlive(qint64 pid);
} // namespace WriterMarks

// A writer of this process under a new id, known as running while it lives.
struct LiveWriter {
    const QString id;
    LiveWriter();
    ~LiveWriter();
    LiveWriter(const LiveWriter &) = delete;
    LiveWriter &operator=(const LiveWriter &) = delete;
};
