#pragma once

#include <QWidget>

class QPushButton;

// The toolbar of an older-generation record card: "New form" (an empty
// record), "Save" and "Update" (read it again).
class OVDetailToolbar : public QWidget {
    Q_OBJECT
public:
    explicit OVDetailToolbar(QWidget *parent = nullptr);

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
