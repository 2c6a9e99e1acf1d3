#include "ui/core/ui/windows/editor/ov_editor_toolbar.h"

#include "ui/core/ui/windows/list/ov_flow_layout.h"
#include "ui/core/ui/windows/list/ov_toolbar_button.h"

#include <QPushButton>

OVEditorToolbar::OVEditorToolbar(QWidget *parent, int spacing) : QWidget(parent), _flow(ovToolbarFlow(this, spacing)) {}

QPushButton *OVEditorToolbar::addButton(const char *icon, const char *text)
{
    QPushButton *b = ovAddToolbarButton(_flow, icon, text);
    _buttons << b;
    return b;
}

QPushButton *OVEditorToolbar::addSave(const char *text)
{
    _save = addButton("save", text);
    connect(_save, &QPushButton::clicked, this, &OVEditorToolbar::saveRequested);
    return _save;
}

QPushButton *OVEditorToolbar::addReload(const char *text)
{
    _reload = addButton("refresh", text);
    connect(_reload, &QPushButton::clicked, this, &OVEditorToolbar::reloadRequested);
    return _reload;
}

void OVEditorToolbar::addSaveAndReload()
{
    addSave();
    addReload();
}

void OVEditorToolbar::addDeleteAndRestore(const char *deleteIcon)
{
    _delete = addButton(deleteIcon, "Διαγραφή");
    _restore = addButton("restore", "Επαναφορά");
    connect(_delete, &QPushButton::clicked, this, &OVEditorToolbar::deleteRequested);
    connect(_restore, &QPushButton::clicked, this, &OVEditorToolbar::restoreRequested);
}

void OVEditorToolbar::follow(const RecordState &state)
{
    if (_delete)
        _delete->setVisible(state.existing && !state.deleted);
    if (_restore)
        _restore->setVisible(state.existing && state.deleted);
    for (QPushButton *b : std::as_const(_buttons))
        b->setEnabled(!state.busy);
    if (!_save)
        return;
    if (!state.saveLock.isEmpty())
        _save->setEnabled(false);
    _save->setToolTip(state.saveLock);
}

#include "moc_ov_editor_toolbar.cpp"
