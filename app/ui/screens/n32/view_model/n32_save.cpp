// The admission wizard's ordered save: the patient, the admission check, the
// hospitalization, the ER visit, their link, the medical-note link, the
// initial staff, then the documents. The save works on a copy of the records,
// texts and lists taken when it starts, and writes ids and flags back only
// into the entry it started under, while that entry has not begun again.

#include "ui/screens/n32/view_model/n32_save_run.h"
#include "ui/screens/n32/view_model/n32_saved.h"
#include "ui/core/widgets/ov_error.h"

#include "models/er/set_er_request.h"
#include "models/er/set_er_response.h"
#include "models/hosp/set_hosp_request.h"
#include "models/hosp/set_hosp_response.h"
#include "models/patient/patient_request.h"
#include "models/patient/patient_response.h"
#include "models/hosp/get_hosp_response.h"
#include "repositories/er_repository.h"
#include "repositories/hosp_repository.h"
#include "repositories/mednote_repository.h"
#include "repositories/patients_repository.h"
#include "ui/core/ui/navigator.h"
#include "ui/core/ui/ov_confirm_dialog.h"
#include "ui/core/ui/ui_host.h"
#include "ui/core/view_model/ov_envelope_messages.h"
#include "ui/screens/n32/exceptions/admission_not_allowed_exception.h"
#include "utils/bottom_sheet_service.h"
#include "utils/clock.h"
#include "utils/snackbar_service.h"

#include <QPointer>
#include <QSet>
#include <QUuid>

namespace {

const QString kN32SavePatientText = QStringLiteral("Αποθηκεύει ασθενή ...");
const QString kN32SaveHospText = QStringLiteral("Αποθηκεύει εισαγωγή ...");
const QString kN32SaveERText = QStringLiteral("Αποθηκεύει Τ.Ε.Π. ...");
const QString kN32SaveLinkText = QStringLiteral("Σύνδεση εισαγωγής με Τ.Ε.Π. ...");
const QString kN32SaveMednoteText = QStringLiteral("Δημιουργιά link ενημερωτικού εγγράφου...");
const QString kN32SaveInitialText = QStringLiteral("Αρχικοποίηση στοιχείων εισαγωγής...");

[[noreturn]] void n32SaveThrow(const QString &message)
{
    const Error failure = N32ViewModel::wizardFailure(message);
    throw OVFailure(failure.kind(), failure.message());
}

// An ER-store refusal as the user reads it; the record's own text form is
// not meant for them.
QString n32SaveERFailure(const SetERResponseError &error)
{
    return QStringLiteral("Η αποθήκευση Τ.Ε.Π. απέτυχε (κωδικός %1).").arg(error.code);
}

// A step's busy text as a failure list names it: without its dots.
QString n32SaveStepName(QString text)
{
    while (text.endsWith(QLatin1Char('.')) || text.endsWith(QLatin1Char(' ')))
        text.chop(1);
    return text;
}

QString n32SaveDocumentsLine(const QStringList &failed)
{
    return QStringLiteral("Κάποια έγγραφα δεν αποθηκεύτηκαν\n[") + failed.join(QStringLiteral(", ")) + QLatin1Char(']');
}

// The slots of the save the flag is set for, by their names.
QStringList n32SaveSlotsWhere(const N32SaveRun &run, const std::array<bool, N32ViewModel::kSlotCount> &flag)
{
    QStringList out;
    for (int i = 0; i < N32ViewModel::kSlotCount; ++i)
        if (flag[i])
            out << run.slotAt(i).typeDescription.value_or(QString());
    return out;
}

// Replaced documents that stay beside their replacements (or may), and
// whether a later save deletes them: kept only while the session lasts.
QString n32SaveNotDeletedLine(const QStringList &described, bool unknown, bool kept)
{
    if (!unknown && !kept)
        return N32ViewModel::kDeletesGivenBackText.arg(described.join(QStringLiteral(", ")));
    const QString head = unknown ? QStringLiteral("Δεν είναι γνωστό αν διαγράφηκαν τα παλιά έγγραφα που αντικαταστάθηκαν: [")
                                 : QStringLiteral("Δεν διαγράφηκαν τα παλιά έγγραφα που αντικαταστάθηκαν: [");
    // Only this run knows them: a restart, or a switch of environment or
    // account, leaves them where they are.
    const QString tail = kept ? QStringLiteral("]. Θα διαγραφούν με την επόμενη αποθήκευση της εισαγωγής, αν γίνει πριν κλείσει "
                                               "η εφαρμογή ή αλλάξει η σύνδεση.")
                              : QStringLiteral("]. Η διαγραφή τους δεν θα ξαναδοκιμαστεί.");
    return head + described.join(QStringLiteral(", ")) + tail;
}

QString n32SaveNotDeletedLines(const N32SaveRun &run)
{
    QString lines;
    if (!run.notDeleted.isEmpty())
        lines += QLatin1Char('\n') + n32SaveNotDeletedLine(run.notDeleted, false, run.scope.isCurrent());
    if (!run.maybeDeleted.isEmpty())
        lines += QLatin1Char('\n') + n32SaveNotDeletedLine(run.maybeDeleted, true, run.scope.isCurrent());
    return lines;
}

// The stores as a stopped save lists them, in the save's order.
const QString kN32StepNames[kN32StepCount] = {
    QStringLiteral("ασθενής"),
    QStringLiteral("εισαγωγή"),
    QStringLiteral("Τ.Ε.Π."),
    QStringLiteral("σύνδεση εισαγωγής με Τ.Ε.Π."),
    QStringLiteral("ενημερωτικό έγγραφο"),
    QStringLiteral("αρχική κατάσταση εισαγωγής"),
};

// A stopped save's text: why it stopped, then, once something of the
// admission is stored (or may be), which stores went through and which did
// not, so that the user knows what a later save still has to send. onItsWay:
// the save still awaits a store, which may be stored.
QString n32SaveStopped(const N32SaveRun &run, const QString &reason, bool onItsWay = false)
{
    QStringList stored, failed, unknown, notSent;
    const auto sort = [&](N32StepOutcome outcome, const QString &name) {
        switch (outcome) {
        case N32StepOutcome::stored:
            stored << name;
            break;
        case N32StepOutcome::failed:
            failed << name;
            break;
        case N32StepOutcome::unknown:
            unknown << name;
            break;
        case N32StepOutcome::notSent:
            notSent << name;
            break;
        case N32StepOutcome::kept:
            break;
        }
    };
    const auto now = [onItsWay](N32StepOutcome outcome, bool sent) {
        return onItsWay && sent ? N32StepOutcome::unknown : outcome;
    };
    for (int step = 0; step < kN32StepCount; ++step)
        sort(now(run.outcome[step], run.inFlight == step), kN32StepNames[step]);
    // The documents by their slots' names.
    for (int i = 0; i < N32ViewModel::kSlotCount; ++i)
        sort(now(run.slotOutcome[i], run.slotInFlight == i), run.slotAt(i).typeDescription.value_or(QString()));
    if (stored.isEmpty() && unknown.isEmpty())
        return reason;
    QStringList said;
    const auto say = [&said](const QStringList &steps, const QString &one, const QString &more) {
        if (steps.isEmpty())
            return;
        QString line = (steps.size() == 1 ? one : more) + QStringLiteral(": ") + steps.join(QStringLiteral(", "));
        if (!line.endsWith(QLatin1Char('.')))
            line += QLatin1Char('.');
        said << line;
    };
    say(stored, QStringLiteral("Αποθηκεύτηκε"), QStringLiteral("Αποθηκεύτηκαν"));
    say(failed, QStringLiteral("Απέτυχε"), QStringLiteral("Απέτυχαν"));
    say(unknown, QStringLiteral("Δεν είναι γνωστό αν αποθηκεύτηκε"), QStringLiteral("Δεν είναι γνωστό αν αποθηκεύτηκαν"));
    say(notSent, QStringLiteral("Δεν στάλθηκε"), QStringLiteral("Δεν στάλθηκαν"));
    const QString head = reason.isEmpty() ? QString() : reason + QLatin1Char('\n');
    return head + said.join(QLatin1Char(' '));
}

// A save's message told away from its entry, with the case it belongs to:
// the patient as the save sent them, and the NPS code once there is one.
QString n32SaveNamed(const N32SaveRun &run, const QString &message)
{
    QString who = QStringList{run.textOf(&N32ViewModel::lastNameController).trimmed(),
                              run.textOf(&N32ViewModel::firstNameController).trimmed()}
                      .join(QLatin1Char(' '))
                      .trimmed();
    if (who.isEmpty())
        who = QStringLiteral("ΑΜΚΑ ") + run.textOf(&N32ViewModel::amkaController).trimmed();
    const QString nps = run.hosp.nps.value_or(QString()).trimmed();
    const QString code = nps.isEmpty() ? QString() : QStringLiteral(" (ΝΠΣ %1)").arg(nps);
    return QStringLiteral("Εισαγωγή %1%2:\n%3").arg(who, code, message);
}

// The sheet's line for a note document this save did not make.
const QString kN32NoteStepName = QStringLiteral("Ενημερωτικό έγγραφο");
const QString kN32NoteExistedText = QStringLiteral("Υπήρχε ήδη για τη νοσηλεία· δεν δημιουργήθηκε νέο.");

// Looking for a note document an earlier save may have made.
const QString kN32NoteLookText = QStringLiteral("Αναζήτηση ενημερωτικού εγγράφου ...");
// Looking for a visit an earlier save may have stored.
const QString kN32VisitLookText = QStringLiteral("Αναζήτηση επίσκεψης Τ.Ε.Π. ...");
// What went without the record, as its warning names it.
const QString kN32UnguardedWhat = QStringLiteral("η αποθήκευση της εισαγωγής");
// Looking for a link an earlier request may have stored.
const QString kN32LinkLookText = QStringLiteral("Αναζήτηση σύνδεσης εισαγωγής με Τ.Ε.Π. ...");

// Keeps the veil down however the save ends, unless a new entry took over.
struct N32SaveBusyGuard {
    std::weak_ptr<N32ViewModel> vm;
    int entry;
    ~N32SaveBusyGuard()
    {
        if (auto v = vm.lock(); v && v->entry() == entry)
            v->isBusy->setValue(false);
    }
};

} // namespace

