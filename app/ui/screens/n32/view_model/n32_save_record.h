#pragma once

#include "utils/account_store.h"
#include "utils/boot_clock.h"
#include "utils/result.h"
#include "utils/session.h"
#include "utils/store_fate.h"
#include "utils/writer_mark.h"

#include <QList>
#include <QString>

#include <qcorotask.h>

#include <array>
#include <functional>
#include <map>
#include <optional>

// The admission's stores, in the save's order, as a stopped save names them.
enum N32StoreStep { kN32StepPatient, kN32StepHosp, kN32StepER, kN32StepLink, kN32StepNote, kN32StepInitial, kN32StepCount };
// How far one store got (StoreOutcome): not sent, sent and refused (or
// failed), stored, sent without a reply that says how it ended, or not
// needed because the admission had it already (a patient found, a note
// document it has).
using N32StepOutcome = StoreOutcome;

// Stored, or not needed: the store is done.
inline bool n32StepDone(N32StepOutcome o) { return storeDone(o); }

// One document upload of an admission, by its slot's type.
struct N32RecordedUpload {
    N32StepOutcome outcome = N32StepOutcome::notSent;
    // The stored document's id, once a reply named it.
    QString image;
    // Of the bytes sent: the same picture picked again is known.
    QString digest;
    // Who recorded this outcome, and the admission's revision then.
    QString by;
    qint64 at = 0;
    // The upload claimed or on its way, and by whom.
    WriterMark onItsWay;

    // Its outcome, an upload whose request left counting as of unknown
    // outcome until it ended.
    N32StepOutcome outcomeNow() const;
};

// One admission as the client's own record of its saves keeps it: what its
// saves stored and how far each store got, written before each store leaves
// (a store whose request left counts as of unknown outcome until it ended),
// so that a save stopped part way is known as such after a restart too, and
// never guessed from what a stay lacks. It names what finds its stay when an insert's reply was
// lost: the patient, the day and time of the save, the code where one was
// sent. Only an admission whose stay this client stored (or may have) is
// kept, or one a save is working on: once whole, it still says for some days
// that the stay is this client's. A store on its way is marked with its
// writer, so that another window leaves it to that writer while it runs.
struct N32RecordedSave {
    QString id;
    // The ids and the code the backend gave; for a stay whose insert got no
    // reply, its code as sent (if any) and no id.
    QString patient;
    QString hosp;
    QString nps;
    QString er;
    // The patient's AMKA as the save sent it.
    QString amka;
    // The admission date its stay was first stored with, "dd/MM/yyyy", and
    // when that store first left, "yyyy-MM-ddTHH:mm:ss" on the client's clock.
    QString admissionDate;
    QString savedAt;
    // The ER visit's insert as sent (its AMKA, its date "yyyy/MM/dd
    // HH:mm:ss"): finds the visit that names the stay when no reply came.
    QString erAmka;
    QString erDate;
    // The note document its save made, once known.
    QString noteLink;
    // The visit the stay was last linked to by a save (the link, or the
    // stay's insert that named it).
    QString linkedEr;
    std::array<N32StepOutcome, kN32StepCount> steps{};
    // Who recorded each store's outcome (a window's own mark), and the
    // admission's revision then.
    std::array<QString, kN32StepCount> stepBy{};
    std::array<qint64, kN32StepCount> stepAt{};
    std::map<QString, N32RecordedUpload> uploads;
    // Each store claimed or on its way, and by whom; its mark says when its
    // request left, once it has.
    std::array<WriterMark, kN32StepCount> onItsWay{};
    // A save of the admission that runs, and in which window: marked as it
    // starts, made young again while it runs (whatever it waits for), and
    // cleared as it ends.
    WriterMark saving;
    // Raised by every change.
    qint64 revision = 0;
    // When it last changed (Clock, milliseconds since the epoch).
    qint64 changedAt = 0;

