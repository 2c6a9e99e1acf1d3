#include "ui/n908_discharge/widgets/n908_print_sequence.h"

#include "ui/core/ui/navigator.h"
#include "ui/core/widgets/ov_error.h"
#include "ui/n908_discharge/view_model/n908_discharge_view_model.h"
#include "ui/n908_discharge/view_model/n908_statuses.h"
#include "utils/pdf_print.h"
#include "utils/snackbar_service.h"

namespace {

bool n908PageShown(const QPointer<QWidget> &page) { return page && Navigator::isMounted(page); }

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
};

// Stores the certificate of hospitalization hosp: the earlier ones are
// retired only once the new one is safely stored, every one found, so a
// second certificate left by a failed retirement goes with the next store.
// Each call is this run's own.
QCoro::Task<N908StoreOutcome> n908StoreCertificate(std::shared_ptr<N908DischargeViewModel> vm, QString hosp,
                                                   N908Certificate certificate)
{
    QList<GetMedImageResponseData> earlier;
    // An unfiltered lookup would find another patient's certificate.
    if (!hosp.isEmpty()) {
        const Result<QList<GetMedImageResponseData>> found = co_await vm->findCertificates(hosp);
        if (found.isError())
            co_return N908StoreOutcome{n908::kLookupFailedText, {}};
        earlier = found.value();
    }
    const Result<QString> stored = co_await vm->uploadCertificate(std::move(certificate));
    // An upload without a reply may be stored: "try again" would store a second copy.
    if (stored.isError())
        co_return N908StoreOutcome{OVError::writeFailureText(stored.error(), n908::kStoreFailedText), {}};
    N908StoreOutcome outcome;
    for (const GetMedImageResponseData &old : earlier) {
        const Result<Unit> retired = co_await vm->retireCertificate(old);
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

// Ends a run's turn with the run, however it ends.
class N908Turn {
public:
    N908Turn(std::shared_ptr<N908DischargeViewModel> vm, QString code) : _vm(std::move(vm)), _code(std::move(code)) {}
    N908Turn(const N908Turn &) = delete;
    N908Turn &operator=(const N908Turn &) = delete;
    ~N908Turn() { _vm->endCertificateTurn(_code); }

private:
    std::shared_ptr<N908DischargeViewModel> _vm;
    QString _code;
};

// Prints note (taken by the caller, so it is the note the user meant) and,
// unless run is a reprint, stores it as code's certificate; see
// printCertificate.
QCoro::Task<> n908PrintNote(std::shared_ptr<N908DischargeViewModel> vm, Discharge note, QString code, QPointer<QWidget> page,
                            N908Run run)
{
    using namespace n908;
    const bool reprint = run == N908Run::Reprint;
    std::optional<N908Turn> turn;
    if (!reprint) {
        co_await vm->takeCertificateTurn(code);
        turn.emplace(vm, code);
    }
    SnackbarService::show(kPreparingText, 1000);
    const QString hosp = note.exitirio ? note.exitirio->exitirioHosp.value_or(QString()) : QString();
    const QString nps = note.hosp ? note.hosp->npsCode.value_or(QString()) : QString();
    // A reprint stores nothing, so it has nothing to finish once the page is gone.
    const auto abandoned = [&page, reprint] { return reprint && !n908PageShown(page); };
    // A failed room lookup leaves the texts empty; the run goes on.
    const Result<N908RoomTexts> room = co_await vm->fetchRoom(hosp);
    if (abandoned())
        co_return;
    // Arguments of an awaited call are named: g++ 12 mishandles temporaries
    // made inside a co_await expression (here it corrupted the heap).
    Discharge copy = n908PrintCopy(std::move(note), room.isOk() ? room.value() : N908RoomTexts());
    const Result<QByteArray> rendered = co_await vm->render(std::move(copy));
    if (abandoned())
        co_return;
    const QByteArray pdf = rendered.isOk() ? rendered.value() : QByteArray();
    N908StoreOutcome outcome;
    if (pdf.isEmpty())
        outcome.failure = kPrepareFailedText;
    else if (!reprint) {
        N908Certificate certificate{nps, pdf};
        N908StoreOutcome stored = co_await n908StoreCertificate(vm, hosp, std::move(certificate));
        outcome = std::move(stored);
    }
    if (!reprint) {
        // A write of unknown outcome may have stored it: not said to be missing.
        vm->setCertificateMissing(code, !outcome.failure.isEmpty() && outcome.failure != OVError::kOutcomeUnknownText);
        turn.reset();
    }
    // A failed store is said also after the page has gone: nothing else
    // would tell the user that the active note has no certificate. After a
    // save the user did not ask for the certificate: they are told what to do.
    if (!outcome.failure.isEmpty()) {
        QString message = outcome.failure;
        if (run == N908Run::AfterSave && message != OVError::kOutcomeUnknownText)
            message = kNotStoredAfterSaveText;
        if (!reprint || n908PageShown(page))
            SnackbarService::show(message, n908MessageDuration(message));
        co_return;
    }
    if (!outcome.notice.isEmpty())
        SnackbarService::show(outcome.notice, n908MessageDuration(outcome.notice));
    if (!n908PageShown(page))
        co_return;
    const QString jobName = QStringLiteral("Εξιτήριο - ") + nps;
    const PrintOutcome printed = co_await PdfPrint::print(pdf, jobName);
    if (printed.kind == PrintOutcome::Kind::Failed && n908PageShown(page))
        SnackbarService::show(printed.error);
}

bool n908Active(const Discharge &note) { return note.exitirio && n908::canPrint(note.exitirio->exitirioStatus.value_or(QString())); }

} // namespace

namespace n908 {

QCoro::Task<> printCertificate(std::shared_ptr<N908DischargeViewModel> vm, QPointer<QWidget> page, bool reprint)
{
    // The note is taken now: the user may leave and open another one before
    // the store runs, and the certificate must still be this note's.
    Discharge note = vm->discharge().copy();
    const QString code = note.hosp ? note.hosp->npsCode.value_or(QString()) : QString();
    co_await n908PrintNote(std::move(vm), std::move(note), code, std::move(page), reprint ? N908Run::Reprint : N908Run::Store);
}

QCoro::Task<> storeCertificate(std::shared_ptr<N908DischargeViewModel> vm, QString code, QPointer<QWidget> page)
{
    // Built on the note as stored: edits not yet saved are no part of it.
    const Result<Discharge> stored = co_await vm->fetchStored(code);
    if (stored.isError()) {
        SnackbarService::show(kStoredNoteUnreadText, 1000);
        co_return;
    }
    Discharge note = stored.value();
    if (!n908Active(note)) {
        SnackbarService::show(kStoredNoteNotActiveText);
        co_return;
    }
    co_await n908PrintNote(std::move(vm), std::move(note), code, std::move(page), N908Run::Store);
}

QCoro::Task<> finishSave(std::shared_ptr<N908DischargeViewModel> vm, QString code, std::optional<Discharge> saved,
                         QPointer<QWidget> page)
{
    const Result<Discharge> reloaded = co_await vm->reloadSaved(code);
    Discharge note;
    if (reloaded.isOk()) {
        note = reloaded.value();
    } else if (saved && saved->exitirio && saved->exitirio->exitirioStatus == kActive) {
        // Stored, only not read back: the note as the save sent it, with its
        // status as the backend reads it.
        note = saved->copy();
        note.exitirio->exitirioStatus = statusNamed(kActive).code;
    }
    if (!n908Active(note))
        co_return;
    co_await n908PrintNote(std::move(vm), std::move(note), code, std::move(page), N908Run::AfterSave);
}

} // namespace n908
