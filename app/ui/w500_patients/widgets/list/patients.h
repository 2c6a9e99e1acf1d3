#pragma once

#include "models/list_field.h"
#include "ui/core/ui/windows/list/ov_records_grid.h"

#include <memory>

class W500PatientsViewModel;

namespace w500::list {

// The register's grid: a double click opens the patient's card, and the row
// of the card opened last is selected again when the list comes back.
class Patients : public OVRecordsGrid {
    Q_OBJECT
public:
    Patients(std::shared_ptr<W500PatientsViewModel> viewModel, QList<ListField> columns, QWidget *parent = nullptr);

    // Opens the card of a row, as a double click does. False when the row's
    // "Patient" is not a whole number.
    bool openRow(int row);

private:
    void reselect();

    std::shared_ptr<W500PatientsViewModel> _vm;
};

} // namespace w500::list
