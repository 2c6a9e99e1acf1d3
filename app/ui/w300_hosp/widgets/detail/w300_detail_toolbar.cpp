#include "ui/w300_hosp/widgets/detail/w300_detail_toolbar.h"

#include "registry.h"
#include "ui/core/ui/windows/list/ov_toolbar_button.h"
#include "ui/w300_hosp/view_model/w300_hosp_detail_view_model.h"
#include "ui/xreostika/view_model/xreostika_view_model.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace w300::detail {

Toolbar::Toolbar(std::shared_ptr<W300HospDetailViewModel> viewModel, QWidget *parent)
    : QWidget(parent), _vm(std::move(viewModel))
{
    QHBoxLayout *row = ovToolbarRow(this);
    _save = ovAddToolbarButton(row, "save", "Αποθήκευση");
    _reload = ovAddToolbarButton(row, "refresh", "Επαναφόρτωση");
    _debitNote = ovAddToolbarButton(row, "post_add", "Δημιουργία νέου χρεωστικού");
    row->addStretch(1);
    connect(_save, &QPushButton::clicked, this, &Toolbar::saveRequested);
    connect(_reload, &QPushButton::clicked, this, [this] { _vm->loadHosp->execute(); });
    connect(_debitNote, &QPushButton::clicked, this, [this] { startDebitNote(); });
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
