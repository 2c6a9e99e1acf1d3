#include "ui/w500_patients/widgets/list/toolbar.h"

#include "ui/core/ui/ov_write_guard.h"
#include "ui/w500_patients/view_model/w500_patients_view_model.h"
#include "ui/w500_patients/widgets/w500_patient_detail.h"

#include <QPushButton>

namespace w500::list {

namespace {

QCoro::Task<> syncThenReload(std::shared_ptr<W500PatientsViewModel> vm)
{
    // A sync already on its way reloads the list once it has answered; a
    // reload now would show the list from before it.
    if (vm->accountSync->running())
        co_return;
    const SessionScope session;
    co_await vm->accountSync->execute();
    // Whatever the outcome, the list shows what the backend holds now; after
    // a switch of environment or account it is the next session's to read.
    if (session.isCurrent())
        vm->refreshList();
}

} // namespace

Toolbar::Toolbar(std::shared_ptr<W500PatientsViewModel> viewModel, QWidget *parent) : OVListToolbar(parent)
{
    _create = addButton("add", "Δημιουργία ασθενή",
                        [this, vm = viewModel] { openPatientCardAndReload(this, vm, std::nullopt); });
    _update = addButton("refresh", "Update", [vm = viewModel] { vm->refreshList(); });
    _sync = addWriteButton("sync", "Στοιχεία απο ΝΠΣ", [vm = viewModel] { syncThenReload(vm); });
    OVWriteGuard::of(_sync)->setBusyCommands({viewModel->accountSync});
}

} // namespace w500::list
