#pragma once

#include "models/enums/enum.h"
#include "ui/core/view_model/ov_choice_items.h"
#include "ui/core/view_model/ov_insert_lock.h"
#include "utils/command.h"
#include "utils/json.h"
#include "utils/session.h"

#include <QHash>
#include <QObject>
#include <QStringList>

#include <memory>
#include <optional>

class ClinicRepository;
class EnumsRepository;
class MednoteRepository;
class StaffRepository;

// One medical note (W4) while its editor is open: loads it (or prepares a new
// one with the open cases), keeps the user's changes in the order they were
// first made, and inserts, updates, soft-deletes or restores it. Owned by its
// page through a shared pointer, so a command still running when the page
// closes ends on a live object.
class W4MednoteDetailViewModel : public QObject, public std::enable_shared_from_this<W4MednoteDetailViewModel> {
    Q_OBJECT
public:
    enum class Control { Display, Case, Select, Text, Date, Link, Hidden };
    enum class Written { Never, InsertOnly, InsertAndUpdate };
    struct Field {
        QString key;
        QString label;
        Control control;
        Written written;
        bool integer;
        QString list; // a select's reference list
    };

    W4MednoteDetailViewModel(std::shared_ptr<ClinicRepository> clinics, std::shared_ptr<EnumsRepository> enums,
                             std::shared_ptr<MednoteRepository> mednotes, std::shared_ptr<StaffRepository> staff,
                             QObject *parent = nullptr);
    ~W4MednoteDetailViewModel() override;

    Command0<Unit> *const loadMednote;
    Command0<Unit> *const saveMednote;
    Command0<Unit> *const softDeleteMednote;
    Command0<Unit> *const restoreMednote;

    const std::optional<QString> &mednoteId() const { return _mednoteId; }
    void setMednoteId(std::optional<QString> id) { _mednoteId = std::move(id); }

    QString getValue(const QString &key) const;
    void updateField(const QString &key, const QString &value);
    bool isExistingRecord() const { return !getValue(QStringLiteral("mednote")).isEmpty(); }
    bool isDeleted() const { return getValue(QStringLiteral("deleted")).trimmed() == u"ΝΑΙ"; }
    bool isFieldEditable(const QString &key) const;
    // Whether any of the four commands runs.
    bool isBusy() const;
    // An insert was accepted without an id: saving again would insert the
    // note a second time, so "Αποθήκευση" is refused in this editor.
    bool isSaveLocked() const { return _insertLock.isLocked(); }
    // Why saving is refused now, or "".
    QString saveLockText() const { return _insertLock.refusal(); }

    QList<Enum> getItems(const QString &list) const { return _refItems.items(list); }
    std::optional<Enum> getItemForValue(const QString &list, const QString &value) const
    {
        return _refItems.itemForValue(list, value);
    }
    int refDataRevision() const { return _refItems.revision(); }
    bool refDataLoaded() const { return _refDataLoaded; }
    bool activeHospCasesLoaded() const { return _activeHospCasesLoaded; }

    const Json &record() const { return _record; }
    const QStringList &dirtyFields() const { return _dirtyFields; }
    bool hasUnsavedEdits() const { return !_dirtyFields.isEmpty(); }
    const QStringList &loadErrors() const { return _loadErrors; }
    const QStringList &writeErrors() const { return _writeErrors; }
    const QStringList &writeInfo() const { return _writeInfo; }

    // One write by its operation name ("INSERT", "UPDATE", "SOFT_DELETE",
    // "UNDO_SOFT_DELETE"); any other name fails.
    QCoro::Task<Result<Unit>> _submitOperation(QString operation);
    // The first failed rule of an operation, or nothing.
    std::optional<QString> _validateOperation(const QString &operation) const;
    Json _buildRequest(const QString &operation) const;

    // The 73 keys of a note, in the order of the record.
    static const QList<Field> &fields();
    static const Field *field(const QString &key);
    static const QStringList &insertKeys();
    static const QStringList &updateKeys();
    static Json _emptyRecord();
    // A backend row as the editor keeps it.
    static Json _normalizeRecord(const Json &row);

    static inline const QString kNoIdText =
        QStringLiteral("Ο server δεν επέστρεψε κωδικό· ανοίξτε την εγγραφή από τη λίστα.");
    static inline const QString kNoChangesText = QStringLiteral("Δεν υπάρχουν αλλαγές για αποθήκευση.");

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<Result<Unit>> _loadMednote();
    QCoro::Task<Result<Unit>> _loadBody();
    QCoro::Task<Result<Unit>> _writeBody(SessionScope session, QString operation);
    QCoro::Task<Result<Unit>> _loadRefData();
    QCoro::Task<Result<Unit>> _loadActiveHospCases();
    Result<Unit> failLoad(const Error &error);
    Result<Unit> failWrite(const Error &error, OVWriteAct act = OVWriteAct::Save);
    void applyReply(const QString &operation, const Json *firstRow);

    std::shared_ptr<ClinicRepository> _clinics;
    std::shared_ptr<EnumsRepository> _enums;
    std::shared_ptr<MednoteRepository> _mednotes;
    std::shared_ptr<StaffRepository> _staff;
    std::optional<QString> _mednoteId;
    bool _refDataLoaded = false;
    bool _activeHospCasesLoaded = false;
    OVInsertLock _insertLock{kNoIdText};
    OVChoiceLists _refItems;
    Json _record;
    QStringList _dirtyFields;
    QStringList _loadErrors;
    QStringList _writeErrors;
    QStringList _writeInfo;
};
