#include "ui/w500_patients/widgets/list/toolbar.h"

#include "ui/core/ui/windows/list/ov_toolbar_button.h"
#include "ui/w500_patients/view_model/w500_patients_view_model.h"
#include "ui/w500_patients/widgets/w500_patient_detail.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace w500::list {

namespace {

QCoro::Task<> syncThenReload(std::shared_ptr<W500PatientsViewModel> vm)
{
    co_await vm->accountSync->execute();
    // Whatever the outcome, the list shows what the backend holds now.
    vm->refreshList();
}

} // namespace

Toolbar::Toolbar(std::shared_ptr<W500PatientsViewModel> viewModel, QWidget *parent)
    : QWidget(parent), _vm(std::move(viewModel))
{
    QHBoxLayout *row = ovToolbarRow(this);
    _create = ovAddToolbarButton(row, "add", "Δημιουργία ασθενή");
    _update = ovAddToolbarButton(row, "refresh", "Update");
    _sync = ovAddToolbarButton(row, "sync", "Στοιχεία απο ΝΠΣ");
    row->addStretch(1);

    connect(_create, &QPushButton::clicked, this, [this] { openPatientCardAndReload(this, _vm, std::nullopt); });
    connect(_update, &QPushButton::clicked, this, [this] { _vm->refreshList(); });
    connect(_sync, &QPushButton::clicked, this, [this] { syncThenReload(_vm); });
}

} // namespace w500::list
