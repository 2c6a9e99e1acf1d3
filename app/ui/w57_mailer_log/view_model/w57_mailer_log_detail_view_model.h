#pragma once

#include "models/enums/enum.h"
#include "ui/core/view_model/ov_choice_items.h"
#include "ui/core/view_model/ov_insert_lock.h"
#include "utils/command.h"
#include "utils/json.h"

#include <QHash>
#include <QSet>
#include <QObject>
#include <QStringList>

#include <memory>
#include <optional>

class MailerRepository;
struct W57Envelope;

// One mail-log entry (W57) while its page is open: loads it by id, edits the
// few keys an existing entry allows, prepares a new entry with defaults,
// creates or updates it, and soft-deletes or restores it. Owned by its page
// through a shared pointer, so that a command still running when the page
// closes ends on a live object. The write guard is never held here: the
// service adds it to every update body.
class W57MailerLogDetailViewModel : public QObject, public std::enable_shared_from_this<W57MailerLogDetailViewModel> {
    Q_OBJECT
public:
    explicit W57MailerLogDetailViewModel(std::shared_ptr<MailerRepository> repository, QObject *parent = nullptr);
    ~W57MailerLogDetailViewModel() override;

    Command0<Unit> *const initializeCreate;
    Command0<Unit> *const loadMailer;
    Command0<Unit> *const saveMailer;
    Command0<Unit> *const softDeleteMailer;
    Command0<Unit> *const restoreMailer;

    // The entry to load; set by the list before loadMailer.
    std::optional<QString> mailerId;

    bool createMode() const { return _createMode; }
    bool bootstrapLoaded() const { return _bootstrapLoaded; }
    // Whether any of the five commands runs.
    bool isBusy() const;
    // A create was accepted without an id: saving again would create a second
    // entry, so "Αποθήκευση" is refused until a new entry is started.
    bool isSaveLocked() const { return _insertLock.isLocked(); }
    // Why saving is refused now, or "".
    QString saveLockText() const { return _insertLock.refusal(); }

    void updateField(const QString &key, const Json &value);
    // An entry as the detail read gave it (every value as trimmed text over
    // the empty record), in edit mode, as its baseline. keepEdits: an edit on
    // screen that the write before the read did not send (a delete or a
    // restore sends the id alone) stays as typed, still to be saved.
    void showEntry(const Json &row, bool keepEdits = false);
    QString getValue(const QString &key) const;
    bool isEditable(const QString &key) const;
    bool isRequired(const QString &key) const;
    QList<Enum> getItems(const QString &refDataKey) const { return _refData.items(refDataKey); }
    std::optional<Enum> getItemForValue(const QString &refDataKey, const QString &value) const
    {
        return _refData.itemForValue(refDataKey, value);
    }
    int refDataRevision() const { return _refData.revision(); }
    bool isDeleted() const;

    const Json &record() const { return _record; }
    const Json &baseline() const { return _baseline; }
    // The keys changed in edit mode, in the order of the update keys.
    QStringList dirtyKeys() const;
    // Whether any value was typed since the record was read or stored.
    bool hasUnsavedEdits() const { return !_dirty.isEmpty(); }

    const QStringList &loadWarnings() const { return _loadWarnings; }
    const QStringList &loadInfo() const { return _loadInfo; }
    const QStringList &saveErrors() const { return _saveErrors; }
    const QStringList &saveWarnings() const { return _saveWarnings; }
    const QStringList &saveInfo() const { return _saveInfo; }
    const std::optional<Error> &lastError() const { return _lastError; }
    // The failure of the latest load (or start of a new entry): a write that
    // failed or was refused is told by the save messages, not here.
    const std::optional<Error> &loadError() const { return _loadError; }

    // The first failed rule of the mode's validation, or nothing.
    std::optional<QString> _validate() const;
    std::optional<QString> _validateCreate() const;
    std::optional<QString> _validateUpdate() const;
    Json _buildCreateRequest() const;
    Json _buildUpdateRequest() const;

    // The 41 keys of an entry with their labels, in page order of the record.
    static const QList<QPair<QString, QString>> &fieldLabels();
    static const QStringList &createKeys();
    static const QStringList &updateKeys();
    static Json _emptyMailer();

    static inline const QString kNoIdText =
        QStringLiteral("Ο server δεν επέστρεψε κωδικό· ανοίξτε την εγγραφή από τη λίστα.");

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<Result<Unit>> _initializeCreate();
    QCoro::Task<Result<Unit>> _loadMailer();
    QCoro::Task<Result<Unit>> _loadMailerInternal(bool keepSaveMessages, bool keepEdits = false);
    QCoro::Task<Result<Unit>> _saveMailer();
    QCoro::Task<Result<Unit>> _setDeletedState(bool deleted);
    QCoro::Task<Result<Unit>> _loadBootstrap();
    // Records a failure: the operation's error, notified.
    Result<Unit> fail(const Error &error);
    // A load (or a new entry's start) that failed.
    Result<Unit> failLoad(const Error &error);
    // A write that failed or was refused: its text in saveErrors.
    Result<Unit> failWrite(const QString &text, const Error &error);
    // The messages of a write's reply; the failure to end the write with when
    // it failed or reported errors, else nothing (doneText added when the
    // reply has no information of its own).
    std::optional<Result<Unit>> takeWriteReply(const Result<W57Envelope> &reply, const QString &doneText,
                                               OVWriteAct act = OVWriteAct::Save);
    void clearSaveMessages();

    std::shared_ptr<MailerRepository> _repository;
    bool _bootstrapLoaded = false;
    bool _createMode = false;
    OVInsertLock _insertLock{kNoIdText};
    OVChoiceLists _refData;
    QSet<QString> _dirty;
    Json _record;
    Json _baseline;
    QStringList _loadWarnings, _loadInfo, _saveErrors, _saveWarnings, _saveInfo;
    std::optional<Error> _lastError;
    std::optional<Error> _loadError;
};
