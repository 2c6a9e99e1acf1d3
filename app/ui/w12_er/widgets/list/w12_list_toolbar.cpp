/*
 * Builds the two buttons of the W12 list. Each callback shares ownership of the view model, and
 * the empty id is what makes the editor start a new visit.
 */
#include "ui/w12_er/widgets/list/w12_list_toolbar.h"

#include "ui/w12_er/view_model/w12_er_view_model.h"
#include "ui/w12_er/widgets/w12_er_detail.h"

namespace w12::list {

Toolbar::Toolbar(std::shared_ptr<W12ERViewModel> viewModel, QWidget *parent) : OVListToolbar(parent)
{
    _new = addButton("add", "Νέο ER", [this, vm = viewModel] {
        openW12ERDetail(this, vm->repository(), QString(), [vm] { vm->refreshList(); });
    });
    _refresh = addButton("refresh", "Ανανέωση", [vm = viewModel] { vm->refreshList(); });
}

} // namespace w12::list

#include "moc_w12_list_toolbar.cpp"
