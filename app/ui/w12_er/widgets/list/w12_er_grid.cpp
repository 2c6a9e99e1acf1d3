#include "ui/w12_er/widgets/list/w12_er_grid.h"

#include "ui/w12_er/view_model/w12_er_view_model.h"
#include "ui/w12_er/widgets/w12_er_detail.h"

namespace w12::list {

ERGrid::ERGrid(std::shared_ptr<W12ERViewModel> viewModel, QList<ListField> columns, QWidget *parent)
    : OVRecordsGrid(viewModel.get(), std::move(columns), ovRowsOf(viewModel), parent), _vm(std::move(viewModel))
{
    connect(this, &OVRecordsGrid::loaded, this, &ERGrid::reselect);
    connect(this, &OVRecordsGrid::openRequested, this, &ERGrid::openRow);
}

void ERGrid::reselect()
{
    if (!_vm->lastOpenedER || _vm->lastOpenedER->isEmpty())
        return;
    selectRow(QStringLiteral("er"), *_vm->lastOpenedER);
    _vm->lastOpenedER.reset();
}

bool ERGrid::openRow(int row)
{
    const QString id = model()->cellText(row, QStringLiteral("er")).trimmed();
    if (id.isEmpty())
        return false;
    const std::shared_ptr<W12ERViewModel> vm = _vm;
    vm->lastOpenedER = id;
    openW12ERDetail(this, vm->repository(), id, [vm] { vm->refreshList(); });
    return true;
}

} // namespace w12::list

#include "moc_w12_er_grid.cpp"
