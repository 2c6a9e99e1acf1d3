#pragma once

#include "ui/core/ui/windows/list/ov_records_grid.h"

#include <functional>
#include <memory>

class W300HospViewModel;

namespace w300::list {

// The register's grid: read-only rows in the server's order; a double click
// opens the hospitalization, and the row opened last is current again after
// the next load. Any other load leaves no current row.
class HospGrid : public OVRecordsGrid {
    Q_OBJECT
public:
    // How a row's id is opened; set by the page that can open an editor.
    using Opener = std::function<void(QWidget *context, const QString &hospId)>;

    HospGrid(std::shared_ptr<W300HospViewModel> viewModel, QList<ListField> columns, QWidget *parent = nullptr);

    void setOpener(Opener opener) { _opener = std::move(opener); }
    // Opens a row, as a double click does. False when its "hosp" is empty.
    bool openRow(int row);
    // The current row's value of a key, untrimmed; nothing without a current row.
    std::optional<QString> currentCell(const QString &key) const;

private:
    void reselect();

    std::shared_ptr<W300HospViewModel> _vm;
    Opener _opener;
};

} // namespace w300::list
