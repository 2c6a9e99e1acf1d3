/*
 * Adds two buttons: one opens a card without an id, for a new doctor, the other reloads the
 * register. Both callbacks share ownership of the view model.
 */
#include "ui/w201_doctors/widgets/list/toolbar.h"

#include "ui/w201_doctors/view_model/w201_doctors_view_model.h"
#include "ui/w201_doctors/widgets/w201_doctor_detail.h"

namespace w201::list {

Toolbar::Toolbar(std::shared_ptr<W201DoctorsViewModel> viewModel, QWidget *parent) : OVListToolbar(parent)
{
    _create = addButton("add", "Δημιουργία ιατρού",
                        [this, vm = viewModel] { openDoctorCardAndReload(this, vm, std::nullopt); });
    _update = addButton("refresh", "Update", [vm = viewModel] { vm->refreshList(); });
}

} // namespace w201::list
