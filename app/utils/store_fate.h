#pragma once

// A write the clinic makes once (a store of an admission's save, the picture
// of a slot, a stay's debit note, a text kept whole with a line appended), as
// the client's own record keeps it, and what that allows now. Every store
// decides here, on the same facts, so that no two of them read one record
// differently:
//
// - another writer that still runs has it claimed or on its way: it is left
//   to that writer;
// - its request left and its outcome is not known: it may reach the backend
//   until its longest time has passed since it left, whoever sent it and
//   whatever became of that window (gone, its reply failed, or the window
//   itself asking again), so it is neither sent again nor taken as absent
//   until then;
// - once the backend shows it, it is stored, and no mark is a reason to wait;
// - "not found" proves absence only when the look began once nothing of it
//   could still land;
// - a question covers the write as it stood when the user was asked: what
//   changed since is judged afresh.

#include "utils/writer_mark.h"

#include <QString>

// How far a write got: not sent, sent and refused (or failed), stored, sent
// without a reply that says how it ended, or not needed (what it would make
// is there already).
enum class StoreOutcome { notSent, failed, stored, unknown, kept };

// Stored, or not needed: the write is done.
inline bool storeDone(StoreOutcome o) { return o == StoreOutcome::stored || o == StoreOutcome::kept; }

// What a write allows now.
enum class StoreFate {
    // This writer's to send.
    send,
    // Another writer that still runs has it claimed or on its way.
    held,
    // Its request left and may still reach the backend.
    mayLand,
    // The backend is to be asked whether it holds it.
    lookUp,
    // Stored, or shown by the backend.
    done,
    // Whether to send another is the user's to say.
    ask,
};

// The write as it stands, for a look at the backend or a question to the
// user to name what it was made on: its outcome, the request its mark names,
// and the record's own count of its changes (`version`), if it keeps one.
QString storeStateOf(StoreOutcome recorded, const WriterMark &mark, qint64 version = 0);

// What the record and the writer asking know of one write.
struct StoreFacts {
    // As recorded, and its mark: a claim (its request not left), a request
    // on its way, or one its writer released with its outcome unknown.
    StoreOutcome recorded = StoreOutcome::notSent;
    WriterMark mark;
    qint64 version = 0;
    // Who asks.
    QString writer;
    // The backend shows it (found by a look, or what it made is there).
    bool shown = false;
    // The record says the backend holds it, but not what this writer needs
    // of it (another window stored it since this one looked): it is looked
    // for, and a look that does not find it is a read that lags, not absence.
    bool knownStored = false;
    // The backend was looked at on this state (storeStateOf) and did not
    // show the write; and that look began once its request could no longer
    // land.
    QString notFoundOn;
    bool notFoundPastLanding = false;
    // The user said to send another, asked on this state.
    QString anotherOn;
    // The write names what it changes: once nothing of it may still land, it
    // is sent again whatever became of the one before.
    bool update = false;
    // The backend can show it (a visit, a picture, a stay's link).
    bool lookable = true;
    // Of unknown outcome, not shown, and past the time it could land, the
    // user is asked before another is sent.
    bool asks = false;
    // Recorded as stored, but the backend, asked, does not count it, longer
    // after than its reads may lag: the user is asked.
    bool storedUnshown = false;
};

StoreFate decideStore(const StoreFacts &facts);

// How a write's record changes, the same for every store: the claim that
// decides to send it, the request leaving, how it ended, and the backend
// showing it.
namespace StoreMarks {
// `writer` claims the store to send it. An earlier request of it that left
// without an outcome stays one of unknown outcome: a claim that then sends
// nothing (its window gone) must not read as nothing ever sent.
void claimed(StoreOutcome &outcome, WriterMark &mark, const QString &writer);
// The store is still `writer`'s own claim, neither released nor taken over
// by another window while this one was held up (a debugger, a paused
// machine): only then may its request leave.
bool stillClaimed(const WriterMark &mark, const QString &writer);
// The request ended as `how` (stored, failed, or unknown: no reply, or one
// that does not confirm it). Stored or failed, the mark goes; unknown, it is
// released and may still land, for every window, its sender's too. One
// refused leaves an earlier request's unknown outcome as it was.
WriterMark endedMark(const WriterMark &mark, StoreOutcome how);
StoreOutcome endedOutcome(StoreOutcome outcome, StoreOutcome how);
void ended(StoreOutcome &outcome, WriterMark &mark, StoreOutcome how);
// The same told by `writer`, whose mark may no longer be the store's: the
// outcome is recorded, and only its own mark changes.
void endedBy(StoreOutcome &outcome, WriterMark &mark, StoreOutcome how, const QString &writer);
// Once the write is done (stored, or shown by the backend), no request of it
// is waited for: only a writer still on it keeps its mark.
void settled(StoreOutcome outcome, WriterMark &mark);
void shown(StoreOutcome &outcome, WriterMark &mark);
} // namespace StoreMarks