std::optional<QString> N32SaveRun::text(const QString &typed) { return typed.isEmpty() ? std::nullopt : std::optional(typed); }

std::optional<QDateTime> N32SaveRun::erDate(const QString &typed)
{
    const QString trimmed = typed.trimmed();
    if (auto read = N32ViewModel::_parseFlexibleDate(trimmed))
        return read;
    return N32ViewModel::_parseFlexibleDate(trimmed + QStringLiteral(" 00:00:00"));
}

std::optional<QString> N32ViewModel::_getControllerText(const TextController *controller)
{
    return N32SaveRun::text(controller->text());
}

std::shared_ptr<N32SaveRun> N32ViewModel::_startSaveRun()
{
    auto run = std::make_shared<N32SaveRun>();
    run->entry = _entry;
    run->patient = _patientData;
    run->hosp = _hospData;
    run->er = _erData;
    run->admission = _admissionData;
    run->isNewPatient = isNewPatient->value();
    if (n32SaveHas(_hospData.hosp) && *_hospData.hosp == _recordSeenStay)
        run->seen = _recordSeen;
    for (int i = 0; i < kSlotCount; ++i)
        if (!slot(i).image || (slot(i).rawImage && *slot(i).rawImage == slot(i).image->bytes))
            run->slotOutcome[i] = N32StepOutcome::kept;
    if (!_patientKnown)
        run->refusal = kPatientUnknownText;
    else if (_patientInsertLock.isLocked())
        run->refusal = _patientInsertLock.refusal();
    else if (_admissionInsertLock.isLocked())
        run->refusal = _admissionInsertLock.refusal();
    run->texts = _controllerTexts();
    run->typesOfReferrals = typesOfReferrals();
    run->clinics = clinics();
    run->doctors = doctors();
    run->staff = staff();
    run->allStaff = allStaff();
    run->insurances = insurances();
    run->insurers = insurers();
    if (const auto &signedIn = StaffManager::instance().staff()) {
        run->staffName = signedIn->staffName;
        run->staffRealName = signedIn->staffRealName;
    }
    return run;
}

// Records a step's failure in the run, and in the wizard while it is current
// (a "412" there switches to the error step).
void N32ViewModel::_saveError(const std::shared_ptr<N32SaveRun> &run, const Error &error)
{
    run->lastError = error;
    if (!_stale(run->entry))
        _updateError(error);
}

void N32ViewModel::_saveUnsure(const std::shared_ptr<N32SaveRun> &run, const Error &error, OVInsertLock *insert)
{
    if (!error.outcomeUnknown())
        return;
    if (!run->unsure)
        run->unsure = error;
    // The record may stand in the backend for the admission this save sent;
    // an entry opened meanwhile for another admission, or on another
    // backend, may save. The lock is that of the entry on the form, the
    // save's own or one opened since.
    const auto shown = _wizard->current();
    if (!insert || !shown || !shown->_showsAdmissionOf(*run))
        return;
    OVInsertLock N32ViewModel::*const which =
        insert == &_patientInsertLock ? &N32ViewModel::_patientInsertLock : &N32ViewModel::_admissionInsertLock;
    ((*shown).*which).lock();
}

