/*
 * Builds the line editor's four buttons and sets their visibility, enabled state and tooltip from
 * the editor's view model.
 */
#include "ui/w111_pricing_detail/widgets/detail/toolbar.h"

#include "ui/core/ui/windows/list/ov_flow_layout.h"
#include "ui/core/ui/windows/list/ov_toolbar_button.h"
#include "ui/w111_pricing_detail/view_model/w111_pricing_detail_detail_view_model.h"

#include <QPushButton>

namespace w111::detail {

Toolbar::Toolbar(QWidget *parent) : QWidget(parent)
{
    OVFlowLayout *row = ovToolbarFlow(this, 8);
    _save = ovAddToolbarButton(row, "save", "Αποθήκευση");
    _reload = ovAddToolbarButton(row, "refresh", "Επαναφόρτωση");
    _delete = ovAddToolbarButton(row, "delete", "Διαγραφή");
    _restore = ovAddToolbarButton(row, "restore", "Επαναφορά");
}

void Toolbar::follow(const W111PricingDetailDetailViewModel &vm)
{
    // A stored line shows either delete or restore, depending on its deleted state; a new line
    // shows neither.
    const bool existing = vm.isExistingRecord();
    _delete->setVisible(existing && !vm.isDeleted());
    _restore->setVisible(existing && vm.isDeleted());
    const bool busy = vm.isBusy();
    for (QPushButton *b : {_save, _reload, _delete, _restore})
        b->setEnabled(!busy);
    // Must follow the loop above, which enables the save button whenever the view model is not
    // busy.
    if (vm.isSaveLocked()) {
        _save->setEnabled(false);
        _save->setToolTip(W111PricingDetailDetailViewModel::kNoIdText);
    } else {
        _save->setToolTip(QString());
    }
}

} // namespace w111::detail
