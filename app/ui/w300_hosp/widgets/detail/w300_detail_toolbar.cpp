/*
 * Gives the hospitalization editor its save, reload and debit-note buttons. Reload runs the view
 * model's load command directly, while save is left to the page, which listens for the toolbar's
 * signal.
 */
#include "ui/w300_hosp/widgets/detail/w300_detail_toolbar.h"

#include "registry.h"
#include "ui/w300_hosp/view_model/w300_hosp_detail_view_model.h"
#include "ui/core/ui/ov_write_guard.h"
#include "ui/xreostika/view_model/xreostika_view_model.h"
#include "ui/xreostika/widgets/xreostika_guard.h"

#include <QPushButton>

namespace w300::detail {

Toolbar::Toolbar(std::shared_ptr<W300HospDetailViewModel> viewModel, QWidget *parent)
    : OVEditorToolbar(parent), _vm(std::move(viewModel))
{
    addSaveAndReload();
    _debitNote = addButton("post_add", "Δημιουργία νέου χρεωστικού");
    connect(this, &OVEditorToolbar::reloadRequested, this, [this] { _vm->loadHosp->execute(); });
    // The click goes through the write guard instead of a plain connection, and the guard it
    // returns is then tied to the debit-note flow's running state.
    xreostikaGuardWhileRunning(ovGuardWrite(_debitNote, this, [this] { startDebitNote(); }));
}

bool Toolbar::startDebitNote()
{
    const std::optional<QString> code = _vm->loadedNpsCode();
    if (!code || code->isEmpty())
        return false;
    // The flow reports through the UI host and outlives this page.
    registry().get<XreostikaViewModel>()->createNewXreostiko(*code);
    return true;
}

} // namespace w300::detail

#include "moc_w300_detail_toolbar.cpp"