bool N32ViewModel::_showsAdmissionOf(const N32SaveRun &run) const
{
    if (!(_entryScope.key() == run.scope.key()))
        return false;
    return !_stale(run.entry) || (n32SaveHas(run.hosp.hosp) && _hospData.hosp == run.hosp.hosp);
}

void N32ViewModel::_saveBusyText(const std::shared_ptr<N32SaveRun> &run, const QString &text)
{
    run->stepText = text;
    if (!_stale(run->entry))
        _updateBusyMessage(text);
}

QCoro::Task<> N32ViewModel::saveTepDetails()
{
    const auto keep = weak_from_this().lock();
    // Two saves at once would write the same admission twice, whichever entry
    // started the first one.
    if (_savesRunning > 0) {
        SnackbarService::show(kSaveRunningText);
        co_return;
    }
    // A patient lookup still running fills what the save takes: it takes
    // what the lookup answers, not what stood at the press.
    if (_fieldLookups->running()) {
        const int entry = _entry;
        ++_savesRunning;
        co_await _fieldLookups->settled();
        --_savesRunning;
        if (_stale(entry))
            co_return;
    }
    const std::shared_ptr<N32SaveRun> run = _startSaveRun();
    _clearError();
    isBusy->setValue(true);
    N32SaveBusyGuard guard{weak_from_this(), run->entry};
    ++_savesRunning;
    _wizard->runs.append(run);
    _keepMarksYoung(run);
    std::optional<QString> snack;
    try {
        const bool stored = co_await _saveSteps(run);
        if (!stored) {
            snack = n32SaveStopped(*run, run->lastError ? OVError::userText(*run->lastError) : QString());
        } else {
            const QStringList failedDocuments = co_await _saveDocuments(run);
            // Each slot not stored is said once, by why: another window
            // sends it or may have, the record was not read, no reply said.
            std::array<bool, kSlotCount> unknown{};
            for (int i = 0; i < kSlotCount; ++i)
                unknown[i] = run->slotOutcome[i] == N32StepOutcome::unknown;
            const QStringList heldDocuments = n32SaveSlotsWhere(*run, run->slotHeld);
            const QStringList landingDocuments = n32SaveSlotsWhere(*run, run->slotMayLand);
            const QStringList uncheckedDocuments = n32SaveSlotsWhere(*run, run->slotUnchecked);
            const QStringList unknownDocuments = n32SaveSlotsWhere(*run, unknown);
            // A save whose documents may not be stored is not told as done:
            // they are said first.
            const QString unknownLine = kSlotsUnknownText.arg(unknownDocuments.join(QStringLiteral(", ")));
            if (!run->failedSteps.isEmpty())
                snack = QStringLiteral("Αποθηκεύτηκε με σφάλματα: ") + run->failedSteps.join(QStringLiteral(", "));
            else if (!failedDocuments.isEmpty())
                snack = n32SaveDocumentsLine(failedDocuments);
            else if (!unknownDocuments.isEmpty())
                snack = unknownLine + QLatin1Char(' ') + kRestStoredText;
            else
                snack = QStringLiteral("Αποθηκεύτηκε");
            if (!run->failedSteps.isEmpty() && !failedDocuments.isEmpty())
                *snack += QLatin1Char('\n') + n32SaveDocumentsLine(failedDocuments);
            if (!heldDocuments.isEmpty())
                *snack += QLatin1Char('\n') + kSlotsHeldText.arg(heldDocuments.join(QStringLiteral(", ")));
            if (!landingDocuments.isEmpty())
                *snack += QLatin1Char('\n') + kSlotsMayLandText.arg(landingDocuments.join(QStringLiteral(", ")),
                                                                    Clock::minuteBy(run->landsAt));
            if (!uncheckedDocuments.isEmpty())
                *snack += QLatin1Char('\n') + kSlotsUncheckedText.arg(uncheckedDocuments.join(QStringLiteral(", "))) +
                          QLatin1Char(' ') + run->recordUnread;
            if (!unknownDocuments.isEmpty() && !snack->startsWith(unknownLine))
                *snack += QLatin1Char('\n') + unknownLine;
            if (run->noteWithheld)
                *snack += QLatin1Char('\n') + N32ViewModel::kNoteWithheldText;
            *snack += n32SaveNotDeletedLines(*run);
            // Said as what came: no reply, or a reply that does not confirm.
            if (run->unsure)
                *snack += QLatin1Char('\n') + OVError::outcomeUnknownText(*run->unsure, OVWriteAct::Save);
            // The form holds what was stored.
            if (!_stale(run->entry) && run->failedSteps.isEmpty() && failedDocuments.isEmpty() && heldDocuments.isEmpty() &&
                landingDocuments.isEmpty() && uncheckedDocuments.isEmpty() && !run->noteWithheld && !run->unsure)
                _settledTexts = run->texts;
        }
    } catch (...) {
        const Error thrown = Error::fromCurrentException();
        run->lastError = thrown;
        if (!_stale(run->entry))
            _lastError = thrown;
        snack = n32SaveStopped(*run, OVError::userText(thrown));
        *snack += n32SaveNotDeletedLines(*run);
    }
    co_await _endSave(run, snack);
}

std::optional<QString> N32ViewModel::_saveOnItsWayText() const
{
    // One save runs at a time, from this entry or one left before it; it is
    // told as its own session ends, never at a later one's.
    if (_wizard->runs.isEmpty() || !_wizard->runs.first()->scope.isEnding())
        return std::nullopt;
    const N32SaveRun &run = *_wizard->runs.first();
    const QString text = n32SaveStopped(run, SessionScope::kChangedText, true);
    if (text == SessionScope::kChangedText)
        return std::nullopt;
    return _runShown(run) ? text : n32SaveNamed(run, text);
}

