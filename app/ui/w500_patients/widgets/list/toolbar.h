#pragma once

#include <QWidget>

#include <memory>

class QPushButton;
class W500PatientsViewModel;

namespace w500::list {

// The register's toolbar: a new patient's card, a reload, and the
// synchronisation of patient data from the national hospital system.
class Toolbar : public QWidget {
    Q_OBJECT
public:
    explicit Toolbar(std::shared_ptr<W500PatientsViewModel> viewModel, QWidget *parent = nullptr);

    QPushButton *createButton() const { return _create; }
    QPushButton *updateButton() const { return _update; }
    QPushButton *syncButton() const { return _sync; }

private:
    std::shared_ptr<W500PatientsViewModel> _vm;
    QPushButton *_create;
    QPushButton *_update;
    QPushButton *_sync;
};

} // namespace w500::list
