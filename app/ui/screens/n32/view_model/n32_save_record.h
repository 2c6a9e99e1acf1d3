#pragma once

#include "utils/session.h"

#include <QList>
#include <QString>

#include <array>
#include <optional>

// The admission's stores, in the save's order, as a stopped save names them.
enum N32StoreStep { kN32StepPatient, kN32StepHosp, kN32StepER, kN32StepLink, kN32StepNote, kN32StepInitial, kN32StepCount };
// How far one store got: not sent, sent and refused (or failed), stored,
// sent without a reply that says how it ended, or not needed because the
// admission had it already (a patient found, a note document it has).
enum class N32StepOutcome { notSent, failed, stored, unknown, kept };

// One admission as the client's own record of its saves keeps it: what its
// saves stored and how far each store got, written before each store leaves
// (a store on its way counts as of unknown outcome), so that a save stopped
// part way is known as such after a restart too, and never guessed from what
// a stay lacks. Only an admission whose stay this client stored (or may
// have) is kept: once whole, it still says that the stay is this client's.
struct N32RecordedSave {
    QString id;
    // The ids and the code the backend gave; for a stay whose insert got no
    // reply, its code as sent and no id.
    QString patient;
    QString hosp;
    QString nps;
    QString er;
    // The admission date its stay was first stored with, "dd/MM/yyyy".
    QString admissionDate;
    // The note document its save made, once known.
    QString noteLink;
    std::array<N32StepOutcome, kN32StepCount> steps{};

    // Every store went through or was not needed.
    bool whole() const;
    // A stay this client stored (or may have): one to complete.
    bool holdsStay() const;
    // This client stored (or may have stored) the stay it names.
    bool storedStay() const;
};

// The records of one backend and account, on disk (AccountStore). Each call
// reads or writes the file; a record that cannot be read or written throws
// OVFailure with a Greek message.
namespace N32SaveRecord {
// The admission whose stay has this id, if the record names it.
std::optional<N32RecordedSave> findByHosp(const SessionKey &key, const QString &hosp);
// The admission of this id.
std::optional<N32RecordedSave> find(const SessionKey &key, const QString &id);
// The admissions whose stay's insert got no reply, so that the backend's row
// with the code sent (and the patient) is known as theirs.
QList<N32RecordedSave> unknownInserts(const SessionKey &key);
// Writes the admission in place of the one with its id; one that holds no
// stay is forgotten. At most kKept are kept, the newest.
void put(const SessionKey &key, const N32RecordedSave &save);
void forget(const SessionKey &key, const QString &id);
inline constexpr int kKept = 200;
} // namespace N32SaveRecord
