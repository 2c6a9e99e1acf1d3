/*
 * Builds the register's grid over the view model's rows, and has the reopen callback open a card
 * by its "Doctor" number.
 */
#include "ui/w201_doctors/widgets/list/doctors.h"

#include "ui/w201_doctors/view_model/w201_doctors_view_model.h"
#include "ui/w201_doctors/widgets/w201_doctor_detail.h"

namespace w201::list {

Doctors::Doctors(std::shared_ptr<W201DoctorsViewModel> viewModel, QList<ListField> columns, QWidget *parent)
    : OVRecordsGrid(viewModel.get(), std::move(columns), ovRowsOf(viewModel), parent)
{
    nameStates(QStringLiteral("doctors"));
    // The callback holds a weak pointer, so it does not itself keep the view model alive.
    std::weak_ptr<W201DoctorsViewModel> weak = viewModel;
    setReopen(ovReopenByNumber(viewModel, "Doctor", &W201DoctorsViewModel::selectedDoctor, [this, weak](qint64 id) {
        if (const std::shared_ptr<W201DoctorsViewModel> vm = weak.lock())
            openDoctorCardAndReload(this, vm, id);
    }));
}

} // namespace w201::list

#include "moc_doctors.cpp"
