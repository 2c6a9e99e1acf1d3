#pragma once

#include "ui/core/ui/windows/editor/ov_editor_toolbar.h"

namespace w12::detail {

// The editor's toolbar, always enabled: "Αποθήκευση" and "Επαναφόρτωση".
class Toolbar : public OVEditorToolbar {
public:
    explicit Toolbar(QWidget *parent = nullptr) : OVEditorToolbar(parent) { addSaveAndReload(); }
};

} // namespace w12::detail