QCoro::Task<> N32ViewModel::_endSave(std::shared_ptr<N32SaveRun> run, std::optional<QString> snack)
{
    const auto keep = weak_from_this().lock();
    std::optional<QString> told = snack;
    // How the last store ended is on the record too, and that the save no
    // longer runs: a store claimed whose request never left is no longer
    // claimed.
    run->heartbeat.reset();
    run->claimed = -1;
    run->inFlight = -1;
    run->uploadClaimed.clear();
    run->uploadInFlight.clear();
    run->ending = true;
    co_await _persist(run);
    --_savesRunning;
    _wizard->runs.removeOne(run);
    // Its stop, if it stopped, is said now: not again when the wizard opens.
    if (!run->recordId.isEmpty())
        _saved->toldUnfinished.insert(run->recordId);
    if (!run->doneElsewhere.isEmpty())
        told = told.value_or(QString()) + QLatin1Char('\n') + kDoneElsewhereText.arg(run->doneElsewhere.join(QStringLiteral(", ")));
    // A save stopped because the record could not be read said so already;
    // one that went on without a record that cannot be written says that.
    if (run->unguarded)
        told = told.value_or(QString()) + QLatin1Char('\n') + AccountStore::unguardedText(kN32UnguardedWhat);
    else if (!run->recordTrouble.isEmpty() && run->recordUnread.isEmpty())
        told = told.value_or(QString()) + QLatin1Char('\n') + kRecordTroubleText.arg(run->recordTrouble);
    // Taken only where it can be told: in the session it belongs to.
    QStringList aside;
    if (!run->setAside.isEmpty())
        aside << run->setAside;
    if (run->scope.isCurrent()) {
        const QString taken = co_await N32SaveRecord::setAsideNotice(run->scope.key());
        if (!taken.isEmpty())
            aside << taken;
    }
    if (!aside.isEmpty())
        told = told.value_or(QString()) + QLatin1Char('\n') + aside.join(QLatin1Char('\n'));
    if (!_stale(run->entry)) {
        if (n32SaveHas(run->hosp.hosp) && run->recorded && run->recorded->hosp == *run->hosp.hosp) {
            _recordSeenStay = *run->hosp.hosp;
            _recordOwed = run->recorded->unfinished();
        }
        _resetBusyMessage();
        isBusy->setValue(false);
        Q_EMIT changed();
    }
    // Told on whatever page is shown now: the wizard may have been left, or
    // entered anew, while the save ran; then the message names its case.
    // Once its session has ended, its end told where the save stood.
    if (told)
        SnackbarService::showFor(run->scope, _runShown(*run) ? *told : n32SaveNamed(*run, *told));
}

