/*
 * Builds an editor's button row and keeps its buttons in step with the record and the running
 * commands. Presses of save, delete and restore pass through a write guard before they become the
 * toolbar's signals, while reload goes through askToReload(). follow(), setBusyCommands() and
 * setSaveRefusal() store what they are told and end in showSaveState(), which works out the save
 * and reload buttons from that shared state.
 */
#include "ui/core/ui/windows/editor/ov_editor_toolbar.h"

#include "ui/core/ui/ov_confirm_dialog.h"
#include "ui/core/ui/ov_write_guard.h"
#include "ui/core/ui/windows/list/ov_flow_layout.h"
#include "ui/core/ui/windows/list/ov_toolbar_button.h"
#include "utils/command.h"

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
    _saveGuard = new OVWriteGuard(_save);
    connect(_saveGuard, &OVWriteGuard::pressed, this, &OVEditorToolbar::saveRequested);
    return _save;
}

QPushButton *OVEditorToolbar::addReload(const char *text)
{
    _reload = addButton("refresh", text);
    connect(_reload, &QPushButton::clicked, this, &OVEditorToolbar::reloadPressed);
    showSaveState();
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
    // The two share a place: a double-click's second click, landing on the one
    // that has just taken the other's place, is no press of its own.
    connect(new OVWriteGuard(_delete), &OVWriteGuard::pressed, this, &OVEditorToolbar::deleteRequested);
    connect(new OVWriteGuard(_restore), &OVWriteGuard::pressed, this, &OVEditorToolbar::restoreRequested);
}

void OVEditorToolbar::follow(const RecordState &state)
{
    if (_delete)
        _delete->setVisible(state.existing && !state.deleted);
    if (_restore)
        _restore->setVisible(state.existing && state.deleted);
    // The save button is left to showSaveState(), which also weighs the refusal. Reload is set
    // here from state.busy alone, so showSaveState() must run afterwards: with busy false but a
    // command running, it disables reload again.
    for (QPushButton *b : std::as_const(_buttons))
        if (b != _save)
            b->setEnabled(!state.busy);
    _followedBusy = state.busy;
    // Replaces whatever setSaveRefusal() gave before; an empty saveLock clears it.
    _saveRefusal = state.saveLock.isEmpty() ? std::nullopt : std::optional<QString>(state.saveLock);
    showSaveState();
}

void OVEditorToolbar::setBusyCommands(const QList<CommandBase *> &commands)
{
    // Drops the old connections first, so a command in both lists is not connected twice and one
    // left out no longer moves the buttons.
    for (const QPointer<CommandBase> &c : std::as_const(_busyCommands))
        if (c)
            disconnect(c, nullptr, this, nullptr);
    _busyCommands.clear();
    for (CommandBase *c : commands) {
        _busyCommands << c;
        connect(c, &CommandBase::changed, this, &OVEditorToolbar::showSaveState);
    }
    // Reaches the guards of buttons added so far; a guarded button added later has no busy
    // commands until the next call.
    for (QPushButton *b : std::as_const(_buttons))
        if (OVWriteGuard *guard = OVWriteGuard::of(b))
            guard->setBusyCommands(commands);
    showSaveState();
}

void OVEditorToolbar::setSaveRefusal(const std::optional<QString> &why)
{
    _saveRefusal = why;
    showSaveState();
}

bool OVEditorToolbar::commandRunning() const
{
    for (const QPointer<CommandBase> &c : _busyCommands)
        if (c && c->running())
            return true;
    return false;
}

void OVEditorToolbar::askToReload(QWidget *page, const std::function<bool()> &canReload, const std::function<bool()> &edited,
                                  const std::function<void()> &reload)
{
    if (!canReload())
        return;
    // Without an edited function there is nothing to ask about, and the reload runs at once.
    if (!edited || !edited()) {
        reload();
        return;
    }
    // The answer may come after the page is gone. The callbacks are copied for it, and self is
    // tested before they run, since they may use the page, as those of reloadPressed() do.
    const QPointer<QWidget> self(page);
    const OVConfirmDialog::Options options{kReloadYes, kReloadNo};
    OVConfirmDialog::show(page, kReloadTitle, kReloadQuestion, [self, canReload, reload](bool yes) {
        // A save that started while the question stood is not read over.
        if (yes && self && canReload())
            reload();
    }, options);
}

void OVEditorToolbar::reloadPressed()
{
    askToReload(this, [this] { return !isBusy(); }, _edited, [this] { Q_EMIT reloadRequested(); });
}

void OVEditorToolbar::showSaveState()
{
    // A load or a write running: a reload now would read the record in
    // beside it.
    if (_reload)
        _reload->setEnabled(!isBusy());
    // Without a save button saveStateChanged() is not emitted either.
    if (!_save)
        return;
    // _followedBusy and the commands are separate sources of busy: either one disables the button,
    // and so does a refusal, whose text becomes the tool tip.
    _save->setEnabled(!_followedBusy && !_saveRefusal && !commandRunning());
    _save->setToolTip(_saveRefusal.value_or(QString()));
    Q_EMIT saveStateChanged();
}

#include "moc_ov_editor_toolbar.cpp"
