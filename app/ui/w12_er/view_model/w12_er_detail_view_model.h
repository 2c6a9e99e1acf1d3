#pragma once

#include "models/enums/enum.h"
#include "models/grid/grid_bootstrap.h"
#include "models/grid/grid_envelope.h"
#include "ui/core/view_model/ov_insert_lock.h"
#include "ui/core/view_model/ov_visit_of_stay.h"
#include "utils/command.h"
#include "utils/json.h"
#include "utils/session.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QStringList>

#include <memory>
#include <optional>

class W12Repository;

// One opening of the ER-visit editor: the visit as a map of its 43 record
// keys, the reference lists of its choices, the keys changed since the last
// load, and the messages of the last load and store. Owned by its page
// through a shared pointer, so a load or store still running when the page
// closes ends on a live object. visitOfStay checks, before a store, that the
// stay the visit is linked to («Hosp») is its child's.
class W12ERDetailViewModel : public QObject, public std::enable_shared_from_this<W12ERDetailViewModel> {
    Q_OBJECT
public:
    W12ERDetailViewModel(std::shared_ptr<W12Repository> repository, OVVisitOfStay visitOfStay, QObject *parent = nullptr);
    ~W12ERDetailViewModel() override;

    Command0<Unit> *const loadER;
    Command0<Unit> *const storeER;

    // The visit's id; empty for a new visit. Set by the opener before loadER.
    QString erId;
    bool isNew() const { return erId.trimmed().isEmpty(); }

    // The record value's text, "" when absent or none.
    QString getValue(const QString &key) const;
    // The one way the page changes the record; none clears a choice.
    void updateField(const QString &key, const std::optional<QString> &value);
    QList<Enum> getItems(const QString &list) const { return _refItems.value(list); }
    // Grows whenever the drop-down lists are built again: a page hands its
    // drop-downs new items only then, not on every change of a value.
    int refDataRevision() const { return _refRevision; }
    std::optional<Enum> getItemForValue(const QString &list, const QString &code) const;

    const Json &record() const { return _record; }
    const QSet<QString> &dirtyKeys() const { return _dirty; }
    bool hasUnsavedEdits() const { return !_dirty.isEmpty(); }
    const std::optional<Error> &loadError() const { return _loadError; }
    const QStringList &loadWarnings() const { return _loadWarnings; }
    const QStringList &saveErrors() const { return _saveErrors; }
    const QStringList &saveWarnings() const { return _saveWarnings; }
    const QStringList &saveInfo() const { return _saveInfo; }
    // The last store sent nothing, as nothing had changed: its saveInfo says
    // so, and is no news of a save.
    bool storeSentNothing() const { return _storeSentNothing; }
    // Why "Αποθήκευση" is refused in this editor now, or "" when it is not.
    QString storeRefusal() const;
    // Why saving stays refused until a load the user asks for (an insert the
    // editor cannot name, or one whose outcome is unknown), or "".
    QString saveLockText() const { return _insertLock.refusal(); }

    // The checks of a store, in order; empty when it may be sent.
    QStringList validateForSave() const;
    // The 34-key store body of the record.
    Json buildStoreRequest() const;
    // A reply row as a record overlay.
    Json mapReadRow(const Json &row) const;
    // A code or a description of the list as its code; none when neither.
    std::optional<QString> resolveRefValue(const QString &list, const QString &text) const;
    // A store failure's text without a leading kind name.
    static QString toFailureMessage(const QString &text);
    // The 43 record keys, in order, each with "".
    static Json emptyER();

