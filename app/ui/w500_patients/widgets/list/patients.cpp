#include "ui/w500_patients/widgets/list/patients.h"

#include "ui/w500_patients/view_model/w500_patients_view_model.h"
#include "ui/w500_patients/widgets/w500_patient_detail.h"

namespace w500::list {

Patients::Patients(std::shared_ptr<W500PatientsViewModel> viewModel, QList<ListField> columns, QWidget *parent)
    : OVRecordsGrid(viewModel.get(), std::move(columns), ovRowsOf(viewModel), parent), _vm(std::move(viewModel))
{
    connect(this, &OVRecordsGrid::loaded, this, &Patients::reselect);
    connect(this, &OVRecordsGrid::openRequested, this, &Patients::openRow);
}

void Patients::reselect()
{
    if (!_vm->reselectPatientId)
        return;
    selectRow(QStringLiteral("Patient"), QString::number(*_vm->reselectPatientId));
    _vm->reselectPatientId.reset();
}

bool Patients::openRow(int row)
{
    bool ok = false;
    const qint64 id = model()->cellText(row, QStringLiteral("Patient")).trimmed().toLongLong(&ok);
    if (!ok)
        return false;
    _vm->reselectPatientId = id;
    openPatientCardAndReload(this, _vm, id);
    return true;
}

} // namespace w500::list

#include "moc_patients.cpp"
