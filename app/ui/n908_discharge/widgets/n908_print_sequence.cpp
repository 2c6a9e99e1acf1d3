#include "ui/n908_discharge/widgets/n908_print_sequence.h"

#include "ui/core/ui/navigator.h"
#include "ui/n908_discharge/view_model/n908_discharge_view_model.h"
#include "ui/n908_discharge/view_model/n908_entry.h"
#include "ui/n908_discharge/view_model/n908_statuses.h"
#include "utils/clock.h"
#include "utils/pdf_print.h"
#include "utils/snackbar_service.h"

#include <qcorotimer.h>

#include <chrono>
#include <utility>

namespace {

bool n908PageShown(const QPointer<QWidget> &page) { return page && Navigator::isMounted(page); }

// The page is the one the user sees: the top of its navigator's stack.
bool n908PageOnTop(const QPointer<QWidget> &page)
{
    if (!n908PageShown(page))
        return false;
    const Navigator *nav = Navigator::of(page);
    return nav && nav->current() && nav->current() == nav->pageOf(page);
}

// The sequence's own messages show for a second; one that leaves the user
// something to do (check a write of unknown outcome, store a certificate,
// remove a second one) stays long enough to be read.
std::optional<int> n908MessageDuration(const QString &message)
{
    using namespace n908;
    const bool stepText = message == kPrepareFailedText || message == kLookupFailedText || message == kStoreFailedText;
    return stepText ? 1000 : 8000;
}

// The copy that goes to the print template: the note as printing found it,
// with the NPS attending doctor as attending doctor and the room just read.
Discharge n908PrintCopy(Discharge copy, const N908RoomTexts &room)
{
    if (copy.hosp) {
        Staff attending = copy.hosp->attendingDoctor.value_or(Staff());
        attending.name = copy.hosp->attendingDoctorInNps ? copy.hosp->attendingDoctorInNps->name : std::nullopt;
        copy.hosp->attendingDoctor = attending;
        Room shown = copy.hosp->room.value_or(Room());
        shown.name = room.room;
        copy.hosp->room = shown;
    }
    copy.floorDescription = room.floor;
    return copy;
}

// How a store ended: failure is what stopped it (empty when the new
// certificate is stored); notice, what is left after a stored one.
struct N908StoreOutcome {
    QString failure;
    QString notice;
    std::optional<QStringList> earlier; // the certificates found stored, when they were looked for
    bool mayBeStored = false;           // the upload got no reply
    bool held = false;                  // not sent: an earlier upload of unknown outcome may still land
};

N908StoreEnd n908StoreEnd(const N908StoreOutcome &outcome)
{
    if (outcome.failure.isEmpty())
        return N908StoreEnd::Stored;
    if (outcome.held)
        return N908StoreEnd::Held;
    return outcome.mayBeStored ? N908StoreEnd::MayBeStored : N908StoreEnd::NotStored;
}

// Stores the certificate of hospitalization hosp (the note of key): the
// earlier ones are retired only once the new one is safely stored, every one
// found, so a second certificate left by a failed retirement goes with the
// next store. Nothing is sent while an earlier upload of unknown outcome,
// which the backend does not show yet, may still land. Each call is this
// run's own.
QCoro::Task<N908StoreOutcome> n908StoreCertificate(std::shared_ptr<N908DischargeViewModel> vm, N908NoteKey key,
                                                   QString hosp, N908Certificate certificate, SessionScope scope,
                                                   QString &atEnd)
{
    N908StoreOutcome outcome;
    QList<GetMedImageResponseData> earlier;
    // An unfiltered lookup would find another patient's certificate.
    if (!hosp.isEmpty()) {
        const Result<QList<GetMedImageResponseData>> found = co_await vm->findCertificates(hosp, scope);
        if (found.isError()) {
            outcome.failure = n908::kLookupFailedText;
            co_return outcome;
        }
        earlier = found.value();
        QStringList ids;
        for (const GetMedImageResponseData &image : std::as_const(earlier))
            ids << image.medImage;
        outcome.earlier = ids;
        if (const qint64 landsInMs = vm->certificateLandsInMs(key, earlier); landsInMs > 0) {
            outcome.held = true;
            outcome.failure = n908::kStoreHeldText.arg(key.code, n908::landsAtText(landsInMs));
            co_return outcome;
        }
    }
    const QString code = certificate.npsCode;
    atEnd = n908::kStoppedWhileStoringText.arg(code);
    const Result<QString> stored = co_await vm->uploadCertificate(std::move(certificate), scope);
    // An upload without a reply may be stored: "try again" would store a second copy.
    if (stored.isError()) {
        outcome.mayBeStored = stored.error().outcomeUnknown();
        outcome.failure = outcome.mayBeStored ? n908::kStoreUnknownText.arg(code) : n908::kStoreFailedText;
        co_return outcome;
    }
    atEnd = n908::kStoppedBeforeRetireText.arg(code);
    for (const GetMedImageResponseData &old : earlier) {
        const Result<Unit> retired = co_await vm->retireCertificate(old, scope);
        if (retired.isError() && outcome.notice != n908::kRetireFailedText)
            outcome.notice = retired.error().outcomeUnknown() ? n908::kRetireUnknownText : n908::kRetireFailedText;
    }
    co_return outcome;
}

enum class N908Run {
    Reprint,   // print only
    Store,     // the page's print that stores
    AfterSave, // a save made the note active
};

// A run stopped before its certificate was stored: the note keeps the mark
// in its own session, and the user reads, as that session ends, that it can
// be stored later; a run that learns it only later says nothing more.
void n908GiveBack(N908DischargeViewModel &vm, const N908NoteKey &key, const SessionScope &scope)
{
    vm.endCertificateStore(key, N908StoreEnd::NotStored, std::nullopt);
    const QString message = n908::kStoppedText.arg(key.code);
    SnackbarService::showFor(scope, message, n908MessageDuration(message));
}

// What a run that stores a certificate says as its session ends: set as it
// goes, "" once nothing is owed.
struct N908AtEnd {
    QString text;
    RunOnItsWay onItsWay;
    explicit N908AtEnd(const SessionScope &scope) : onItsWay(scope, [this] { return text; }) {}
};

// A note's certificate turn, taken for a run and given back with it,
// however the run ends.
class N908Turn {
public:
    N908Turn(std::shared_ptr<N908DischargeViewModel> vm, N908NoteKey key) : _vm(std::move(vm)), _key(std::move(key)) {}
    N908Turn(const N908Turn &) = delete;
    N908Turn &operator=(const N908Turn &) = delete;
    ~N908Turn() { release(); }

