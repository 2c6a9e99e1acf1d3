#pragma once

#include "models/list_field.h"
#include "ui/core/ui/windows/list/ov_records_grid.h"

#include <memory>

class W201DoctorsViewModel;

namespace w201::list {

// The register's grid: a double click opens the doctor's card (not a row
// whose "Doctor" is not a whole number), and the row of the card opened last
// is selected again when the list comes back.
class Doctors : public OVRecordsGrid {
    Q_OBJECT
public:
    Doctors(std::shared_ptr<W201DoctorsViewModel> viewModel, QList<ListField> columns, QWidget *parent = nullptr);
};

} // namespace w201::list
