#pragma once

#include "ui/core/ui/windows/editor/ov_editor_toolbar.h"

namespace w11::detail {

// The pricing editor's toolbar, always usable: save and reload.
class Toolbar : public OVEditorToolbar {
public:
    explicit Toolbar(QWidget *parent = nullptr) : OVEditorToolbar(parent) { addSaveAndReload(); }
};

} // namespace w11::detail
