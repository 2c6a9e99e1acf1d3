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
#include "utils/writer_mark.h"

#include <QString>
#include <QTimer>
#include <qcorotask.h>

#include <functional>
#include <memory>

namespace forms {

// Whether a mark another append left on a record still holds the record
// against writer: the one place that decides it. Its writer still runs, or
// its write left and may still land, whatever became of its window.
bool appendTurnHeld(const WriterMark &mark, const QString &writer);

class AppendTurn {
public:
    struct Wait {
        // Told once, as the wait for another window's append begins.
        std::function<void()> told;
        // Asked before each look at the record: false gives the wait up (the
        // page went, the session ended, the line was given back).
        std::function<bool()> wanted;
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
    // outcome is told: another window's append may go on. Nothing for none.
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
    // What the user reads when the turn could not be taken: nothing went.
    static QString notTakenText(const Error &error);

    // How long apart the looks at a record another append holds are.
    static constexpr int kLookEveryMs = 200;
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
    // Marks the turn again while it is held, so that it stays held while the
    // append runs, whatever it waits for, and no longer once it has ended.
    QTimer _renew;
};

} // namespace forms