    // False, and the run given back, when the session ended while the turn
    // was awaited.
    QCoro::Task<bool> take(SessionScope scope)
    {
        _held = co_await _vm->takeCertificateTurn(_key, scope);
        if (!_held)
            n908GiveBack(*_vm, _key, scope);
        co_return _held;
    }
    bool held() const { return _held; }
    void release()
    {
        if (std::exchange(_held, false))
            _vm->endCertificateTurn(_key);
    }

private:
    std::shared_ptr<N908DischargeViewModel> _vm;
    N908NoteKey _key;
    bool _held = false;
};

// Prints note (taken by the caller, so it is the note the user meant) and,
// unless run is a reprint, stores it as code's certificate under turn, which
// the caller took; see printCertificate. atEnd: what the run says if its
// session ends on the way (none for a reprint).
QCoro::Task<> n908Certify(std::shared_ptr<N908DischargeViewModel> vm, Discharge note, QString code, QPointer<QWidget> page,
                          N908Run run, SessionScope scope, N908Turn *turn, N908AtEnd *atEnd)
{
    using namespace n908;
    const bool reprint = run == N908Run::Reprint;
    const N908NoteKey key{scope.key(), code};
    if (atEnd)
        atEnd->text = kStoppedText.arg(code);
    sayOf(scope, code, page, kPreparingText, 1000);
    const QString hosp = note.exitirio ? note.exitirio->exitirioHosp.value_or(QString()) : QString();
    const QString nps = note.hosp ? note.hosp->npsCode.value_or(QString()) : QString();
    // A reprint stores nothing, so it has nothing to finish once the page is
    // gone or its session has ended.
    const auto abandoned = [&page, &scope, reprint] { return reprint && (!scope.isCurrent() || !n908PageShown(page)); };
    // A failed room lookup leaves the texts empty; the run goes on.
    const Result<N908RoomTexts> room = co_await vm->fetchRoom(hosp, scope);
    if (abandoned())
        co_return;
    // Arguments of an awaited call are named: g++ 12 mishandles temporaries
    // made inside a co_await expression (here it corrupted the heap).
    Discharge copy = n908PrintCopy(std::move(note), room.isOk() ? room.value() : N908RoomTexts());
    const Result<QByteArray> rendered = co_await vm->render(std::move(copy), scope);
    if (abandoned())
        co_return;
    const QByteArray pdf = rendered.isOk() ? rendered.value() : QByteArray();
    N908StoreOutcome outcome;
    if (pdf.isEmpty())
        outcome.failure = kPrepareFailedText;
    else if (!reprint) {
        N908Certificate certificate{nps, pdf};
        N908StoreOutcome stored = co_await n908StoreCertificate(vm, key, hosp, std::move(certificate), scope, atEnd->text);
        outcome = std::move(stored);
    }
    if (!reprint) {
        vm->endCertificateStore(key, n908StoreEnd(outcome), outcome.earlier);
        turn->release();
        atEnd->text.clear();
    }
    // The session ended on the way: its end said where the run stood, and
    // nothing prints.
    if (!scope.isCurrent())
        co_return;
    // A failed store is said also after the page has gone: nothing else
    // would tell the user that the active note has no certificate. After a
    // save the user did not ask for the certificate: they are told what to do.
    if (!outcome.failure.isEmpty()) {
        QString message = outcome.failure;
        if (run == N908Run::AfterSave && !outcome.mayBeStored && !outcome.held)
            message = kNotStoredAfterSaveText;
        // A store of unknown outcome names its note already.
        if (outcome.mayBeStored)
            SnackbarService::showFor(scope, message, n908MessageDuration(message));
        else if (!reprint || n908PageShown(page))
            sayOf(scope, code, page, message, n908MessageDuration(message));
        co_return;
    }
    if (!outcome.notice.isEmpty())
        sayOf(scope, code, page, outcome.notice, n908MessageDuration(outcome.notice));
    if (!n908PageShown(page))
        co_return;
    const QString jobName = QStringLiteral("Εξιτήριο - ") + nps;
    const PrintOutcome printed = co_await PdfPrint::print(pdf, jobName);
    if (printed.kind == PrintOutcome::Kind::Failed && n908PageShown(page))
        sayOf(scope, code, page, printed.error);
}

bool n908Active(const Discharge &note) { return note.exitirio && n908::canPrint(note.exitirio->exitirioStatus.value_or(QString())); }

} // namespace

