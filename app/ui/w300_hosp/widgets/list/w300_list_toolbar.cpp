/*
 * Offers a reload of the register and a debit note for the grid's current row. The reload goes
 * through the view model, while the note's code is read from the grid at the moment of the click.
 */
#include "ui/w300_hosp/widgets/list/w300_list_toolbar.h"

#include "registry.h"
#include "ui/w300_hosp/view_model/w300_hosp_view_model.h"
#include "ui/w300_hosp/widgets/list/w300_hosp_grid.h"
#include "ui/core/ui/ov_write_guard.h"
#include "ui/xreostika/view_model/xreostika_view_model.h"
#include "ui/xreostika/widgets/xreostika_guard.h"

#include <QPushButton>

namespace w300::list {

Toolbar::Toolbar(std::shared_ptr<W300HospViewModel> viewModel, HospGrid *grid, QWidget *parent)
    : OVListToolbar(parent), _grid(grid)
{
    // The lambda takes over the shared pointer, so the toolbar keeps no view model member of its
    // own.
    _refresh = addButton("refresh", "Ανανέωση", [vm = std::move(viewModel)] { vm->refreshList(); });
    _debitNote = addWriteButton("post_add", "Δημιουργία νέου χρεωστικού", [this] { startDebitNote(); });
    xreostikaGuardWhileRunning(OVWriteGuard::of(_debitNote));
}

bool Toolbar::startDebitNote()
{
    if (!_grid)
        return false;
    // The two tests differ: no value means there is no cell to read, while an empty one is a row
    // without a code, since normalised rows hold "" for missing keys.
    const std::optional<QString> code = _grid->currentCell(QStringLiteral("hospNpsCode"));
    if (!code || code->isEmpty())
        return false;
    // The flow reports through the UI host and outlives this page.
    registry().get<XreostikaViewModel>()->createNewXreostiko(*code);
    return true;
}

} // namespace w300::list

#include "moc_w300_list_toolbar.cpp"
