#include "ui/w300_hosp/widgets/list/w300_list_toolbar.h"

#include "registry.h"
#include "ui/core/ui/windows/list/ov_toolbar_button.h"
#include "ui/w300_hosp/view_model/w300_hosp_view_model.h"
#include "ui/w300_hosp/widgets/list/w300_hosp_grid.h"
#include "ui/xreostika/view_model/xreostika_view_model.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace w300::list {

Toolbar::Toolbar(std::shared_ptr<W300HospViewModel> viewModel, HospGrid *grid, QWidget *parent)
    : QWidget(parent), _vm(std::move(viewModel)), _grid(grid)
{
    QHBoxLayout *row = ovToolbarRow(this);
    _refresh = ovAddToolbarButton(row, "refresh", "Ανανέωση");
    _debitNote = ovAddToolbarButton(row, "post_add", "Δημιουργία νέου χρεωστικού");
    row->addStretch(1);
    connect(_refresh, &QPushButton::clicked, this, [this] { _vm->refreshList(); });
    connect(_debitNote, &QPushButton::clicked, this, [this] { startDebitNote(); });
}

bool Toolbar::startDebitNote()
{
    if (!_grid)
        return false;
    const std::optional<QString> code = _grid->currentCell(QStringLiteral("hospNpsCode"));
    if (!code || code->isEmpty())
        return false;
    // The flow reports through the UI host and outlives this page.
    registry().get<XreostikaViewModel>()->createNewXreostiko(*code);
    return true;
}

} // namespace w300::list

#include "moc_w300_list_toolbar.cpp"
