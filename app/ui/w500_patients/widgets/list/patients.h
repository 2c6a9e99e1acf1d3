#pragma once

#include "models/list_field.h"
#include "ui/core/ui/windows/list/ov_records_grid.h"

#include <memory>

class W500PatientsViewModel;

namespace w500::list {

// The register's grid: a double click opens the patient's card (not a row
// whose "Patient" is not a whole number), and the row of the card opened last
// is selected again when the list comes back.
class Patients : public OVRecordsGrid {
    Q_OBJECT
public:
    Patients(std::shared_ptr<W500PatientsViewModel> viewModel, QList<ListField> columns, QWidget *parent = nullptr);
};

} // namespace w500::list
