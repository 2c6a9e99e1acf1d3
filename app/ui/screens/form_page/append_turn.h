#pragma once

// The turn of one append to a text the backend keeps whole, among the windows
// of one account on this machine. The backend stores the whole text it is sent
// last: a window whose text was built on a read taken before another window's
// line was stored, and lands after that line was read back, wipes it out
// while that window has told its user that the line was kept. So an append
// holds the record's turn from its read of the stored text to its last
// read-back, and another window's append to the same record waits for it,
// then reads. The turn is kept in the account's store (one file for every
// record, under its lock), so it holds across the windows of the account,
// also as processes of their own; two people on two machines are beyond it.

#include "ui/screens/form_page/whole_text_append.h"
#include "utils/result.h"
#include "utils/session.h"
#include "utils/store_fate.h"
#include "utils/writer_mark.h"

#include <QDateTime>
#include <QString>
#include <QTimer>
#include <qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace forms {

// Whether a mark an append left on a record still holds the record against
// writer (decideStore over it): its writer still runs, or its write left and
// may still land, whoever sent it and whatever became of that window.
bool appendTurnHeld(const WriterMark &mark, const QString &writer);

// The account's record of turns, each call one change of it under its lock:
// what AppendTurn does with it, open to tools and tests.
namespace appendTurns {
// What a waiting append learnt of the stored text, on the record's turn as
// it stood (Says::state): it shows the write that may still land, or not.
struct Look {
    QString foundOn;
    QString notFoundOn;
    bool canLook = false;
};
// What the record's turn is to the append asking (decideStore over it), and
// the write of it that may still land: its line, and how many times the
// text held that line before it went.
struct Says {
    StoreFate fate = StoreFate::send;
    WriterMark mark;
    QString line;
    int heldBefore = 0;
    QString state;
};
// Entries that no longer hold go, and the record becomes writer's unless
// another's entry holds it (send, or done: the turn is taken).
QCoro::Task<Result<Says>> claim(SessionKey key, QString record, QString writer, Look look);
// The record's mark says that writer's write of `line` leaves now. Whether
// it does: not while the record is no longer writer's own.
QCoro::Task<Result<bool>> leaving(SessionKey key, QString record, QString writer, QString line, int heldBefore);
// The record's mark goes, when it is writer's; one whose write got no reply
// (landing) stays, released, while that write may land. Tried again a few
// times while the store is busy.
QCoro::Task<> release(SessionKey key, QString record, QString writer, bool landing);
// The stored text shows the write the record waits for.
bool shows(const QString &stored, const Says &says);
} // namespace appendTurns

class AppendTurn {
public:
    struct Wait {
        // Told as the wait begins, and again when what it waits for changes:
        // without a time, another window's append runs now; with one, a
        // write of an earlier append got no reply and may still land until
        // then (unless the stored text shows it first).
        std::function<void(std::optional<QDateTime> landsUntil)> told;
        // Asked before each look at the record: false gives the wait up (the
        // page went, the session ended, the line was given back).
        std::function<bool()> wanted;
        // The text as stored now (none when it cannot be read): whether a
        // write that may still land has landed shows there.
        std::function<QCoro::Task<std::optional<QString>>()> stored;
        // What goes without turns when the account's store cannot be written
        // at all, as the warning names it ("η παρατήρηση").
        QString unguardedWhat;
    };

    // The record's turn for one append. Waits, on timers, while another
    // window's append holds it. Null when wait.wanted turned false first. A
    // failure when the account's store could not be read or written: the
    // append then sends nothing, since it cannot know that no other window
    // writes the record meanwhile.
    static QCoro::Task<Result<std::shared_ptr<AppendTurn>>> take(SessionKey key, QString record, Wait wait);

    // The steps of an append under turn: each write is marked in the store
    // as on its way before it leaves, so that a window that finds this one
    // gone leaves the record alone until that write can no longer land. A
    // write that could not be marked does not leave (it throws, as a write
    // that failed before it was sent).
    static WholeTextAppend marked(std::shared_ptr<AppendTurn> turn, WholeTextAppend steps);

    // Gives the turn back, once the last read-back is in and before the
    // outcome is told: another window's append may go on. A write that left
    // and got no reply keeps the record as one that may still land, for
    // every window, this one's next append too, until its time has passed or
    // the stored text shows it. Nothing for none.
    static QCoro::Task<> end(std::shared_ptr<AppendTurn> turn);
    // Gives the turn back when end was not awaited (a page closed meanwhile).
    ~AppendTurn();
    AppendTurn(const AppendTurn &) = delete;
    AppendTurn &operator=(const AppendTurn &) = delete;

    // What the user reads while another window's append holds the record:
    // what that one does ("προσθέτει παρατήρηση στην ίδια περίπτωση") and
    // what the user's own line (a feminine noun) goes onto once it is done
    // ("στις παρατηρήσεις").
    static QString waitText(const QString &doing, const QString &onto);
    // The same while an earlier write to it may still land, until `until`.
    static QString landingText(const QString &onto, const QDateTime &until);
    // What a wait is told as (Wait::told): `waiting` while another window's
    // append runs, landingText while a write may land until `until`.
    static QString waitingText(const QString &waiting, const QString &onto, const std::optional<QDateTime> &until);
    // What taking the turn found to tell once: the store's copies set aside
    // since (by any window, also before a restart), or a store that cannot
    // be written at all, without which the append went; "" for nothing.
    QString notice() const { return _notice; }
    // `text` with the turn's notice, if it has one.
    static QString withNotice(const std::shared_ptr<AppendTurn> &turn, const QString &text);
    // What the user reads when the turn could not be taken: nothing went.
    static QString notTakenText(const Error &error);

    // How long apart the looks at a record another append holds are, and
    // those at the stored text while a write to it may still land.
    static constexpr int kLookEveryMs = 200;
    static constexpr int kLookStoredEveryMs = 5000;
    // How often a held turn is marked again: well within a mark's life, so
    // that it stays held however long the append waits for its requests.
    static int renewEveryMs();
    // Looks that find the store's lock busy before the append gives up.
    static constexpr int kBusyLooks = 3;
    // The name of the account's store the turns are kept under.
    static inline const QString kStoreName = QStringLiteral("append-turns");

private:
    AppendTurn(SessionKey key, QString record);
    void renewWhileHeld();

    const SessionKey _key;
    const QString _record;
    const LiveWriter _writer;
    // A write left and no reply said how it ended: the record is given back
    // as one that may still land.
    bool _landing = false;
    // The store cannot be written: the append goes once without a turn.
    bool _unguarded = false;
    QString _notice;
    // Marks the turn again while it is held, so that it stays held while the
    // append runs, whatever it waits for, and no longer once it has ended.
    QTimer _renew;
};

} // namespace forms
