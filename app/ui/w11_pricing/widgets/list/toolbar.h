#pragma once

#include <QWidget>

#include <memory>

class QPushButton;
class W11PricingViewModel;

namespace w11::list {

// The register's toolbar: "Ανανέωση" reloads the same filter and page.
class Toolbar : public QWidget {
public:
    explicit Toolbar(std::shared_ptr<W11PricingViewModel> viewModel, QWidget *parent = nullptr);

    QPushButton *refreshButton() const { return _refresh; }

private:
    std::shared_ptr<W11PricingViewModel> _vm;
    QPushButton *_refresh;
};

} // namespace w11::list
