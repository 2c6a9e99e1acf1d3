#pragma once

#include "ui/core/ui/windows/list/ov_records_grid.h"

#include <functional>
#include <memory>

class W300HospViewModel;

namespace w300::list {

// The register's grid: read-only rows in the server's order; a double click
// opens the hospitalization (not a row whose "hosp" is empty), and the row
// opened last is current again after the next load. Any other load leaves no
// current row.
class HospGrid : public OVRecordsGrid {
    Q_OBJECT
public:
    // How a row's id is opened, by the page that can open an editor.
    using Opener = std::function<void(QWidget *context, const QString &hospId)>;

    HospGrid(std::shared_ptr<W300HospViewModel> viewModel, QList<ListField> columns, Opener opener,
             QWidget *parent = nullptr);
};

} // namespace w300::list
