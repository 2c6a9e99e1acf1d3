#pragma once

#include "utils/json.h"

#include <QString>

// Who has a write on its way, as a record the client keeps on disk names it:
// the writer (a window's own id), its process, and when the write was marked
// (Clock, milliseconds since the epoch). Another window reads the mark to
// tell a write still on its way, which it leaves to its writer, from one whose
// writer has ended or is gone, which it may look for and send again.
struct WriterMark {
    QString writer;
    qint64 pid = 0;
    qint64 at = 0;

    bool isEmpty() const { return writer.isEmpty(); }
    // Made now by this process for `writer`.
    static WriterMark now(const QString &writer);
    // Its writer still runs (a writer of this process is known to it; another
    // process is alive) and the mark is younger than the longest a request of
    // the HTTP client can take: past that, the write has ended whatever its
    // writer did not record.
    bool live() const;
    // Live, and not `writer`'s own.
    bool heldBy(const QString &other) const { return live() && writer != other; }

    // Throws OVFailure (format) for a field that is not what toJson writes.
    static WriterMark fromJson(const Json *obj);
    Json toJson() const;

    // How long a mark stays live at most, in milliseconds.
    static qint64 lifeMs();
};

// The writers of this process that are still there: a mark of this process
// whose writer has left is a write nobody will finish.
namespace WriterMarks {
void enter(const QString &writer);
void leave(const QString &writer);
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
