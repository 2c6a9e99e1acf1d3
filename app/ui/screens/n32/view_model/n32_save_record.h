#pragma once

#include "utils/result.h"
#include "utils/session.h"

#include <QList>
#include <QString>

#include <qcorotask.h>

#include <array>
#include <functional>
#include <map>
#include <optional>

// The admission's stores, in the save's order, as a stopped save names them.
enum N32StoreStep { kN32StepPatient, kN32StepHosp, kN32StepER, kN32StepLink, kN32StepNote, kN32StepInitial, kN32StepCount };
// How far one store got: not sent, sent and refused (or failed), stored,
// sent without a reply that says how it ended, or not needed because the
// admission had it already (a patient found, a note document it has).
enum class N32StepOutcome { notSent, failed, stored, unknown, kept };

// Stored, or not needed: the store is done.
inline bool n32StepDone(N32StepOutcome o) { return o == N32StepOutcome::stored || o == N32StepOutcome::kept; }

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
};

// One admission as the client's own record of its saves keeps it: what its
// saves stored and how far each store got, written before each store leaves
// (a store on its way counts as of unknown outcome), so that a save stopped
// part way is known as such after a restart too, and never guessed from what
// a stay lacks. It names what finds its stay when an insert's reply was
// lost: the patient, the day and time of the save, the code where one was
// sent. Only an admission whose stay this client stored (or may have) is
// kept: once whole, it still says that the stay is this client's.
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
    std::array<N32StepOutcome, kN32StepCount> steps{};
    // Who recorded each store's outcome (a window's own mark), and the
    // admission's revision then.
    std::array<QString, kN32StepCount> stepBy{};
    std::array<qint64, kN32StepCount> stepAt{};
    std::map<QString, N32RecordedUpload> uploads;
    // Raised by every change.
    qint64 revision = 0;

    // Every store went through or was not needed.
    bool whole() const;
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
    // The backend's stay is this admission's: the same id and patient, and,
    // when its code is given, the same code where one was recorded; never
    // the id alone.
    bool names(const QString &stay, const QString &stayPatient, const std::optional<QString> &stayCode) const;
};

// The records of one backend and account, on disk (AccountStore). A read
// never waits and never fails: a file that does not read as the record is
// set aside and counts as empty (setAsideNotice tells it once). A change
// reads and writes the whole record under its lock, off the window's thread.
namespace N32SaveRecord {
QList<N32RecordedSave> all(const SessionKey &key);
// The admission whose stay the backend shows with this id and patient (and
// code, when given).
std::optional<N32RecordedSave> findStay(const SessionKey &key, const QString &hosp, const QString &patient,
                                        const std::optional<QString> &nps);
// The admission of this id.
std::optional<N32RecordedSave> find(const SessionKey &key, const QString &id);
// The admissions of this patient whose stay's insert got no reply.
QList<N32RecordedSave> unknownStaysOf(const SessionKey &key, const QString &patient);
// The admissions not whole, newest first.
QList<N32RecordedSave> unfinished(const SessionKey &key);

// Changes the admission of this id as the record holds it now (a new one,
// with that id, when none): `change` runs on a worker thread. Every store or
// upload whose outcome it changes is marked as `writer`'s. Answers the
// admission as written; one that holds no stay is forgotten (its id then
// empty). Unfinished admissions are never dropped for room: past kKept
// whole ones, the oldest whole ones go.
using Change = std::function<void(N32RecordedSave &)>;
QCoro::Task<Result<N32RecordedSave>> change(SessionKey key, QString id, QString writer, Change change);
QCoro::Task<Result<Unit>> forget(SessionKey key, QString id);
// The same on this thread (it may wait for the lock): for tests and tools.
void put(const SessionKey &key, const N32RecordedSave &save);

// Once after the record's file was set aside: the text that tells the user.
QString setAsideNotice();
inline constexpr int kKept = 200;
inline const QString kSetAsideText = QStringLiteral(
    "Το αρχείο με τις εισαγωγές που δεν ολοκληρώθηκαν δεν διαβάστηκε. Φυλάχτηκε δίπλα (%1) και η εφαρμογή "
    "συνεχίζει με νέο: εισαγωγές που είχαν μείνει μισές πριν από αυτό δεν αναγνωρίζονται από αυτό.");
} // namespace N32SaveRecord
