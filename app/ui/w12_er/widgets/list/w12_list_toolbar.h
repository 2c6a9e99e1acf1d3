#pragma once

#include <QWidget>

#include <memory>

class QPushButton;
class W12ERViewModel;

namespace w12::list {

// The register's toolbar: "Νέο ER" opens an empty editor and reloads the list
// once it closes; "Ανανέωση" reloads.
class Toolbar : public QWidget {
    Q_OBJECT
public:
    explicit Toolbar(std::shared_ptr<W12ERViewModel> viewModel, QWidget *parent = nullptr);

    QPushButton *newButton() const { return _new; }
    QPushButton *refreshButton() const { return _refresh; }

private:
    std::shared_ptr<W12ERViewModel> _vm;
    QPushButton *_new;
    QPushButton *_refresh;
};

} // namespace w12::list