// Steps 1 to 5 stop the save at their first failure; 6 and 7 only note theirs.
// Every store is claimed in the record first: one another window has on its
// way is left to it, and the save stops there and says so.
QCoro::Task<bool> N32ViewModel::_saveSteps(std::shared_ptr<N32SaveRun> run)
{
    const auto stop = [this, run](const QString &ownText) {
        if (!run->lastError)
            _saveError(run, N32ViewModel::wizardFailure(ownText));
        return false;
    };
    const auto held = [&stop, run](N32StoreStep step) {
        run->heldSteps << step;
        return stop(kHeldElsewhereText.arg(kN32StepNames[step]));
    };
    const auto unchecked = [&stop, run](N32StoreStep step) {
        return stop(kNotCheckedText.arg(kN32StepNames[step], run->recordUnread));
    };
    // A claim's answer that stops the save before its store: another window
    // has it on its way, or sent it before it closed and it may still land,
    // or the record could not be read.
    const auto stopsAt = [&](N32Claim claim, N32StoreStep step) -> std::optional<bool> {
        switch (claim) {
        case N32Claim::held:
            return held(step);
        case N32Claim::mayLand:
            return stop(kMayLandText.arg(kN32StepNames[step], Clock::minuteBy(run->landsAt)));
        case N32Claim::unchecked:
            return unchecked(step);
        default:
            return std::nullopt;
        }
    };
    // A store whose "on its way" could not be written does not leave; nor
    // one another window took over while this one was held up.
    const auto notLeft = [&unchecked, &stop, run](N32StoreStep step) {
        run->lastError.reset();
        if (run->takenOver)
            return stop(kTakenOverText.arg(kN32StepNames[step]));
        return unchecked(step);
    };
    const auto ask = [](N32StoreStep step) {
        N32ClaimAsk a;
        a.store.step = step;
        return a;
    };
    // Checked before anything is sent, so nothing is half stored for them.
    if (!run->refusal.isEmpty())
        co_return stop(run->refusal);
    if (!N32SaveRun::erDate(run->textOf(&N32ViewModel::dateController)))
        co_return stop(QStringLiteral("Η ημερομηνία παραγγελίας δεν είναι έγκυρη."));
    if (!run->key(run->doctors, run->staffRealName, std::nullopt))
        co_return stop(QStringLiteral("Ο χρήστης δεν υπάρχει στη λίστα ιατρών."));
    const bool opened = co_await _openRecord(run);
    if (!opened)
        co_return stop(kRecordUnreadText.arg(run->recordUnread));
    // A stay another window completed since this one read it is not
    // continued from what this form holds.
    if (run->recorded && run->recorded->whole() && run->recorded->anyDoneElsewhere(run->writer, run->seen)) {
        co_await _release(run);
        run->recordId.clear();
        co_return stop(kCompletedElsewhereText);
    }
    // Each store's outcome goes on the record once it is known.
    const auto ended = [this, run]() -> QCoro::Task<> {
        run->inFlight = -1;
        co_await _persist(run);
    };
    // A store another window made since this one read the admission is
    // taken as done, not sent again.
    const auto doneElsewhere = [run](N32StoreStep step) {
        run->outcome[step] = N32StepOutcome::kept;
        if (run->recorded && run->recorded->doneElsewhere(step, run->writer, run->seen))
            run->doneElsewhere << kN32StepNames[step];
    };

    if (!n32SaveHas(run->patient.patient)) {
        _saveBusyText(run, kN32SavePatientText);
        co_await storePatient->execute(run);
        if (run->notLeft)
            co_return notLeft(kN32StepPatient);
        co_await ended();
        if (run->lastError || !n32SaveHas(run->patient.patient))
            co_return stop(QStringLiteral("Η αποθήκευση ασθενή δεν έδωσε κωδικό ασθενή."));
        run->isNewPatient = false;
        if (!_stale(run->entry)) {
            _patientData = _patientData.copyWith(n32Patch(&PatientData::Patch::patient, *run->patient.patient));
            isNewPatient->setValue(false);
        }
        // Its stays whose insert got no reply, for the check to find.
        const bool reopened = co_await _openRecord(run);
        if (!reopened)
            co_return stop(kRecordUnreadText.arg(run->recordUnread));
    } else {
        run->outcome[kN32StepPatient] = N32StepOutcome::kept;
    }
    // Always asked: a refusal that concerns only the stay this client's save
    // stored is confirmed from the backend (see _admissionAllowed).
    co_await admissionAllowed->execute(run);
    if (!run->heldSteps.isEmpty())
        co_return held(N32StoreStep(run->heldSteps.takeLast()));
    if (!run->uncheckedSteps.isEmpty())
        co_return unchecked(N32StoreStep(run->uncheckedSteps.takeLast()));
    if (run->lastError)
        co_return false;

    _saveBusyText(run, kN32SaveHospText);
    N32ClaimAsk stay = ask(kN32StepHosp);
    stay.update = n32SaveHas(run->hosp.hosp);
    stay.patient = run->patient.patient.value_or(QString());
    const N32Claim stayClaim = co_await _claim(run, stay);
    if (const auto stopped = stopsAt(stayClaim, kN32StepHosp))
        co_return *stopped;
    co_await storeHosp->execute(run);
    if (run->notLeft)
        co_return notLeft(kN32StepHosp);
    co_await ended();
    if (run->lastError || !n32SaveHas(run->hosp.hosp))
        co_return stop(QStringLiteral("Η αποθήκευση εισαγωγής δεν έδωσε κωδικό εισαγωγής."));

    // A visit another window stored, or one an insert without a reply
    // stored, is the admission's: it is not inserted again.
    bool visitSent = false;
    N32ClaimAsk visit = ask(kN32StepER);
    while (!n32SaveHas(run->er.er)) {
        const N32Claim claim = co_await _claim(run, visit);
        if (const auto stopped = stopsAt(claim, kN32StepER))
            co_return *stopped;
        if (claim == N32Claim::done && run->recorded) {
            _takeVisit(run, run->recorded->er);
            break;
        }
        if (claim == N32Claim::send) {
            _saveBusyText(run, kN32SaveERText);
            co_await storeER->execute(run);
            if (run->notLeft)
                co_return notLeft(kN32StepER);
            co_await ended();
            visitSent = true;
            break;
        }
        _saveBusyText(run, kN32VisitLookText);
        const QString lookedOn = run->claimState;
        const bool lookedLanding = run->claimLanding;
        const Result<std::optional<QString>> found = co_await _findUnknownVisit(run);
        if (found.isError()) {
            _saveError(run, found.error());
            co_return stop(QString());
        }
        if (found.value()) {
            _takeVisit(run, *found.value());
            run->outcome[kN32StepER] = N32StepOutcome::stored;
            co_await ended();
            break;
        }
        // Not found: absent once nothing of it could still land when looked
        // for, unless another window claims it before this one does.
        visit.notFoundOn = lookedOn;
        visit.notFoundPastLanding = !lookedLanding;
    }
    if (!visitSent && n32SaveHas(run->er.er)) {
        if (run->recorded && run->recorded->doneElsewhere(kN32StepER, run->writer, run->seen)) {
            doneElsewhere(kN32StepER);
        } else {
            N32ClaimAsk update = ask(kN32StepER);
            update.update = true;
            const N32Claim updateClaim = co_await _claim(run, update);
            if (const auto stopped = stopsAt(updateClaim, kN32StepER))
                co_return *stopped;
            _saveBusyText(run, kN32SaveERText);
            co_await storeER->execute(run);
            if (run->notLeft)
                co_return notLeft(kN32StepER);
            co_await ended();
        }
    }
    if (run->lastError || !n32SaveHas(run->er.er))
        co_return stop(QStringLiteral("Η αποθήκευση Τ.Ε.Π. δεν έδωσε κωδικό Τ.Ε.Π."));

    N32ClaimAsk link = ask(kN32StepLink);
    link.er = run->er.er.value_or(QString());
    N32Claim linkClaim = co_await _claim(run, link);
    // A link that may still land: the stay's row shows whether it has.
    bool linkFound = false;
    if (linkClaim == N32Claim::lookUp) {
        const QString lookedOn = run->claimState;
        const bool lookedLanding = run->claimLanding;
        _saveBusyText(run, kN32LinkLookText);
        run->scope.ensureCurrent();
        const std::optional<GetHospResponseData> row = co_await _stayRow(run->hosp.nps.value_or(QString()), run->hosp.hosp.value_or(QString()));
        if (row && row->er.value_or(QString()).trimmed() == link.er) {
            run->outcome[kN32StepLink] = N32StepOutcome::stored;
            run->linkedEr = link.er;
            co_await ended();
            linkFound = true;
            linkClaim = N32Claim::done;
        } else {
            link.notFoundOn = lookedOn;
            link.notFoundPastLanding = !lookedLanding;
            linkClaim = co_await _claim(run, link);
        }
    }
    if (const auto stopped = stopsAt(linkClaim, kN32StepLink))
        co_return *stopped;
    if (linkClaim == N32Claim::done && !linkFound) {
        doneElsewhere(kN32StepLink);
    } else if (!linkFound) {
        _saveBusyText(run, kN32SaveLinkText);
        co_await linkERToHosp->execute(run);
        if (run->notLeft)
            co_return notLeft(kN32StepLink);
        co_await ended();
        if (run->lastError)
            co_return false;
    }

    // A hospitalization that has its note document already gets no second
    // one: read now, as a save of another entry may have made it meanwhile,
    // or the record kept it from a save (of any window) before.
    if (const N32SavedAdmission *saved = _savedOf(run->scope.key(), run->hosp.hosp))
        run->mednoteLink = saved->noteLink;
    N32ClaimAsk note = ask(kN32StepNote);
    while (!n32SaveHas(run->mednoteLink) && !run->noteWithheld) {
        const N32Claim claim = co_await _claim(run, note);
        if (claim == N32Claim::held || claim == N32Claim::unchecked || claim == N32Claim::mayLand)
            co_return *stopsAt(claim, kN32StepNote);
        if (claim == N32Claim::done && run->recorded) {
            run->mednoteLink = run->recorded->noteLink;
            break;
        }
        if (claim == N32Claim::send) {
            _saveBusyText(run, kN32SaveMednoteText);
            co_await createMednoteLink->execute(run);
            if (run->notLeft)
                co_return notLeft(kN32StepNote);
            co_await ended();
            if (run->lastError)
                run->failedSteps << n32SaveStepName(kN32SaveMednoteText);
            break;
        }
        const QString on = run->claimState;
        if (claim == N32Claim::lookUp) {
            // One an earlier request may have made, whoever sent it: the
            // stay's row names it once a save linked it.
            const bool landing = run->claimLanding;
            _saveBusyText(run, kN32NoteLookText);
            run->scope.ensureCurrent();
            const std::optional<GetHospResponseData> row = co_await _stayRow(run->hosp.nps.value_or(QString()), run->hosp.hosp.value_or(QString()));
            if (row && n32SaveHas(row->medNoteLink)) {
                run->mednoteLink = row->medNoteLink;
                break;
            }
            note.notFoundOn = on;
            note.notFoundPastLanding = !landing;
            continue;
        }
        // Not made again unless the user wants it, asked at this save on
        // the store as it stands now; by the answer another window may have
        // changed it, and then it is judged afresh.
        const bool another = co_await _noteMayBeMade(run);
        if (!another) {
            run->noteWithheld = true;
            break;
        }
        note.anotherOn = on;
    }
    if (run->outcome[kN32StepNote] == N32StepOutcome::notSent && n32SaveHas(run->mednoteLink))
        run->outcome[kN32StepNote] = N32StepOutcome::kept;

    run->lastError.reset();
    if (!_stale(run->entry))
        _clearError();
    const N32Claim initialClaim = co_await _claim(run, ask(kN32StepInitial));
    if (const auto stopped = stopsAt(initialClaim, kN32StepInitial))
        co_return *stopped;
    if (initialClaim == N32Claim::done) {
        doneElsewhere(kN32StepInitial);
    } else {
        _saveBusyText(run, kN32SaveInitialText);
        co_await storeHospInitialState->execute(run);
        if (run->notLeft)
            co_return notLeft(kN32StepInitial);
        co_await ended();
        if (run->lastError)
            run->failedSteps << n32SaveStepName(kN32SaveInitialText);
    }
    co_return true;
}

