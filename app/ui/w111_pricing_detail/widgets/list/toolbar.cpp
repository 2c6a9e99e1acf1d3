/*
 * Builds the register's refresh and new buttons and connects them to the view model and to the
 * caller's callback.
 */
#include "ui/w111_pricing_detail/widgets/list/toolbar.h"

#include "ui/core/ui/windows/list/ov_toolbar_button.h"
#include "ui/w111_pricing_detail/view_model/w111_pricing_detail_list_view_model.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace w111::list {

Toolbar::Toolbar(std::shared_ptr<W111PricingDetailListViewModel> viewModel, std::function<void()> onNew, QWidget *parent)
    : QWidget(parent), _vm(std::move(viewModel))
{
    QHBoxLayout *row = ovToolbarRow(this);
    _refresh = ovAddToolbarButton(row, "refresh", "Ανανέωση");
    _new = ovAddToolbarButton(row, "add_box", "Νέα εγγραφή");
    row->addStretch(1);
    connect(_refresh, &QPushButton::clicked, this, [this] { _vm->refreshList(); });
    // The callback is moved into the connection, which outlives this constructor. It may be empty,
    // and calling an empty std::function would throw.
    connect(_new, &QPushButton::clicked, this, [onNew = std::move(onNew)] {
        if (onNew)
            onNew();
    });
}

} // namespace w111::list
