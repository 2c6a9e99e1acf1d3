#include "ui/w11_pricing/widgets/list/toolbar.h"

#include "ui/core/ui/windows/list/ov_toolbar_button.h"
#include "ui/w11_pricing/view_model/w11_pricing_view_model.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace w11::list {

Toolbar::Toolbar(std::shared_ptr<W11PricingViewModel> viewModel, QWidget *parent)
    : QWidget(parent), _vm(std::move(viewModel))
{
    QHBoxLayout *row = ovToolbarRow(this);
    _refresh = ovAddToolbarButton(row, "refresh", "Ανανέωση");
    row->addStretch(1);
    connect(_refresh, &QPushButton::clicked, this, [this] { _vm->refreshList(); });
}

} // namespace w11::list
