#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class CommandBase;
class OVFlowLayout;
class OVWriteGuard;
class QPushButton;

// The toolbar of a register's editor: flat command buttons with icons on a row
// that wraps onto further lines on a narrow page instead of widening it. A
// register adds its own buttons in order; the common ones come with their
// signals. The save button is a guarded write button (OVWriteGuard): a
// double-click is one saveRequested, and none comes while a busy command runs.
// The reload button never drops an edit unasked: it is disabled while a busy
// command runs (a save in flight would otherwise have the old record read in
// beside it, and a failed save lose what was typed), and over edits not yet
// stored it asks first.
class OVEditorToolbar : public QWidget {
    Q_OBJECT
public:
    explicit OVEditorToolbar(QWidget *parent = nullptr, int spacing = 4);

    // A button at the end of the row.
    QPushButton *addButton(const char *icon, const char *text);
    // The save button (saveRequested, through its write guard) and the reload
    // button (reloadRequested, once the user has agreed to drop the edits
    // setUnsavedEdits tells of), under the texts a register gives them.
    QPushButton *addSave(const char *text = "Αποθήκευση");
    QPushButton *addReload(const char *text = "Επαναφόρτωση");
    // "Αποθήκευση" and "Επαναφόρτωση".
    void addSaveAndReload();
    // "Διαγραφή" (deleteRequested) and "Επαναφορά" (restoreRequested), of which
    // follow() shows one in the same place; both guarded as the save button is.
    void addDeleteAndRestore(const char *deleteIcon = "delete");

    // The question a reload over unsaved edits asks.
    static inline const QString kReloadTitle = QStringLiteral("Επαναφόρτωση");
    static inline const QString kReloadQuestion = QStringLiteral(
        "Οι αλλαγές που δεν έχουν αποθηκευτεί θα χαθούν: η εγγραφή θα διαβαστεί ξανά όπως είναι αποθηκευμένη. "
        "Να γίνει επαναφόρτωση;");
    static inline const QString kReloadYes = QStringLiteral("Επαναφόρτωση");
    static inline const QString kReloadNo = QStringLiteral("Άκυρο");
    // A reload of page's record that never drops an edit unasked: nothing
    // while canReload says no (a load or a write runs); over edits not yet
    // stored (edited) the question above first, and reload only on "yes" if
    // it still can then, since a save may have started while it stood.
    static void askToReload(QWidget *page, const std::function<bool()> &canReload, const std::function<bool()> &edited,
                            const std::function<void()> &reload);

    QPushButton *saveButton() const { return _save; }
    OVWriteGuard *saveGuard() const { return _saveGuard; }
    QPushButton *reloadButton() const { return _reload; }
    QPushButton *deleteButton() const { return _delete; }
    QPushButton *restoreButton() const { return _restore; }
    const QList<QPushButton *> &buttons() const { return _buttons; }
    OVFlowLayout *flow() const { return _flow; }

    // What the buttons follow in an editor whose record can be deleted.
    struct RecordState {
        bool existing = false;
        bool deleted = false;
        bool busy = false;
        // Non-empty while the editor refuses saving: the save button's tool tip.
        QString saveLock;
    };
    // "Διαγραφή" for a stored record that is not deleted, "Επαναφορά" for a
    // deleted one; every button disabled while a command runs, and the save
    // button also while saving is refused.
    void follow(const RecordState &state);

    // The page's commands: while any runs (the record still loading, a write
    // not yet answered) the save button is disabled and the presses of the
    // guarded buttons dropped.
    void setBusyCommands(const QList<CommandBase *> &commands);
    // Why saving is refused now (the save button's tool tip), or nothing.
    void setSaveRefusal(const std::optional<QString> &why);
    // Whether the page holds edits not yet stored, which a reload would drop.
    void setUnsavedEdits(std::function<bool()> edited) { _edited = std::move(edited); }
    const std::optional<QString> &saveRefusal() const { return _saveRefusal; }
    // A command of the page runs: the save button waits for it.
    bool isBusy() const { return _followedBusy || commandRunning(); }

Q_SIGNALS:
    // The save button's state or its refusal may have changed.
    void saveStateChanged();
    void saveRequested();
    void reloadRequested();
    void deleteRequested();
    void restoreRequested();

private:
    bool commandRunning() const;
    void showSaveState();
    void reloadPressed();

    OVFlowLayout *_flow;
    QList<QPushButton *> _buttons;
    QPushButton *_save = nullptr;
    OVWriteGuard *_saveGuard = nullptr;
    QList<QPointer<CommandBase>> _busyCommands;
    bool _followedBusy = false;
    std::optional<QString> _saveRefusal;
    QPushButton *_reload = nullptr;
    std::function<bool()> _edited;
    QPushButton *_delete = nullptr;
    QPushButton *_restore = nullptr;
};

// The record state of a view model that tells it in the editors' usual words
// (isExistingRecord, isDeleted, isBusy, and saveLockText: why saving is
// refused, "" when it is not).
template <typename VM>
OVEditorToolbar::RecordState ovRecordStateOf(const VM &vm)
{
    return {vm.isExistingRecord(), vm.isDeleted(), vm.isBusy(), vm.saveLockText()};
}