    // How far the store got, one whose request left counting as of unknown
    // outcome until it ended.
    N32StepOutcome outcomeOf(int step) const;
    // Every store went through or was not needed.
    bool whole() const;
    // A stay the record holds owed stores for.
    bool unfinished() const { return holdsStay() && !whole(); }
    // A stay this client stored (or may have): one to complete.
    bool holdsStay() const;
    // This client stored (or may have stored) the stay it names.
    bool storedStay() const;
    // The stay's insert went without a reply, and no stay is named yet.
    bool stayUnknown() const;
    // The store (or upload) was done by another window than `writer`, after
    // that window last read the admission from the backend (`seen`).
    bool doneElsewhere(int step, const QString &writer, qint64 seen) const;
    bool uploadDoneElsewhere(const QString &type, const QString &writer, qint64 seen) const;
    // Any of the six stores done elsewhere, in that sense.
    bool anyDoneElsewhere(const QString &writer, qint64 seen) const;
    // A save of it runs now, in any window.
    bool savingNow() const { return saving.live(); }
    // The store (one of the six, or the upload of a slot's type) on its way.
    const WriterMark &markOf(int step, const QString &upload) const;
    // The backend's stay is this admission's: the same id and patient, and,
    // when its code is given, the same code where one was recorded; never
    // the id alone.
    bool names(const QString &stay, const QString &stayPatient, const std::optional<QString> &stayCode) const;
};

// A store as the record names it: one of the six, or the upload of a slot's
// type.
struct N32Store {
    int step = -1;
    QString upload;
};

// What a save asks of the record before a store leaves.
struct N32ClaimAsk {
    N32Store store;
    QString writer;
    // The admission's revision when this window last read it from the
    // backend: what another window did after that is not on its form.
    qint64 seen = 0;
    // This save looked on the backend for what an earlier request of the
    // store may have stored, on the store as a claim's answer named it
    // (`N32ClaimAnswer::state`), and found nothing; and whether that look
    // began once nothing of it could still land.
    QString notFoundOn;
    bool notFoundPastLanding = false;
    // The user said to make another, asked on the store as it stood then.
    QString anotherOn;
    // The store names what it changes (an id): once nothing of an earlier
    // request of it may still land, it is sent whatever became of that one.
    bool update = false;
    // The stay's insert: another insert for this patient on its way is one
    // for the same stay.
    QString patient;
    // The link: the visit it links.
    QString er;
    // The backend shows the store (an open stay an insert without a reply
    // made): only a writer that still has it on its way stops it.
    bool shown = false;
};

// What the record says of a store, under its lock (StoreFate, and one more).
enum class N32Claim {
    // This writer's now: marked on its way, to be sent.
    send,
    // Done already (by another window since this one read the admission, or
    // named by the record), or shown by the backend: taken, not sent.
    done,
    // On its way in another window whose writer still runs: left to it.
    held,
    // A request of it left and may still reach the backend, whoever sent it
    // and whatever became of that window: neither sent again nor taken as
    // absent until its longest time has passed, unless the backend shows it.
    mayLand,
    // Sent before without a reply: looked for on the backend first ("not
    // found" proves absence only once nothing of it could still land).
    lookUp,
    // Of unknown outcome and not found: the user says whether to make
    // another (the note document).
    ask,
    // The record could not be read: no claim, so nothing is sent.
    unchecked,
};
struct N32ClaimAnswer {
    N32Claim claim = N32Claim::send;
    // The admission as the record holds it after the claim.
    N32RecordedSave save;
    // For mayLand: in how many milliseconds no request it waits for can land.
    qint64 landsInMs = 0;
    // The store as it stood when decided (storeStateOf), for a look on the
    // backend or a question to name; whether a request of it could still
    // land then.
    QString state;
    bool landing = false;
};

