/*
 * Connects the shared records grid to the register's rows, and to the opener that shows a
 * double-clicked hospitalization.
 */
#include "ui/w300_hosp/widgets/list/w300_hosp_grid.h"

#include "ui/w300_hosp/view_model/w300_hosp_view_model.h"

namespace w300::list {

HospGrid::HospGrid(std::shared_ptr<W300HospViewModel> viewModel, QList<ListField> columns, Opener opener,
                   QWidget *parent)
    : OVRecordsGrid(viewModel.get(), std::move(columns), ovRowsOf(viewModel), parent)
{
    nameStates(QStringLiteral("w300"));
    // The id is read from the row's "hosp" text and remembered in reselectHosp. The grid passes
    // itself to the opener as the context widget.
    Reopen reopen = ovReopenByText(viewModel, "hosp", &W300HospViewModel::reselectHosp,
                                   [this, opener = std::move(opener)](const QString &id) { opener(this, id); });
    reopen.clearCurrent = true;
    setReopen(std::move(reopen));
}

} // namespace w300::list

#include "moc_w300_hosp_grid.cpp"
