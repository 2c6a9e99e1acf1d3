/*
 * Connects the W12 records grid to its view model and opens the visit editor over the same
 * repository, reloading the list once that editor closes.
 */
#include "ui/w12_er/widgets/list/w12_er_grid.h"

#include "ui/w12_er/view_model/w12_er_view_model.h"
#include "ui/w12_er/widgets/w12_er_detail.h"

namespace w12::list {

ERGrid::ERGrid(std::shared_ptr<W12ERViewModel> viewModel, QList<ListField> columns, QWidget *parent)
    : OVRecordsGrid(viewModel.get(), std::move(columns), ovRowsOf(viewModel), parent)
{
    nameStates(QStringLiteral("w12"));
    // The callback keeps only a weak pointer and does nothing once the view model has gone; the
    // closing callback inside it holds a strong one.
    std::weak_ptr<W12ERViewModel> weak = viewModel;
    setReopen(ovReopenByText(viewModel, "er", &W12ERViewModel::lastOpenedER, [this, weak](const QString &id) {
        if (const std::shared_ptr<W12ERViewModel> vm = weak.lock())
            openW12ERDetail(this, vm->repository(), id, [vm] { vm->refreshList(); });
    }, true));
}

} // namespace w12::list

#include "moc_w12_er_grid.cpp"