void N32ViewModel::_takeVisit(const std::shared_ptr<N32SaveRun> &run, const QString &er)
{
    run->er = run->er.copyWith(n32Patch(&ERData::Patch::er, er));
    if (!_stale(run->entry))
        _erData = _erData.copyWith(n32Patch(&ERData::Patch::er, er));
}

QCoro::Task<std::optional<GetHospResponseData>> N32ViewModel::_stayRow(QString nps, QString hosp)
{
    const auto keep = weak_from_this().lock();
    if (nps.isEmpty())
        co_return std::nullopt;
    const Result<Json> reply = co_await _hospRepository->searchWithNpsCode(nps);
    try {
        if (reply.isOk())
            for (const GetHospResponseData &row : GetHospResponse::fromJson(reply.value()).data)
                if (row.hosp.value_or(QString()) == hosp)
                    co_return row;
    } catch (...) {
        // Unreadable: as when the backend cannot be looked at.
    }
    co_return std::nullopt;
}

QCoro::Task<bool> N32ViewModel::_noteMayBeMade(std::shared_ptr<N32SaveRun> run)
{
    const auto keep = weak_from_this().lock();
    // The backend keeps no list of the note documents made: the user is
    // asked, on the wizard of the save, and nothing is made blindly. A
    // question nobody answers (the page left, the dialog closed) is no
    // answer: nothing is made, nothing is recorded, and the next save asks.
    UiHost *host = UiHost::current();
    const QPointer<QWidget> page = host && host->navigator() ? host->navigator()->current() : nullptr;
    if (!_runShown(*run) || !page || !Navigator::isMounted(page))
        co_return false;
    OVConfirmDialog::Options options;
    options.yes = QStringLiteral("Δημιουργία νέου");
    const bool yes = co_await OVConfirmDialog::ask(page, kN32NoteStepName, kNoteMayExistText, options);
    co_return yes;
}

// ---- the steps ------------------------------------------------------------------

QCoro::Task<Result<Unit>> N32ViewModel::_storePatient(std::shared_ptr<N32SaveRun> run)
{
    const auto keep = weak_from_this().lock();
    using VM = N32ViewModel;
    SetPatientRequestData data;
    data.patient = run->patient.patient;
    QStringList names;
    for (TextController *VM::*c : {&VM::lastNameController, &VM::firstNameController, &VM::fatherNameController,
                                   &VM::motherNameController})
        names << run->textOf(c).trimmed();
    data.patientName = names.join(QLatin1Char(' ')).trimmed();
    const QString dob = run->textOf(&VM::dobController);
    data.dob = dob.isEmpty() ? Clock::now().toString(QStringLiteral("dd/MM/yyyy")) : dob;
    data.amka = run->textOf(&VM::amkaController);
    data.fatherName = N32SaveRun::text(run->textOf(&VM::fatherNameController));
    data.motherName = N32SaveRun::text(run->textOf(&VM::motherNameController));
    data.address = N32SaveRun::text(run->textOf(&VM::addressController));
    data.phone = N32SaveRun::text(run->textOf(&VM::phoneController));
    data.familyDoctor = run->key(run->doctors, run->textOf(&VM::familyDoctorController), defaultDoctor());
    SetPatientRequest request;
    request.data = data;
    request.options = SetPatientRequestOptions{QStringLiteral("1"), QStringLiteral("1")};
    Json map = request.toJson();
    const bool leaves = co_await _leaving(run, kN32StepPatient);
    if (!leaves) {
        run->notLeft = true;
        co_return Ok<Unit>{};
    }
    const Result<Json> reply = co_await _patientsRepository->storePatient(run->scope, map);
    if (reply.isError()) {
        run->ended(kN32StepPatient, &reply.error());
        _saveUnsure(run, reply.error(), &_patientInsertLock);
        _saveError(run, reply.error());
        co_return Ok<Unit>{};
    }
    const SetPatientResponse read = SetPatientResponse::fromJson(reply.value());
    if (read.resultCode == QLatin1String("1")) {
        if (read.data.isEmpty())
            n32SaveThrow(QStringLiteral("Η αποθήκευση ασθενή επέστρεψε κενή απάντηση."));
        run->patient = run->patient.copyWith(n32Patch(&PatientData::Patch::patient, read.data.first().patient.value_or(QString())));
        if (n32SaveHas(run->patient.patient)) {
            run->ended(kN32StepPatient, nullptr);
            run->patientStoredAt = ++_saved->clock;
            _keepSaved(run);
        }
    } else if (read.resultCode == QLatin1String("12")) {
        _saveError(run, N32ViewModel::wizardFailure(QStringLiteral("Υπάρχει καταχωρημένος ασθενής με ίδιο ονοματεπώνυμο. Προσθέστε πατρώνυμο "
                                                   "ή/και μητρώνυμο και επαναλάβετε την αποθήκευση.")));
    } else if (read.resultCode != QLatin1String("2")) {
        _saveError(run, N32ViewModel::wizardFailure(QStringLiteral("Μη αναμενόμενο σφάλμα (") + read.resultCode + QLatin1Char(')')));
    }
    co_return Ok<Unit>{};
}

