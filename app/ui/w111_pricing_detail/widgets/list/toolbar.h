#pragma once

#include <QWidget>

#include <functional>
#include <memory>

class QPushButton;
class W111PricingDetailListViewModel;

namespace w111::list {

// The register's toolbar: "Ανανέωση" reloads the same filter, order and page;
// "Νέα εγγραφή" opens an empty line.
class Toolbar : public QWidget {
    Q_OBJECT
public:
    Toolbar(std::shared_ptr<W111PricingDetailListViewModel> viewModel, std::function<void()> onNew,
            QWidget *parent = nullptr);

    QPushButton *refreshButton() const { return _refresh; }
    QPushButton *newButton() const { return _new; }

private:
    std::shared_ptr<W111PricingDetailListViewModel> _vm;
    QPushButton *_refresh;
    QPushButton *_new;
};

} // namespace w111::list
