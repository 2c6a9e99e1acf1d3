#pragma once

#include "ui/core/ui/windows/list/ov_list_toolbar.h"

#include <memory>

class W12ERViewModel;

namespace w12::list {

// The register's toolbar: "Νέο ER" opens an empty editor and reloads the list
// once it closes; "Ανανέωση" reloads.
class Toolbar : public OVListToolbar {
    Q_OBJECT
public:
    explicit Toolbar(std::shared_ptr<W12ERViewModel> viewModel, QWidget *parent = nullptr);

    QPushButton *newButton() const { return _new; }
    QPushButton *refreshButton() const { return _refresh; }

private:
    QPushButton *_new;
    QPushButton *_refresh;
};

} // namespace w12::list
