#include "ui/n908_discharge/widgets/n908_print_sequence.h"

#include "ui/core/ui/navigator.h"
#include "ui/n908_discharge/view_model/n908_discharge_view_model.h"
#include "utils/pdf_print.h"
#include "utils/snackbar_service.h"

namespace {

bool n908PageShown(const QPointer<QWidget> &page) { return page && Navigator::isMounted(page); }

// The copy that goes to the print template.
Discharge n908PrintCopy(const N908DischargeViewModel &vm)
{
    Discharge copy = vm.discharge().copy();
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

// Stores the rendered certificate: the old one (if any) is retired only once
// the new one is safely stored. Returns the message to show, empty when stored.
QCoro::Task<QString> n908StoreCertificate(std::shared_ptr<N908DischargeViewModel> vm, QPointer<QWidget> page)
{
    const QString hosp = vm->discharge().exitirio ? vm->discharge().exitirio->exitirioHosp.value_or(QString()) : QString();
    // An unfiltered lookup would find another patient's certificate.
    const bool lookUp = !hosp.isEmpty();
    if (lookUp) {
        co_await vm->loadMedImage->execute();
        if (!n908PageShown(page))
            co_return QString();
        if (vm->lastError())
            co_return n908::kLookupFailedText;
    }
    const bool replaces = lookUp && vm->storedImage().has_value();
    const QByteArray pdf = vm->pdfBytes();
    co_await vm->storeMedImage->execute(pdf);
    if (!n908PageShown(page))
        co_return QString();
    const auto &stored = vm->storeMedImage->result();
    if (vm->lastError() || !stored || stored->isError())
        co_return n908::kStoreFailedText;
    if (replaces)
        co_await vm->deleteMedImage->execute();
    co_return QString();
}

} // namespace

namespace n908 {

QCoro::Task<> printCertificate(std::shared_ptr<N908DischargeViewModel> vm, QPointer<QWidget> page, bool reprint)
{
    SnackbarService::show(kPreparingText, 1000);
    const QString hosp = vm->discharge().exitirio ? vm->discharge().exitirio->exitirioHosp.value_or(QString()) : QString();
    co_await vm->loadRoom->execute(hosp);
    if (!n908PageShown(page))
        co_return;
    const Discharge copy = n908PrintCopy(*vm);
    co_await vm->printDischarge->execute(copy);
    if (!n908PageShown(page))
        co_return;
    QString message;
    if (vm->pdfBytes().isEmpty()) {
        message = kPrepareFailedText;
    } else if (!reprint) {
        QString stored = co_await n908StoreCertificate(vm, page);
        message = std::move(stored);
    }
    if (!n908PageShown(page))
        co_return;
    if (!message.isEmpty()) {
        SnackbarService::show(message, 1000);
        co_return;
    }
    const QString nps = vm->discharge().hosp ? vm->discharge().hosp->npsCode.value_or(QString()) : QString();
    const QByteArray pdf = vm->pdfBytes();
    const PrintOutcome outcome = co_await PdfPrint::print(pdf, QStringLiteral("Εξιτήριο - ") + nps);
    if (outcome.kind == PrintOutcome::Kind::Failed && n908PageShown(page))
        SnackbarService::show(outcome.error);
}

} // namespace n908
