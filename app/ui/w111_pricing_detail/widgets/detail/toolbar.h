#pragma once

#include "ui/core/ui/windows/editor/ov_editor_toolbar.h"

namespace w111::detail {

// The line editor's toolbar, its buttons 8 pixels apart: "Αποθήκευση",
// "Επαναφόρτωση", and "Διαγραφή" or "Επαναφορά" for a stored line (follow()).
class Toolbar : public OVEditorToolbar {
public:
    explicit Toolbar(QWidget *parent = nullptr) : OVEditorToolbar(parent, 8)
    {
        addSaveAndReload();
        addDeleteAndRestore();
    }
};

} // namespace w111::detail