// The records of one backend and account, on disk (AccountStore). A read
// never fails: a file that does not read as the record is set aside and
// counts as empty (setAsideNotice tells it once). Reads and changes take the
// record whole under its lock, off the window's thread; the functions that
// return at once (all, find, findStay, put) wait for the lock where they
// run, and are for tests and tools.
namespace N32SaveRecord {
QList<N32RecordedSave> all(const SessionKey &key);
// The admission whose stay the backend shows with this id and patient (and
// code, when given).
std::optional<N32RecordedSave> findStay(const SessionKey &key, const QString &hosp, const QString &patient,
                                        const std::optional<QString> &nps);
std::optional<N32RecordedSave> findStayIn(const QList<N32RecordedSave> &all, const QString &hosp, const QString &patient,
                                          const std::optional<QString> &nps);
// The admission of this id.
std::optional<N32RecordedSave> find(const SessionKey &key, const QString &id);
// The admissions of this patient whose stay's insert got no reply.
QList<N32RecordedSave> unknownStaysOf(const QList<N32RecordedSave> &all, const QString &patient);
// The admissions not whole, newest first.
QList<N32RecordedSave> unfinished(const QList<N32RecordedSave> &all);
// Every admission, read off the window's thread; `onBusy` is told when
// another window holds the record and the wait begins.
QCoro::Task<Result<QList<N32RecordedSave>>> load(SessionKey key, AccountStore::OnBusy onBusy = {});

// Changes the admission of this id as the record holds it now (a new one,
// with that id, when none): `change` runs on a worker thread. Every store or
// upload whose outcome it changes is marked as `writer`'s. Answers the
// admission as written; one that holds no stay is forgotten (its id then
// empty), unless a save of it runs. Unfinished admissions are never dropped
// for room; whole ones go kKeptDays after their last change.
using Change = std::function<void(N32RecordedSave &)>;
QCoro::Task<Result<N32RecordedSave>> change(SessionKey key, QString id, QString writer, Change change,
                                            AccountStore::OnBusy onBusy = {});
// Decides what becomes of a store, and when it is this writer's to send
// marks it on its way (after `change`, what the save knows), in one change
// of the record under its lock.
QCoro::Task<Result<N32ClaimAnswer>> claim(SessionKey key, QString id, N32ClaimAsk ask, Change change,
                                          AccountStore::OnBusy onBusy = {});
// The store's request leaves now: `change` (which marks it so) is written
// only while the store is still `writer`'s claim (or, for a store that is
// not claimed, while nobody else's mark is on it), in one change of the
// record under its lock. The admission as written; none when the store was
// no longer the writer's (another window took it over while this one was
// held up), and then nothing is written and nothing may leave.
QCoro::Task<Result<std::optional<N32RecordedSave>>> leave(SessionKey key, QString id, QString writer, N32Store store,
                                                          bool claimed, Change change, AccountStore::OnBusy onBusy = {});
// What the store asked of is now (and, into `answer` when given, its state
// and landing time): decideStore over the admission's record of it.
N32Claim decide(const N32ClaimAsk &ask, const N32RecordedSave &save, const QList<N32RecordedSave> &all,
                N32ClaimAnswer *answer = nullptr);
// Whether the admission's stay insert is settled: neither on its way in a
// writer that runs nor a request that may still land.
bool stayInsertSettled(const N32RecordedSave &save);
// When the latest request the admission waits for can no longer land, in
// milliseconds from now; 0 when none may.
qint64 landsInMs(const N32RecordedSave &save);
QCoro::Task<Result<Unit>> forget(SessionKey key, QString id);
// Forgets the admission of this id only when `still`, asked under the lock
// of the record as it is then (the admission, and every admission), says it
// may go; true when it went.
using StillEnds = std::function<bool(const N32RecordedSave &, const QList<N32RecordedSave> &)>;
QCoro::Task<Result<bool>> forgetIf(SessionKey key, QString id, StillEnds still, AccountStore::OnBusy onBusy = {});
// Makes `writer`'s marks on the admission young again: its save runs,
// whatever it waits for. Changes nothing else.
QCoro::Task<Result<Unit>> refresh(SessionKey key, QString id, QString writer);
// How long a save leaves its marks before it makes them young again.
qint64 refreshMs();
// The same on this thread (it may wait for the lock), as changed now unless
// it names its own time: for tests and tools.
void put(const SessionKey &key, const N32RecordedSave &save);

// The record's copies set aside since (by any window, in any process, also
// before a restart), taken once: the text that tells the user, or "" when
// there are none. The copies go as they are taken, and the record keeps when
// the newest was set aside.
QCoro::Task<QString> setAsideNotice(SessionKey key);
// When the record was last found damaged and set aside (Clock), as it keeps
// it; invalid when never. A copy not told yet is taken (told by the text it
// adds to `told`).
QCoro::Task<QDateTime> lostAt(SessionKey key, QString *told);
// How long a whole admission stays in the record after its last change.
inline constexpr int kKeptDays = 7;
// Said beside a refused admission once the record was lost.
inline const QString kLostText = QStringLiteral(
    "Το αρχείο με τις εισαγωγές που δεν ολοκληρώθηκαν δεν διαβάστηκε στις %1 και αντικαταστάθηκε με νέο: η εφαρμογή "
    "δεν γνωρίζει αν η ενεργή νοσηλεία του ασθενή είναι εισαγωγή που είχε μείνει μισή πριν από τότε. Ελέγξτε την ενεργή "
    "νοσηλεία στα «Περιστατικά νοσηλείας» και συμπληρώστε εκεί ό,τι λείπει.");
inline const QString kSetAsideText = QStringLiteral(
    "Το αρχείο με τις εισαγωγές που δεν ολοκληρώθηκαν δεν διαβάστηκε και αφαιρέθηκε (%1). Η εφαρμογή συνεχίζει με "
    "νέο: εισαγωγές που είχαν μείνει μισές πριν από αυτό δεν αναγνωρίζονται από αυτό.");
} // namespace N32SaveRecord

