#pragma once

#include <QWidget>

#include <memory>

class QPushButton;
class W201DoctorsViewModel;

namespace w201::list {

// The register's toolbar: a new doctor's card and a reload.
class Toolbar : public QWidget {
    Q_OBJECT
public:
    explicit Toolbar(std::shared_ptr<W201DoctorsViewModel> viewModel, QWidget *parent = nullptr);

    QPushButton *createButton() const { return _create; }
    QPushButton *updateButton() const { return _update; }

private:
    std::shared_ptr<W201DoctorsViewModel> _vm;
    QPushButton *_create;
    QPushButton *_update;
};

} // namespace w201::list
