#include "ui/w300_hosp/widgets/list/w300_hosp_grid.h"

#include "ui/w300_hosp/view_model/w300_hosp_view_model.h"

#include <QTableView>

namespace w300::list {

HospGrid::HospGrid(std::shared_ptr<W300HospViewModel> viewModel, QList<ListField> columns, QWidget *parent)
    : OVRecordsGrid(viewModel.get(), std::move(columns), ovRowsOf(viewModel), parent), _vm(std::move(viewModel))
{
    connect(this, &OVRecordsGrid::loaded, this, &HospGrid::reselect);
    connect(this, &OVRecordsGrid::openRequested, this, &HospGrid::openRow);
}

void HospGrid::reselect()
{
    // A fresh load never keeps the previous current row.
    view()->setCurrentIndex(QModelIndex());
    if (_vm->reselectHosp && !_vm->reselectHosp->isEmpty())
        selectRow(QStringLiteral("hosp"), *_vm->reselectHosp);
    _vm->reselectHosp.reset();
}

bool HospGrid::openRow(int row)
{
    const QString id = model()->cellText(row, QStringLiteral("hosp"));
    if (id.isEmpty() || !_opener)
        return false;
    _vm->reselectHosp = id;
    _opener(this, id);
    return true;
}

std::optional<QString> HospGrid::currentCell(const QString &key) const
{
    const QModelIndex current = view()->currentIndex();
    if (!current.isValid() || current.row() >= model()->rowCount())
        return std::nullopt;
    return model()->cellText(current.row(), key);
}

} // namespace w300::list

#include "moc_w300_hosp_grid.cpp"
