#pragma once

#include "ui/core/ui/windows/list/ov_records_grid.h"

#include <memory>

class W12ERViewModel;

namespace w12::list {

// The register's grid: a double click opens the visit in its editor (not a
// row whose "er" is empty), and the row of the visit opened last is selected
// again when the list comes back.
class ERGrid : public OVRecordsGrid {
    Q_OBJECT
public:
    ERGrid(std::shared_ptr<W12ERViewModel> viewModel, QList<ListField> columns, QWidget *parent = nullptr);
};

} // namespace w12::list
