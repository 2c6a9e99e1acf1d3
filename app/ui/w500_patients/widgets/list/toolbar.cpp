#include "ui/w500_patients/widgets/list/toolbar.h"

#include "ui/w500_patients/view_model/w500_patients_view_model.h"
#include "ui/w500_patients/widgets/w500_patient_detail.h"

namespace w500::list {

namespace {

QCoro::Task<> syncThenReload(std::shared_ptr<W500PatientsViewModel> vm)
{
    co_await vm->accountSync->execute();
    // Whatever the outcome, the list shows what the backend holds now.
    vm->refreshList();
}

} // namespace

Toolbar::Toolbar(std::shared_ptr<W500PatientsViewModel> viewModel, QWidget *parent) : OVListToolbar(parent)
{
    _create = addButton("add", "Δημιουργία ασθενή",
                        [this, vm = viewModel] { openPatientCardAndReload(this, vm, std::nullopt); });
    _update = addButton("refresh", "Update", [vm = viewModel] { vm->refreshList(); });
    _sync = addButton("sync", "Στοιχεία απο ΝΠΣ", [vm = viewModel] { syncThenReload(vm); });
}

} // namespace w500::list
