#include "ui/n908_discharge/widgets/n908_print_sequence.h"

#include "ui/core/ui/navigator.h"
#include "ui/core/widgets/ov_error.h"
#include "ui/n908_discharge/view_model/n908_discharge_view_model.h"
#include "ui/n908_discharge/view_model/n908_statuses.h"
#include "utils/pdf_print.h"
#include "utils/snackbar_service.h"

namespace {

bool n908PageShown(const QPointer<QWidget> &page) { return page && Navigator::isMounted(page); }

// The sequence's messages show for a second; one that asks the user to check
// the record before saving again stays long enough to be read.
std::optional<int> n908MessageDuration(const QString &message)
{
    return message == OVError::kOutcomeUnknownText ? std::nullopt : std::optional<int>(1000);
}

// The copy that goes to the print template: the note as printing found it,
// with the NPS attending doctor as attending doctor and the room just read.
Discharge n908PrintCopy(Discharge copy, const N908DischargeViewModel &vm)
{
    if (copy.hosp) {
        Staff attending = copy.hosp->attendingDoctor.value_or(Staff());
        attending.name = copy.hosp->attendingDoctorInNps ? copy.hosp->attendingDoctorInNps->name : std::nullopt;
        copy.hosp->attendingDoctor = attending;
        Room room = copy.hosp->room.value_or(Room());
        room.name = vm.roomText();
        copy.hosp->room = room;
    }
    copy.floorDescription = vm.floorText();
    return copy;
}

// Stores the certificate of hospitalization hosp: the old one (if any) is
// retired only once the new one is safely stored. Each step is judged by its
// own command's result, not by the shared last error another page may set
// meanwhile. Returns the message to show, empty when stored.
QCoro::Task<QString> n908StoreCertificate(std::shared_ptr<N908DischargeViewModel> vm, QString hosp, N908Certificate certificate)
{
    std::optional<GetMedImageResponseData> earlier;
    // An unfiltered lookup would find another patient's certificate.
    if (!hosp.isEmpty()) {
        co_await vm->loadMedImage->execute(hosp);
        const auto &found = vm->loadMedImage->result();
        if (!found || found->isError())
            co_return n908::kLookupFailedText;
        earlier = vm->storedImage();
    }
    co_await vm->storeMedImage->execute(std::move(certificate));
    const auto &stored = vm->storeMedImage->result();
    if (!stored)
        co_return n908::kStoreFailedText;
    // An upload without a reply may be stored: "try again" would store a second copy.
    if (stored->isError())
        co_return OVError::writeFailureText(stored->error(), n908::kStoreFailedText);
    if (earlier)
        co_await vm->deleteMedImage->execute(*earlier);
    co_return QString();
}

// Prints note (taken by the caller, so it is the note the user meant);
// see printCertificate.
QCoro::Task<> n908PrintNote(std::shared_ptr<N908DischargeViewModel> vm, Discharge note, QPointer<QWidget> page, bool reprint)
{
    using namespace n908;
    SnackbarService::show(kPreparingText, 1000);
    const QString hosp = note.exitirio ? note.exitirio->exitirioHosp.value_or(QString()) : QString();
    const QString nps = note.hosp ? note.hosp->npsCode.value_or(QString()) : QString();
    // A reprint stores nothing, so it has nothing to finish once the page is gone.
    const auto abandoned = [&page, reprint] { return reprint && !n908PageShown(page); };
    co_await vm->loadRoom->execute(hosp);
    if (abandoned())
        co_return;
    // Arguments of an awaited call are named: g++ 12 mishandles temporaries
    // made inside a co_await expression (here it corrupted the heap).
    Discharge copy = n908PrintCopy(std::move(note), *vm);
    co_await vm->printDischarge->execute(std::move(copy));
    if (abandoned())
        co_return;
    const auto &rendered = vm->printDischarge->result();
    const QByteArray pdf = rendered && rendered->isOk() ? vm->pdfBytes() : QByteArray();
    QString message;
    if (pdf.isEmpty())
        message = kPrepareFailedText;
    else if (!reprint) {
        N908Certificate certificate{nps, pdf};
        QString failure = co_await n908StoreCertificate(vm, hosp, std::move(certificate));
        message = std::move(failure);
    }
    // A failed store is said also after the page has gone: nothing else
    // would tell the user that the active note has no certificate.
    if (!message.isEmpty()) {
        if (!reprint || n908PageShown(page))
            SnackbarService::show(message, n908MessageDuration(message));
        co_return;
    }
    if (!n908PageShown(page))
        co_return;
    const QString jobName = QStringLiteral("Εξιτήριο - ") + nps;
    const PrintOutcome outcome = co_await PdfPrint::print(pdf, jobName);
    if (outcome.kind == PrintOutcome::Kind::Failed && n908PageShown(page))
        SnackbarService::show(outcome.error);
}

} // namespace

namespace n908 {

QCoro::Task<> printCertificate(std::shared_ptr<N908DischargeViewModel> vm, QPointer<QWidget> page, bool reprint)
{
    // The note is taken now: the user may leave and open another one before
    // the store runs, and the certificate must still be this note's.
    Discharge note = vm->discharge().copy();
    co_await n908PrintNote(std::move(vm), std::move(note), std::move(page), reprint);
}

QCoro::Task<> finishSave(std::shared_ptr<N908DischargeViewModel> vm, QString code, QPointer<QWidget> page)
{
    const Result<Discharge> reloaded = co_await vm->reloadSaved(code);
    if (reloaded.isError())
        co_return;
    Discharge note = reloaded.value();
    if (!note.exitirio || !canPrint(note.exitirio->exitirioStatus.value_or(QString())))
        co_return;
    co_await n908PrintNote(std::move(vm), std::move(note), std::move(page), false);
}

} // namespace n908