// A debit note of a stay as the record keeps it while one is made, and a
// while after: the clinic makes one at a time per stay, so a second window
// is told instead of sending.
struct N32NoteAsk {
    // The stay as the backend shows it: its id, its patient and its code.
    QString hosp;
    QString patient;
    QString nps;
    // The notes the backend counts for it, and when that count was asked
    // (on the boot clock): a note stored since may not be in it, and a note
    // whose create could still land then may come after it.
    qint64 count = 0;
    BootTime countAsked;
    QString writer;
    // The user was asked about the stay's note as it stood then
    // (N32NoteAnswer::state) and wants another: only that note is covered.
    QString anotherOn;
    // Only asked: nothing is marked.
    bool dryRun = false;
};
// How a note's create ended, as the record keeps it.
enum class N32NoteEnd {
    stored,
    // Nothing was stored.
    failed,
    // No reply came.
    unknown,
    // A reply came that does not confirm it.
    unconfirmed,
};
enum class N32NoteClaim {
    // This writer's now: on its way, to be sent.
    send,
    // A save of the stay's admission runs, in some window.
    saving,
    // Another window has one on its way.
    making,
    // One was stored a short while ago, and the count does not show it.
    made,
    // One was stored longer ago than a backend's reads should lag, and the
    // count still does not show it: the user is asked.
    madeNotCounted,
    // One was sent without a reply, and the count does not show it.
    mayExist,
    // The same, and no reply came to this writer: this window's own create.
    // Without it, another window's.
    mayExistHere,
    // The same, a reply came that did not confirm it, in this window.
    unconfirmedHere,
    // Another window's create left and may still reach the backend.
    mayLand,
    // The record could not be read: no claim, so nothing goes.
    unchecked,
};
struct N32NoteAnswer {
    N32NoteClaim claim = N32NoteClaim::send;
    // The stay's note as the record held it when decided, for a question to
    // name.
    QString state;
    // For made, madeNotCounted and mayLand: when the note was stored, or
    // when the other window's create can no longer land (Clock).
    QDateTime at;
};

namespace N32SaveRecord {
QCoro::Task<Result<N32NoteAnswer>> claimDebitNote(SessionKey key, N32NoteAsk ask);
// The note this writer claimed is leaving now: its create left. False, and
// nothing written, when the claim is no longer this writer's (another window
// took the stay's note over while this one was held up): nothing may leave.
QCoro::Task<Result<bool>> debitNoteLeaving(SessionKey key, QString hosp, QString writer);
// How the note this writer claimed ended; failed drops it (nothing was
// stored, or nothing left).
QCoro::Task<Result<Unit>> endDebitNote(SessionKey key, QString hosp, QString writer, N32NoteEnd end);
} // namespace N32SaveRecord
