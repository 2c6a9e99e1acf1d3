#pragma once

#include "ui/core/ui/windows/list/ov_list_toolbar.h"

#include <memory>

class W201DoctorsViewModel;

namespace w201::list {

// The register's toolbar: a new doctor's card and a reload.
class Toolbar : public OVListToolbar {
public:
    explicit Toolbar(std::shared_ptr<W201DoctorsViewModel> viewModel, QWidget *parent = nullptr);

    QPushButton *createButton() const { return _create; }
    QPushButton *updateButton() const { return _update; }

private:
    QPushButton *_create;
    QPushButton *_update;
};

} // namespace w201::list
