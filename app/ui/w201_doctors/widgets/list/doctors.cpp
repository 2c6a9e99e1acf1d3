#include "ui/w201_doctors/widgets/list/doctors.h"

#include "ui/w201_doctors/view_model/w201_doctors_view_model.h"
#include "ui/w201_doctors/widgets/w201_doctor_detail.h"

namespace w201::list {

Doctors::Doctors(std::shared_ptr<W201DoctorsViewModel> viewModel, QList<ListField> columns, QWidget *parent)
    : OVRecordsGrid(viewModel.get(), std::move(columns), ovRowsOf(viewModel), parent), _vm(std::move(viewModel))
{
    connect(this, &OVRecordsGrid::loaded, this, &Doctors::reselect);
    connect(this, &OVRecordsGrid::openRequested, this, &Doctors::openRow);
}

void Doctors::reselect()
{
    if (!_vm->selectedDoctor)
        return;
    selectRow(QStringLiteral("Doctor"), QString::number(*_vm->selectedDoctor));
    _vm->selectedDoctor.reset();
}

bool Doctors::openRow(int row)
{
    bool ok = false;
    const qint64 id = model()->cellText(row, QStringLiteral("Doctor")).trimmed().toLongLong(&ok);
    if (!ok)
        return false;
    _vm->selectedDoctor = id;
    openDoctorCardAndReload(this, _vm, id);
    return true;
}

} // namespace w201::list

#include "moc_doctors.cpp"
