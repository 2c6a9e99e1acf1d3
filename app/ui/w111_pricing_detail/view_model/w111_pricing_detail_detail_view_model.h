#pragma once

#include "models/enums/enum.h"
#include "models/grid/grid_bootstrap.h"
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

class PricingDetailRepository;
struct PricingDetailResponse;

// One billing line (W111) while its page is open: the select fields' lists,
// the line as a record of texts with the keys changed since the last load or
// write, and its four writes through one endpoint ("INSERT", "UPDATE",
// "SOFT_DELETE", "UNDO_SOFT_DELETE"). Owned by its page through a shared
// pointer, so that a command still running when the page closes ends on a
// live object.
//
// Which line is written follows the id the editor holds (the one it was
// opened with, or the one an insert returned), never the loaded record: a
// line opened by id whose load failed or found nothing is still that line,
// and is neither inserted again nor written until a load of it succeeds.
class W111PricingDetailDetailViewModel : public QObject,
                                         public std::enable_shared_from_this<W111PricingDetailDetailViewModel> {
    Q_OBJECT
public:
    explicit W111PricingDetailDetailViewModel(std::shared_ptr<PricingDetailRepository> repository,
                                              QObject *parent = nullptr);
    ~W111PricingDetailDetailViewModel() override;

    Command0<Unit> *const loadPricingDetail;
    Command0<Unit> *const savePricingDetail;
    Command0<Unit> *const softDeletePricingDetail;
    Command0<Unit> *const restorePricingDetail;

    // The line to load; set by the list before the first load, empty for a new line.
    QString pricingDetailId;

    const Json &record() const { return _record; }
    QString getValue(const QString &key) const;
    void updateField(const QString &key, const std::optional<QString> &value);
    bool isFieldEditable(const QString &key) const;
    QList<Enum> getItems(const QString &refDataKey) const { return _refData.items(refDataKey); }
    std::optional<Enum> getItemForValue(const QString &refDataKey, const QString &value) const
    {
        return _refData.itemForValue(refDataKey, value);
    }
    int refDataRevision() const { return _refData.revision(); }
    // The editor holds an id: a line opened by id, or one an insert created.
    bool isExistingRecord() const;
    bool isDeleted() const;
    // Whether any of the four commands runs.
    bool isBusy() const;
    // An insert was accepted without an id: saving again would insert the
    // line a second time, so this editor refuses it.
    bool isSaveLocked() const { return _insertLock.isLocked(); }
    // Why saving is refused now, or "".
    QString saveLockText() const { return _insertLock.refusal(); }
    // The line of the held id has been read (or written) successfully.
    bool isLineLoaded() const { return _lineLoaded; }

    const QStringList &dirtyKeys() const { return _dirtyKeys; }
    bool hasUnsavedEdits() const { return !_dirtyKeys.isEmpty(); }
    const QStringList &loadErrors() const { return _loadErrors; }
    const QStringList &loadWarnings() const { return _loadWarnings; }
    const QStringList &loadInfo() const { return _loadInfo; }
    const QStringList &saveErrors() const { return _saveErrors; }
    const QStringList &saveWarnings() const { return _saveWarnings; }
    const QStringList &saveInfo() const { return _saveInfo; }
    const std::optional<QString> &lastStackTrace() const { return _lastStackTrace; }

    // The first refusal of a write in that mode, or nothing.
    std::optional<QString> validate(const QString &mode) const;
    Json buildBody(const QString &mode) const;
    // A value as it is sent: integer keys as integers and decimal keys as
    // numbers (a comma is the decimal point) when they read as such.
    static Json normalizeValue(const QString &key, const QString &text);
    static Json emptyRecord();
    static const QStringList &recordKeys();
    static const QStringList &writableKeys();
    static const QStringList &requiredKeys();
    // The keys the user types a number into (quantity, price, total).
    static bool isTypedNumberKey(const QString &key);

    static inline const QString kSavedText = QStringLiteral("Η εγγραφή αποθηκεύτηκε επιτυχώς.");
    static inline const QString kNoIdText =
        QStringLiteral("Ο server δεν επέστρεψε κωδικό· ανοίξτε την εγγραφή από τη λίστα.");
    static inline const QString kNoChangesText = QStringLiteral("Δεν υπάρχουν αλλαγές για αποθήκευση.");
    static inline const QString kNoIdForUpdateText = QStringLiteral("Δεν υπάρχει pricingDetail για ενημέρωση.");

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<Result<Unit>> _load();
    QCoro::Task<Result<Unit>> _write(QString mode);
    QCoro::Task<Result<Unit>> _loadBody();
    QCoro::Task<Result<Unit>> _writeBody(SessionScope session, QString mode);
    QCoro::Task<Result<Unit>> _loadReferenceData();
    void buildReferenceData(const W111Data &data);
    Result<Unit> failLoad(const Error &error);
    Result<Unit> failWrite(const QString &text, const Error &error);
    void acceptWrite(const QString &mode, const PricingDetailResponse &reply);
    void clearSaveMessages();
    QString heldId() const { return pricingDetailId.trimmed(); }

    std::shared_ptr<PricingDetailRepository> _repository;
    std::optional<W111Data> _w111Data;
    OVChoiceLists _refData;
    Json _record;
    QStringList _dirtyKeys;
    bool _lineLoaded = false;
    OVInsertLock _insertLock{kNoIdText};
    QStringList _loadErrors, _loadWarnings, _loadInfo, _saveErrors, _saveWarnings, _saveInfo;
    std::optional<QString> _lastStackTrace;
};
