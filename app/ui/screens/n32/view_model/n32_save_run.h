#pragma once

#include "models/legacy/staff.h"
#include "ui/screens/n32/view_model/n32_save_record.h"
#include "ui/screens/n32/view_model/n32_view_model.h"
#include "utils/session.h"

#include <QCryptographicHash>
#include <QTimer>

#include <array>
#include <type_traits>
#include <utility>
#include <vector>

// Whether a stored value is there: a code, an id or a link the backend gave.
inline bool n32SaveHas(const std::optional<QString> &v) { return v && !v->isEmpty(); }

// A picture's bytes as the record knows them again.
inline QString n32UploadDigest(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// What one save works on: the records, every controller's text and the lookup
// lists as they were when it started, the signed-in staff member, and what
// the save has stored so far. A new wizard entry during the save leaves it
// untouched, so the save never sends the new entry's empty fields.
struct N32SaveRun {
    int entry = 0;
    // The backend and account the save began with: every request of it goes
    // there or is not sent.
    SessionScope scope;
    std::array<N32StepOutcome, kN32StepCount> outcome{};
    // The admission in the client's record of its saves; the store claimed
    // there and not sent yet, and the store whose request left (it counts
    // there as of unknown outcome until it ended), if any.
    QString recordId;
    int claimed = -1;
    int inFlight = -1;
    // The same for an upload, by its slot's type.
    QString uploadClaimed;
    QString uploadInFlight;
    // This window's mark on the request that left, made as it left.
    WriterMark leftMark;
    // When the save last made its marks young (the boot clock; its start at
    // first): a save makes them young again before they would age out.
    qint64 markedAt = 0;
    // The save is ending: the record no longer marks it as running.
    bool ending = false;
    // The visit this save linked the stay to.
    QString linkedEr;
    // Stores another window had on their way, left to it; the slots too.
    QList<int> heldSteps;
    std::array<bool, N32ViewModel::kSlotCount> slotHeld{};
    // Stores not sent because the record could not be read for them.
    QList<int> uncheckedSteps;
    // Slots another window's upload may still reach the backend for, and
    // slots not sent because the record could not be read.
    std::array<bool, N32ViewModel::kSlotCount> slotMayLand{};
    std::array<bool, N32ViewModel::kSlotCount> slotUnchecked{};
    // Makes the save's marks young again while it runs; whether it is
    // writing now.
    std::shared_ptr<QTimer> heartbeat;
    bool refreshing = false;
    // The veil's text of the step now, to come back to after a wait for the
    // record; whether that wait is on the veil.
    QString stepText;
    bool recordWaitSaid = false;
    // What the record holds of the admission, as last read or written: how
    // far its saves (of any window) got.
    std::optional<N32RecordedSave> recorded;
    // For a save without a stay yet: the patient's admissions whose stay's
    // insert got no reply, one of which the admission check may find.
    QList<N32RecordedSave> unknownStays;
    // This window's mark in the record, and the admission's revision when
    // this window last read it from the backend: what another window
    // recorded after that is not known to the form.
    QString writer;
    qint64 seen = 0;
    // Stores another window had made, taken as done and not sent again.
    QStringList doneElsewhere;
    // Why the record could not be kept up to date, if it could not.
    QString recordTrouble;
    // Why the record could not be read for a claim: nothing was sent then.
    QString recordUnread;
    // The record cannot be written at all: the save goes on without it,
    // each store once, and says so.
    bool unguarded = false;
    // When another window's request a store waits for can no longer land.
    QDateTime landsAt;
    // What the record's copies set aside, taken during the save, say.
    QString setAside;
    // When the stay's insert first left, on the client's clock.
    QString savedAt;
    // The digest of each slot's bytes sent.
    std::array<QString, N32ViewModel::kSlotCount> slotDigest{};
    // The admission date its stay was first stored with; empty before.
    QString admissionDate;
    // A note document an earlier save may have made was not made again in
    // this save: the user said no, or was not there to answer.
    bool noteWithheld = false;
    // A store's "on its way" could not be written: it did not leave, and the
    // save stops. Or it was no longer this save's: another window took it
    // over while this one was held up.
    bool notLeft = false;
    bool takenOver = false;
    // The store the last claim decided on, as it stood (storeStateOf), and
    // whether a request of it could still land then: what a look on the
    // backend or a question that follows was made on.
    QString claimState;
    bool claimLanding = false;
    // Each slot's upload; kept for a slot with nothing to send. The slot
    // whose upload is on its way, if any.
    std::array<N32StepOutcome, N32ViewModel::kSlotCount> slotOutcome{};
    int slotInFlight = -1;
    PatientData patient;
    n32::HospData hosp;
    ERData er;
    AdmissionData admission;
    bool isNewPatient = true;
    bool isHospStored = false;
    // Why this save may not send anything; empty when it may.
    QString refusal;
    // The hospitalization's note link: the one it has, or the one this save made.
    std::optional<QString> mednoteLink;
    bool linkMade = false;
    std::optional<Error> lastError;
    // A write of this save went out and no reply told how it ended: the
    // first such failure, which says whether a reply came.
    std::optional<Error> unsure;
    // Steps 6 and 7 that failed, by their busy texts without the dots.
    QStringList failedSteps;
    // Replaced documents whose delete did not go through, by description:
    // refused, or without a reply (they may be gone).
    QStringList notDeleted;
    QStringList maybeDeleted;
    // When this save stored each part of the admission, by the wizard's
    // outcome clock; 0: not stored by it.
    int patientStoredAt = 0;
    int hospStoredAt = 0;
    int erStoredAt = 0;
    int initialStoredAt = 0;
    std::array<int, N32ViewModel::kSlotCount> slotStoredAt{};

    std::vector<std::pair<TextController *N32ViewModel::*, QString>> texts;
    QList<Enum> typesOfReferrals;
    QList<Clinic> clinics;
    QList<Doctor> doctors;
    QList<Staff> staff;
    QList<Staff> allStaff;
    QList<Insurance> insurances;
    QList<Insurer> insurers;
    // The sender of its documents; none without a signed-in staff member.
    std::optional<QString> staffName;
    QString staffRealName;

    // Right before a request of the save: once the session has changed it
    // throws and nothing more is sent; otherwise the step counts as sent.
    void sending(N32StoreStep step)
    {
        scope.ensureCurrent();
        if (outcome[step] == N32StepOutcome::notSent)
            outcome[step] = N32StepOutcome::failed;
        inFlight = step;
    }
    // What became of a store that was sent: null error, stored. A write the
    // client refused as its session ended never left.
    void ended(N32StoreStep step, const Error *error)
    {
        inFlight = -1;
        claimed = -1;
        outcome[step] = !error ? N32StepOutcome::stored
                        : error->outcomeUnknown() ? N32StepOutcome::unknown
                        : neverLeft(*error)       ? N32StepOutcome::notSent
                                                  : N32StepOutcome::failed;
    }
    static bool neverLeft(const Error &error)
    {
        return !error.status() && error.kind() == FailureKind::Plain && error.message() == SessionScope::kChangedText;
    }

    QString textOf(TextController *N32ViewModel::*controller) const
    {
        for (const auto &[c, text] : texts)
            if (c == controller)
                return text;
        return {};
    }

    // The key of the entry the name names (n32NameMatch, the rule the select
    // shows by), else the default's (which has none); null without a match or a pk.
    template <typename T>
    static std::optional<QString> key(const QList<T> &list, const QString &name,
                                      const std::type_identity_t<std::optional<T>> &fallback)
    {
        QStringList names;
        for (const T &item : list)
            names << item.name.value_or(QString());
        if (const int i = n32NameMatch(names, name); i >= 0)
            return list[i].pk ? std::optional(QString::number(*list[i].pk)) : std::nullopt;
        if (fallback && fallback->pk)
            return QString::number(*fallback->pk);
        return std::nullopt;
    }

    std::optional<QString> referralType(const QString &description) const
    {
        QStringList descriptions;
        for (const Enum &e : typesOfReferrals)
            descriptions << e.description.value_or(QString());
        const int i = n32NameMatch(descriptions, description);
        if (i < 0)
            return std::nullopt;
        const Enum &e = typesOfReferrals[i];
        return e.value && !e.value->is_null() ? std::optional(e.valueText()) : std::nullopt;
    }

    // The document slots in the wizard's slot order.
    const MedImage &slotAt(int index) const;
    void setSlot(int index, const MedImage &slot);

    // The typed text, or null when empty.
    static std::optional<QString> text(const QString &typed);
    // The ER date as typed, also read with " 00:00:00" appended.
    static std::optional<QDateTime> erDate(const QString &typed);
};