QCoro::Task<Result<Unit>> N32ViewModel::_admissionAllowed(std::shared_ptr<N32SaveRun> run)
{
    const auto keep = weak_from_this().lock();
    run->scope.ensureCurrent();
    const Result<bool> allowed = co_await _hospRepository->admissionAllowed(run->patient.patient.value_or(QString()));
    if (allowed.isError()) {
        _saveError(run, allowed.error());
        co_return Ok<Unit>{};
    }
    if (allowed.value()) {
        if (!n32SaveHas(run->hosp.hosp) && !run->unknownStays.isEmpty())
            co_await _endUnknownStays(run);
        co_return Ok<Unit>{};
    }
    // Refused for the stay this client's save stored, the save goes on to
    // complete it once that is the patient's one open stay; a save without a
    // stay, refused for the one an earlier save of the patient inserted
    // without a reply, goes on to complete that one. Refused for any other,
    // it stops.
    const bool adopt = !n32SaveHas(run->hosp.hosp) && !run->unknownStays.isEmpty();
    const bool own = run->recorded && run->recorded->storedStay() && run->hosp.hosp == run->recorded->hosp;
    if (adopt || own) {
        Result<bool> confirmed = Ok<bool>{false};
        if (adopt)
            confirmed = co_await _adoptUnknownStay(run);
        else
            confirmed = co_await _onlyOpenStayIs(run);
        if (confirmed.isError()) {
            _saveError(run, confirmed.error());
            co_return Ok<Unit>{};
        }
        if (confirmed.value())
            co_return Ok<Unit>{};
        // Its insert is still on its way in another window (that one's), or
        // the record could not be read for it.
        if (!run->heldSteps.isEmpty() || !run->uncheckedSteps.isEmpty())
            co_return Ok<Unit>{};
    }
    QString refusal = AdmissionNotAllowedException::defaultMessage();
    // A record found damaged and replaced knows nothing of what was left
    // part way before then: the refusal says so when the patient's open stay
    // may be such an admission (admitted by then, or not known).
    QString told;
    const QDateTime lost = co_await N32SaveRecord::lostAt(run->scope.key(), &told);
    if (!told.isEmpty())
        run->setAside = told;
    if (lost.isValid()) {
        const auto open = co_await _openStaysOf(run->scope, run->patient.patient.value_or(QString()));
        bool before = open.isError() || !open.value();
        if (!before)
            for (const OpenStay &stay : *open.value()) {
                const QDate admitted = QDate::fromString(stay.admissionDate, QStringLiteral("dd/MM/yyyy"));
                before = before || !admitted.isValid() || admitted <= lost.date();
            }
        if (before)
            refusal += QLatin1Char('\n') + N32SaveRecord::kLostText.arg(lost.toString(QStringLiteral("dd/MM/yyyy HH:mm")));
    }
    _saveError(run, wizardFailure(refusal));
    co_return Ok<Unit>{};
}

// The first error of a hospitalization reply, as the save reports it.
static std::optional<Error> n32SaveHospFailure(const Json &reply)
{
    const SetHospResponse read = SetHospResponse::fromJson(reply);
    if (read.errors.isEmpty())
        return std::nullopt;
    return N32ViewModel::wizardFailure(read.errors.first().displayError());
}

QCoro::Task<Result<Unit>> N32ViewModel::_storeHosp(std::shared_ptr<N32SaveRun> run)
{
    const auto keep = weak_from_this().lock();
    using VM = N32ViewModel;
    SetHospRequest request;
    request.npsCode = N32SaveRun::text(run->textOf(&VM::npsController));
    // The day the stay was first stored on: a save that completes it later
    // does not move it.
    if (run->admissionDate.isEmpty())
        run->admissionDate = Clock::now().toString(QStringLiteral("dd/MM/yyyy"));
    request.admissionDate = run->admissionDate;
    request.clinic = run->key(run->clinics, run->textOf(&VM::clinicController), defaultClinic());
    request.referralDoctor = run->key(run->doctors, run->textOf(&VM::referralDoctorController), defaultDoctor());
    request.familyDoctor = run->key(run->doctors, run->textOf(&VM::hospFamilyDoctorController), defaultDoctor());
    request.admissionDoctor = run->key(run->staff, run->textOf(&VM::admissionDoctorController), defaultStaff());
    request.realReferral = N32SaveRun::text(run->textOf(&VM::realReferralController));
    request.typeOfReferral = run->referralType(run->textOf(&VM::typeOfReferralController));
    request.insurance = run->key(run->insurances, run->textOf(&VM::insuranceController), defaultInsurance());
    request.secondaryInsurance = run->key(run->insurances, run->textOf(&VM::secondaryInsuranceController), defaultInsurance());
    request.insurer = run->key(run->insurers, run->textOf(&VM::insurerController), defaultInsurer());
    request.comments = N32SaveRun::text(run->textOf(&VM::commentsController));
    const bool insert = !n32SaveHas(run->hosp.hosp);
    if (insert) {
        request.patient = run->patient.patient;
        // The visit it comes from, named from the first store: a save that
        // stops before the ER step leaves a hospitalization that the search
        // by its code still leads back to that visit.
        if (n32SaveHas(run->er.er))
            request.er = run->er.er;
    } else
        request.hosp = run->hosp.hosp;
    Json map = request.toJson();
    const bool leaves = co_await _leaving(run, kN32StepHosp);
    if (!leaves) {
        run->notLeft = true;
        co_return Ok<Unit>{};
    }
    const Result<Json> reply = co_await _hospRepository->storeHosp(run->scope, map);
    if (reply.isError()) {
        run->ended(kN32StepHosp, &reply.error());
        _saveUnsure(run, reply.error(), insert ? &_admissionInsertLock : nullptr);
        _saveError(run, reply.error());
        co_return Ok<Unit>{};
    }
    if (const auto failure = n32SaveHospFailure(reply.value())) {
        _saveError(run, *failure);
        co_return Ok<Unit>{};
    }
    const SetHospResponseData data = SetHospResponse::fromJson(reply.value()).data;
    n32::HospData patch;
    if (!data.hosp.isEmpty())
        patch.hosp = data.hosp;
    if (!data.npsCode.isEmpty())
        patch.nps = data.npsCode;
    run->hosp = run->hosp.copyWith(patch);
    // Stored means there is an id to update and to start a debit note from.
    run->isHospStored = n32SaveHas(run->hosp.hosp);
    if (!_stale(run->entry)) {
        _hospData = _hospData.copyWith(patch);
        if (run->isHospStored)
            isHospStored->setValue(true);
    }
    if (run->isHospStored) {
        run->ended(kN32StepHosp, nullptr);
        // The visit the insert named is the one the stay is linked to.
        if (insert && request.er)
            run->linkedEr = *request.er;
    }
    run->hospStoredAt = ++_saved->clock;
    _keepSaved(run);
    co_return Ok<Unit>{};
}