namespace n908 {

QString landsAtText(qint64 landsInMs)
{
    return Clock::minuteBy(Clock::now().addMSecs(landsInMs));
}

void sayOf(const SessionScope &scope, const QString &code, const QPointer<QWidget> &page, const QString &message,
           std::optional<int> durationMs)
{
    SnackbarService::showFor(scope, n908PageOnTop(page) ? message : kOfNoteText.arg(code, message), durationMs);
}

QCoro::Task<> printCertificate(std::shared_ptr<N908Entry> entry, QPointer<QWidget> page, bool reprint)
{
    const SessionScope scope;
    auto vm = entry->viewModel();
    const QString code = entry->code();
    // The note is taken now, as the user left it on the page: the
    // certificate is this note's whatever the page holds by the time the
    // store runs.
    Discharge note = entry->discharge().copy();
    if (reprint) {
        co_await n908Certify(std::move(vm), std::move(note), code, std::move(page), N908Run::Reprint, scope, nullptr, nullptr);
        co_return;
    }
    const N908NoteKey key{scope.key(), code};
    N908AtEnd atEnd(scope);
    N908Turn turn(vm, key);
    const bool mine = co_await turn.take(scope);
    if (!mine)
        co_return;
    co_await n908Certify(vm, std::move(note), code, std::move(page), N908Run::Store, scope, &turn, &atEnd);
}

QCoro::Task<> storeCertificate(std::shared_ptr<N908Entry> entry, QPointer<QWidget> page)
{
    const SessionScope scope;
    const auto vm = entry->viewModel();
    const QString code = entry->code();
    const N908NoteKey key{scope.key(), code};
    N908AtEnd atEnd(scope);
    // The note is read under the turn, after whatever an earlier run stored.
    N908Turn turn(vm, key);
    const bool mine = co_await turn.take(scope);
    if (!mine)
        co_return;
    atEnd.text = kStoppedText.arg(code);
    // Built on the note as stored: edits not yet saved are no part of it.
    const Result<Discharge> stored = co_await vm->fetchStored(code, scope);
    if (stored.isError()) {
        if (!scope.isCurrent())
            n908GiveBack(*vm, key, scope);
        else
            sayOf(scope, code, page, kStoredNoteUnreadText, 1000);
        co_return;
    }
    Discharge note = stored.value();
    if (!n908Active(note)) {
        sayOf(scope, code, page, kStoredNoteNotActiveText);
        co_return;
    }
    co_await n908Certify(vm, std::move(note), code, std::move(page), N908Run::Store, scope, &turn, &atEnd);
}

QCoro::Task<> finishSave(std::shared_ptr<N908Entry> entry, bool savedActive, QPointer<QWidget> page, SessionScope scope)
{
    const auto vm = entry->viewModel();
    const QString code = entry->code();
    const N908NoteKey key{scope.key(), code};
    N908AtEnd atEnd(scope);
    N908Turn turn(vm, key);
    // Taken before the reload: the page follows the reload, and whether the
    // note has a certificate is this run's to say until it ends.
    bool mine = true;
    if (savedActive)
        mine = co_await turn.take(scope);
    if (!mine)
        co_return;
    if (savedActive)
        atEnd.text = kStoppedText.arg(code);
    // Read into the entry the save was made from: its page shows the note as
    // stored; once that page is left, nobody looks at it.
    Result<Discharge> reloaded = co_await entry->reloadSaved(scope);
    // Only the note as stored is printed: its exit date and time are filled
    // in by the backend as it turns active. A read that fails is tried again.
    for (int tries = 1; savedActive && reloaded.isError() && scope.isCurrent() && tries < kReadBackTries; ++tries) {
        const auto pause = std::chrono::milliseconds(kReadBackPauseMs);
        co_await QCoro::sleepFor(pause);
        Result<Discharge> again = co_await entry->reloadSaved(scope);
        reloaded = std::move(again);
    }
    if (reloaded.isError()) {
        if (!savedActive)
            co_return;
        if (!scope.isCurrent()) {
            n908GiveBack(*vm, key, scope);
            co_return;
        }
        vm->endCertificateStore(key, N908StoreEnd::NotStored, std::nullopt);
        sayOf(scope, code, page, kNotStoredAfterSaveText, n908MessageDuration(kNotStoredAfterSaveText));
        co_return;
    }
    Discharge note = reloaded.value();
    if (!n908Active(note))
        co_return;
    if (!turn.held()) {
        const bool taken = co_await turn.take(scope);
        if (!taken)
            co_return;
    }
    co_await n908Certify(vm, std::move(note), code, std::move(page), N908Run::AfterSave, scope, &turn, &atEnd);
}

} // namespace n908
