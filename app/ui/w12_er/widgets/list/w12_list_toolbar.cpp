#include "ui/w12_er/widgets/list/w12_list_toolbar.h"

#include "ui/core/ui/windows/list/ov_toolbar_button.h"
#include "ui/w12_er/view_model/w12_er_view_model.h"
#include "ui/w12_er/widgets/w12_er_detail.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace w12::list {

Toolbar::Toolbar(std::shared_ptr<W12ERViewModel> viewModel, QWidget *parent) : QWidget(parent), _vm(std::move(viewModel))
{
    QHBoxLayout *row = ovToolbarRow(this);
    _new = ovAddToolbarButton(row, "add", "Νέο ER");
    _refresh = ovAddToolbarButton(row, "refresh", "Ανανέωση");
    row->addStretch(1);
    connect(_new, &QPushButton::clicked, this, [this] {
        const std::shared_ptr<W12ERViewModel> vm = _vm;
        openW12ERDetail(this, vm->repository(), QString(), [vm] { vm->refreshList(); });
    });
    connect(_refresh, &QPushButton::clicked, this, [this] { _vm->refreshList(); });
}

} // namespace w12::list

#include "moc_w12_list_toolbar.cpp"
