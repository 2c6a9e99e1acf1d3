#pragma once

#include "ui/core/ui/windows/list/ov_list_toolbar.h"

#include <memory>

class W500PatientsViewModel;

namespace w500::list {

// The register's toolbar: a new patient's card, a reload, and the
// synchronisation of patient data from the national hospital system.
class Toolbar : public OVListToolbar {
public:
    explicit Toolbar(std::shared_ptr<W500PatientsViewModel> viewModel, QWidget *parent = nullptr);

    QPushButton *createButton() const { return _create; }
    QPushButton *updateButton() const { return _update; }
    QPushButton *syncButton() const { return _sync; }

private:
    QPushButton *_create;
    QPushButton *_update;
    QPushButton *_sync;
};

} // namespace w500::list
