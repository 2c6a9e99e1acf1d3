/*
 * Sets up the register's grid over the shared view model and tells it how a row reopens its
 * patient's card.
 */
#include "ui/w500_patients/widgets/list/patients.h"

#include "ui/w500_patients/view_model/w500_patients_view_model.h"
#include "ui/w500_patients/widgets/w500_patient_detail.h"

namespace w500::list {

Patients::Patients(std::shared_ptr<W500PatientsViewModel> viewModel, QList<ListField> columns, QWidget *parent)
    : OVRecordsGrid(viewModel.get(), std::move(columns), ovRowsOf(viewModel), parent)
{
    // Captured weakly, so this callback does not prolong the view model's life; once it is gone,
    // nothing opens.
    std::weak_ptr<W500PatientsViewModel> weak = viewModel;
    setReopen(ovReopenByNumber(viewModel, "Patient", &W500PatientsViewModel::reselectPatientId, [this, weak](qint64 id) {
        if (const std::shared_ptr<W500PatientsViewModel> vm = weak.lock())
            openPatientCardAndReload(this, vm, id);
    }));
}

} // namespace w500::list

#include "moc_patients.cpp"
