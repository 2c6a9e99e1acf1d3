#pragma once

#include "ui/core/ui/windows/editor/ov_editor_toolbar.h"

// The toolbar of an older-generation record card: "New form" (an empty
// record), "Save" and "Update" (read it again: reloadRequested).
class OVDetailToolbar : public OVEditorToolbar {
    Q_OBJECT
public:
    explicit OVDetailToolbar(QWidget *parent = nullptr);

    QPushButton *newFormButton() const { return _newForm; }
    QPushButton *updateButton() const { return reloadButton(); }

Q_SIGNALS:
    void newFormRequested();

private:
    QPushButton *_newForm;
};