QCoro::Task<Result<Unit>> N32ViewModel::_storeER(std::shared_ptr<N32SaveRun> run)
{
    const auto keep = weak_from_this().lock();
    using VM = N32ViewModel;
    const std::optional<QDateTime> date = N32SaveRun::erDate(run->textOf(&VM::dateController));
    if (!date)
        n32SaveThrow(QStringLiteral("Η ημερομηνία παραγγελίας δεν είναι έγκυρη."));
    const std::optional<QString> doctor = run->key(run->doctors, run->staffRealName, std::nullopt);
    if (!doctor)
        n32SaveThrow(QStringLiteral("Ο χρήστης δεν υπάρχει στη λίστα ιατρών."));
    SetERRequest request;
    request.er = run->er.er;
    request.erDate = date->toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
    request.erDoctor = doctor;
    request.erFamilyDoctor = run->key(run->doctors, run->textOf(&VM::hospFamilyDoctorController), defaultDoctor());
    request.erHosp = run->hosp.hosp;
    request.erPerformingNPS = run->staffRealName;
    request.erAMKA = run->textOf(&VM::amkaController).trimmed();
    Json map = request.toJson();
    const bool leaves = co_await _leaving(run, kN32StepER);
    if (!leaves) {
        run->notLeft = true;
        co_return Ok<Unit>{};
    }
    const Result<Json> reply = co_await _erRepository->storeER(run->scope, map);
    if (reply.isError()) {
        run->ended(kN32StepER, &reply.error());
        _saveUnsure(run, reply.error(), n32SaveHas(run->er.er) ? nullptr : &_admissionInsertLock);
        _saveError(run, reply.error());
        co_return Ok<Unit>{};
    }
    const SetERResponse read = SetERResponse::fromJson(reply.value());
    if (!read.errors.isEmpty()) {
        _saveError(run, N32ViewModel::wizardFailure(n32SaveERFailure(read.errors.first())));
        co_return Ok<Unit>{};
    }
    if (read.data.isEmpty())
        n32SaveThrow(QStringLiteral("Η αποθήκευση Τ.Ε.Π. επέστρεψε κενή απάντηση."));
    run->er = run->er.copyWith(n32Patch(&ERData::Patch::er, read.data.first().er));
    if (!_stale(run->entry))
        _erData = _erData.copyWith(n32Patch(&ERData::Patch::er, read.data.first().er));
    if (n32SaveHas(run->er.er))
        run->ended(kN32StepER, nullptr);
    run->erStoredAt = ++_saved->clock;
    _keepSaved(run);
    co_return Ok<Unit>{};
}

QCoro::Task<Result<Unit>> N32ViewModel::_linkERToHosp(std::shared_ptr<N32SaveRun> run)
{
    const auto keep = weak_from_this().lock();
    SetHospRequest request;
    request.hosp = run->hosp.hosp;
    request.er = run->er.er;
    Json map = request.toJson();
    const bool leaves = co_await _leaving(run, kN32StepLink);
    if (!leaves) {
        run->notLeft = true;
        co_return Ok<Unit>{};
    }
    const Result<Json> reply = co_await _hospRepository->storeHosp(run->scope, map);
    if (reply.isError()) {
        run->ended(kN32StepLink, &reply.error());
        _saveUnsure(run, reply.error(), nullptr);
        _saveError(run, reply.error());
    } else if (const auto failure = n32SaveHospFailure(reply.value())) {
        _saveError(run, *failure);
    } else {
        run->ended(kN32StepLink, nullptr);
        run->linkedEr = run->er.er.value_or(QString());
    }
    co_return Ok<Unit>{};
}

QCoro::Task<Result<Unit>> N32ViewModel::_createMednoteLink(std::shared_ptr<N32SaveRun> run)
{
    const auto keep = weak_from_this().lock();
    const std::optional<QDateTime> date = N32SaveRun::erDate(run->textOf(&N32ViewModel::dateController));
    if (!date)
        n32SaveThrow(QStringLiteral("Η ημερομηνία παραγγελίας δεν είναι έγκυρη."));
    const QString fileName = QStringList{run->hosp.familyDoctor.value_or(QString()), date->toString(QStringLiteral("yyyyMMdd")),
                                         run->patient.lastName.value_or(QString()), run->patient.firstName.value_or(QString())}
                                 .join(QLatin1Char(' '));
    const bool leaves = co_await _leaving(run, kN32StepNote);
    if (!leaves) {
        run->notLeft = true;
        co_return Ok<Unit>{};
    }
    const Result<QString> link = co_await _mednoteRepository->createMednoteLink(run->scope, fileName);
    if (link.isError()) {
        run->ended(kN32StepNote, &link.error());
        _saveUnsure(run, link.error(), &_admissionInsertLock);
        _saveError(run, link.error());
        co_return Ok<Unit>{};
    }
    run->ended(kN32StepNote, nullptr);
    run->mednoteLink = link.value();
    run->linkMade = true;
    // Kept with the hospitalization on this backend, whatever entry is open
    // now: a later save of it sends this one, also when this save's initial
    // state fails.
    if (n32SaveHas(run->hosp.hosp))
        _saved->at(run->scope.key(), *run->hosp.hosp).noteLink = link.value();
    co_return Ok<Unit>{};
}

QCoro::Task<Result<Unit>> N32ViewModel::_storeHospInitialState(std::shared_ptr<N32SaveRun> run)
{
    const auto keep = weak_from_this().lock();
    using VM = N32ViewModel;
    SetHospInitialStateRequest request;
    request.hosp = run->hosp.hosp;
    request.hospAttendingDoctor = run->key(run->staff, run->textOf(&VM::attendingDoctorController), defaultStaff());
    request.hospCommunicationDoctor = run->key(run->staff, run->textOf(&VM::communicationDoctorController), defaultStaff());
    request.hospCuratorDoctor = run->key(run->staff, run->textOf(&VM::curatorDoctorController), defaultStaff());
    request.hospSupervisorDoctor = run->key(run->staff, run->textOf(&VM::supervisorDoctorController), defaultStaff());
    request.hospCoAttendingDoctor = run->key(run->allStaff, run->textOf(&VM::coAttendingDoctorController), defaultStaff());
    request.mednoteLink = run->mednoteLink;
    request.pricingStatus = QStringLiteral("1");
    Json map = request.toJson();
    const bool leaves = co_await _leaving(run, kN32StepInitial);
    if (!leaves) {
        run->notLeft = true;
        co_return Ok<Unit>{};
    }
    const Result<Json> reply = co_await _hospRepository->storeHospInitialState(run->scope, map);
    if (reply.isError()) {
        run->ended(kN32StepInitial, &reply.error());
        _saveUnsure(run, reply.error(), nullptr);
        _saveError(run, reply.error());
        co_return Ok<Unit>{};
    }
    if (_runShown(*run)) {
        // The sheet tells what this save did: a note document it only sent
        // again is not one it made.
        Json shown = reply.value();
        if (shown.is_object() && n32SaveHas(run->mednoteLink) && !run->linkMade) {
            if (!shown["Info"].is_array())
                shown["Info"] = Json::array();
            shown["Info"].push_back({{"StepName", kN32NoteStepName.toStdString()}, {"StepMessage", kN32NoteExistedText.toStdString()}});
        }
        BottomSheetService::showExecutionResultSheet(shown);
    }
    // The sheet shows them; the save's ending must not call this a success.
    const auto errors = reply.value().find("Errors");
    if (errors != reply.value().end() && errors->is_array() && !errors->empty()) {
        _saveError(run, N32ViewModel::wizardFailure(n32SaveStepName(kN32SaveInitialText)));
        co_return Ok<Unit>{};
    }
    run->ended(kN32StepInitial, nullptr);
    run->initialStoredAt = ++_saved->clock;
    _keepSaved(run);
    co_return Ok<Unit>{};
}
