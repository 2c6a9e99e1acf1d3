#pragma once

#include "ui/core/ui/windows/list/ov_list_toolbar.h"

#include <memory>

class W11PricingViewModel;

namespace w11::list {

// The register's toolbar: "Ανανέωση" reloads the same filter and page.
class Toolbar : public OVListToolbar {
public:
    explicit Toolbar(std::shared_ptr<W11PricingViewModel> viewModel, QWidget *parent = nullptr);

    QPushButton *refreshButton() const { return _refresh; }

private:
    QPushButton *_refresh;
};

} // namespace w11::list
