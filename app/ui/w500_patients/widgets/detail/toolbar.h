#pragma once

#include <QWidget>

class QPushButton;

namespace w500::detail {

// The card's toolbar: an empty new-patient form, save, and reload.
class Toolbar : public QWidget {
    Q_OBJECT
public:
    explicit Toolbar(QWidget *parent = nullptr);

    QPushButton *newFormButton() const { return _newForm; }
    QPushButton *saveButton() const { return _save; }
    QPushButton *updateButton() const { return _update; }

Q_SIGNALS:
    void newFormRequested();
    void saveRequested();
    void updateRequested();

private:
    QPushButton *_newForm;
    QPushButton *_save;
    QPushButton *_update;
};

} // namespace w500::detail