    static inline const QString kNoChanges = QStringLiteral("Δεν υπάρχουν αλλαγές για αποθήκευση.");
    static inline const QString kInserted = QStringLiteral("Η καταχώριση ολοκληρώθηκε.");
    static inline const QString kUpdated = QStringLiteral("Η ενημέρωση ολοκληρώθηκε.");
    static inline const QString kInsertedWithoutId =
        QStringLiteral("Η επίσκεψη καταχωρήθηκε χωρίς κωδικό από τον server· ανοίξτε την από τη λίστα.");
    static inline const QString kNotLoaded =
        QStringLiteral("Η επίσκεψη δεν φορτώθηκε· πατήστε «Επαναφόρτωση» πριν από την αποθήκευση.");
    // The stay of the «Hosp» link is another child's, or cannot be told to
    // be this visit's child's: the visit would hang on another child's stay.
    static inline const QString kNoSuchStay =
        QStringLiteral("Το πεδίο «Hosp» γράφει «%1», που δεν είναι κωδικός νοσηλείας. Δεν στάλθηκε τίποτα.");
    static inline const QString kStayWithoutPatient = QStringLiteral(
        "Η νοσηλεία «%1» του πεδίου «Hosp» δεν έχει ασθενή: δεν φαίνεται αν η επίσκεψη είναι δική της. Συμπληρώστε "
        "τον ασθενή της στη «W300 Νοσηλείες» ή αδειάστε το «Hosp». Δεν στάλθηκε τίποτα.");
    static inline const QString kStayOfAnotherPatient = QStringLiteral(
        "Η νοσηλεία «%1» του πεδίου «Hosp» είναι του ασθενούς «%2», ενώ η επίσκεψη είναι του ασθενούς «%3». "
        "Διορθώστε ή αδειάστε το «Hosp». Δεν στάλθηκε τίποτα.");
    static inline const QString kStayAmkasDiffer = QStringLiteral(
        "Η νοσηλεία «%1» του πεδίου «Hosp» είναι του ασθενούς «%2», και δεν φαίνεται ότι η επίσκεψη είναι δική του: "
        "η επίσκεψη δεν γράφει κωδικό ασθενούς και τα ΑΜΚΑ δεν ταιριάζουν (%3). Αν είναι επίσκεψη του ασθενούς, "
        "διορθώστε το ΑΜΚΑ που είναι λάθος: της επίσκεψης στο πεδίο «AMKA», του ασθενούς στην καρτέλα του (W500 "
        "Ασθενής). Αλλιώς διορθώστε ή αδειάστε το «Hosp». Δεν στάλθηκε τίποτα.");
    // The backend could not say whose the stay is; the reason follows.
    static inline const QString kStayCheckFailed = QStringLiteral(
        "Ο έλεγχος του πεδίου «Hosp» («%1») απέτυχε: δεν είναι γνωστό αν η νοσηλεία είναι του ασθενούς της "
        "επίσκεψης. Δεν στάλθηκε τίποτα· δοκιμάστε ξανά.");

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<Result<Unit>> _loadER();
    QCoro::Task<Result<Unit>> _storeER();
    QCoro::Task<Result<Unit>> _loadERInternal();
    QCoro::Task<Result<Unit>> _loadBootstrap();
    QCoro::Task<Result<Unit>> _sendStore(SessionScope session);
    // Why the store body's «Hosp» link is not sent, or nothing: no link, one
    // the store does not change (neither it nor the AMKA), or the stay of the
    // visit's child.
    QCoro::Task<std::optional<QString>> stayRefusal(Json request);
    Result<Unit> failLoad(const Error &error);
    void buildRefData();
    void clearSaveMessages();
    QString extractTargetER(const W12Envelope &envelope) const;

    std::shared_ptr<W12Repository> _repository;
    OVVisitOfStay _visitOfStay;
    std::optional<W12Data> _bootstrap;
    QHash<QString, QList<Enum>> _refItems;
    int _refRevision = 0;
    Json _record;
    Json _loadedRecord;
    QSet<QString> _dirty;
    std::optional<Error> _loadError;
    QStringList _loadWarnings;
    QStringList _saveErrors;
    QStringList _saveWarnings;
    QStringList _saveInfo;
    bool _storeSentNothing = false;
    // An existing visit is stored only over a record that loaded.
    bool _loaded = false;
    // A new visit the backend took without telling its id.
    OVInsertLock _insertLock{kInsertedWithoutId};
};
