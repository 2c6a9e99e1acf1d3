#pragma once

#include "models/enums/enum.h"

#include "ui/core/view_model/ov_choice_items.h"
#include "ui/core/view_model/ov_insert_lock.h"
#include "ui/core/view_model/ov_visit_of_stay.h"
#include "utils/command.h"
#include "utils/json.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QStringList>

#include <memory>
#include <optional>

class ClinicRepository;
class DoctorRepository;
class EnumsRepository;
class ERRepository;
class HospRepository;
class InsuranceRepository;
class InsurerRepository;
class PatientsRepository;
class StaffRepository;
struct W300WriteEnvelope;

// How a record key is shown and edited.
enum class W300FieldKind { Display, Text, Date, Time, Select, Link };

// One key of the hospitalization record, in page order: the section it opens
// (null when it continues one), the key, the reply key it is read from, its
// label, its kind and, for a select, its reference list.
struct W300HospField {
    const char *section;
    const char *key;
    const char *replyKey;
    const char *label;
    W300FieldKind kind;
    const char *refKey = nullptr;
};

// One opening of the hospitalization editor: the record of 50 keys, the nine
// reference lists, the keys changed since the last load and the messages of
// the last load and save. Updates only: it never creates a hospitalization.
// Owned by its page (or a reader of its values) through a shared pointer, so
// a load or save still running when that page closes ends on a live object.
class W300HospDetailViewModel : public QObject, public std::enable_shared_from_this<W300HospDetailViewModel> {
    Q_OBJECT
public:
    W300HospDetailViewModel(std::shared_ptr<ClinicRepository> clinics, std::shared_ptr<DoctorRepository> doctors,
                            std::shared_ptr<EnumsRepository> enums, std::shared_ptr<HospRepository> hosps,
                            std::shared_ptr<InsuranceRepository> insurances, std::shared_ptr<InsurerRepository> insurers,
                            std::shared_ptr<StaffRepository> staff, std::shared_ptr<PatientsRepository> patients,
                            std::shared_ptr<ERRepository> visits, QObject *parent = nullptr);
    ~W300HospDetailViewModel() override;

    Command0<Unit> *const loadHosp;
    Command0<Unit> *const updateHosp;

    // The hospitalization's id; set by the opener before loadHosp, replaced
    // by every good load and save.
    std::optional<QString> hospId;

    // The record's value as text; "" when absent or none.
    QString getValue(const QString &key) const;
    QList<Enum> getItems(const QString &refKey) const { return _refData.value(refKey); }
    // The first item of the list whose value is code; none for "" or no match.
    std::optional<Enum> getItemForValue(const QString &refKey, const QString &code) const;
    // The one way the page edits the record; none clears a select.
    void updateField(const QString &key, const std::optional<QString> &value);

    // The last failure, of a load or of a save.
    const std::optional<Error> &lastError() const { return _lastError; }
    // The failure of the last load, if it failed; a save's failure is
    // saveErrors' alone.
    const std::optional<Error> &loadError() const { return _loadError; }
    // "HospNpsCode" of the last good load; the debit-note button's code.
    const std::optional<QString> &loadedNpsCode() const { return _loadedNpsCode; }
    const Json &record() const { return _record; }
    const QSet<QString> &dirtyKeys() const { return _dirty; }
    bool hasUnsavedEdits() const { return !_dirty.isEmpty(); }
    bool refDataLoaded() const { return _refDataLoaded; }
    // Grows whenever a reference list is stored: a page re-reads its
    // drop-down items only when it has changed.
    int refDataRevision() const { return _refRevision; }
    const QStringList &loadWarnings() const { return _loadWarnings; }
    const QStringList &saveWarnings() const { return _saveWarnings; }
    const QStringList &saveErrors() const { return _saveErrors; }
    // Why saving stays refused until a good reload (an insert reply), or "".
    QString saveLockText() const { return _insertLock.refusal(); }

    // The update body: "Hosp", then each changed writable key in the
    // writable keys' order.
    Json buildUpdateRequest() const;
    // A reply row as a record of the 50 keys.
    static Json mapReadRow(const Json &row);
    static Json emptyHosp();
    static const QList<W300HospField> &fields();
    static const QStringList &writableKeys();
    // A list stored as received when some item has an empty value, else with
    // an empty item put in front.
    static QList<Enum> withEmptyFirst(const QList<Enum> &items) { return ovWithEmptyFirst(items); }
    // A save failure's text, or the fixed text when it is blank.
    static QString toFailureMessage(const QString &text);

    static inline const QString kNoId = QStringLiteral("Η W300 υποστηρίζει μόνο ενημέρωση υπάρχοντος Hosp.");
    static inline const QString kNoTarget = QStringLiteral("Η W300 υποστηρίζει μόνο ενημέρωση υπάρχουσας νοσηλείας.");
    static inline const QString kInsertReply =
        QStringLiteral("Η W300 επέστρεψε μη αναμενόμενο insert. Η ροή υποστηρίζει μόνο update.");
    // The second line of an insert reply: the id the backend gave it.
    static inline const QString kInsertedIdLine = QStringLiteral("Ο server καταχώρισε νέα νοσηλεία με κωδικό Hosp %1.");
    // Why a save after an insert reply is refused until a good reload.
    static inline const QString kReloadFirst =
        QStringLiteral("Η αποθήκευση δεν επιτρέπεται πριν πετύχει η «Επαναφόρτωση».");
    static inline const QString kSaveFailed = QStringLiteral("Η ενημέρωση απέτυχε.");
    // A changed patient code that names no patient: the stay would be left without its child.
    static inline const QString kPatientCodeEmpty = QStringLiteral(
        "Το πεδίο «Κωδικός ασθενούς» δεν μπορεί να μείνει κενό: η νοσηλεία θα έμενε χωρίς ασθενή. Δεν στάλθηκε τίποτα.");
    static inline const QString kNoSuchPatient = QStringLiteral(
        "Το πεδίο «Κωδικός ασθενούς» γράφει «%1», που δεν είναι κωδικός ασθενούς. Δεν στάλθηκε τίποτα.");
    // The backend could not say whether the changed patient code names a patient; the reason follows.
    static inline const QString kPatientCheckFailed = QStringLiteral(
        "Ο έλεγχος του πεδίου «Κωδικός ασθενούς» («%1») απέτυχε: δεν είναι γνωστό αν υπάρχει τέτοιος ασθενής. Δεν "
        "στάλθηκε τίποτα· δοκιμάστε ξανά.");
    // A changed ER code that names no ER visit of the stay's patient: the stay
    // would lose its visit, or take another child's.
    static inline const QString kERCodeNotANumber = QStringLiteral(
        "Το πεδίο «Κωδικός επειγόντων» γράφει «%1»: ο κωδικός επίσκεψης ΤΕΠ γράφεται μόνο με ψηφία. Δεν στάλθηκε τίποτα.");
    static inline const QString kNoSuchVisit = QStringLiteral(
        "Το πεδίο «Κωδικός επειγόντων» γράφει «%1», που δεν είναι κωδικός επίσκεψης ΤΕΠ. Δεν στάλθηκε τίποτα.");
    static inline const QString kVisitOfAnotherPatient = QStringLiteral(
        "Το πεδίο «Κωδικός επειγόντων» γράφει «%1», επίσκεψη ΤΕΠ άλλου ασθενούς (κωδικός ασθενούς %2). Δεν στάλθηκε "
        "τίποτα.");
    // A visit whose row names no patient and whose AMKA is not the patient
    // card's (one may be a typo): said as that, with where each is corrected.
    static inline const QString kVisitAmkasDiffer = QStringLiteral(
        "Το πεδίο «Κωδικός επειγόντων» γράφει «%1»: δεν φαίνεται ότι η επίσκεψη ΤΕΠ είναι του ασθενούς «%2». Η "
        "επίσκεψη δεν γράφει κωδικό ασθενούς και τα ΑΜΚΑ δεν ταιριάζουν (%3). Αν είναι επίσκεψη του ασθενούς, "
        "διορθώστε το ΑΜΚΑ που είναι λάθος: της επίσκεψης στη «W12 Εξωτερικά ιατρεία», του ασθενούς στην καρτέλα του "
        "(W500 Ασθενής). Αλλιώς διορθώστε ή αδειάστε τον «Κωδικό επειγόντων». Δεν στάλθηκε τίποτα.");
    // A stay whose patient code is not a patient's: nothing tells whose visit it may keep.
    static inline const QString kStayWithoutPatient = QStringLiteral(
        "Το πεδίο «Κωδικός επειγόντων» γράφει «%1», αλλά η νοσηλεία δεν έχει ασθενή στο πεδίο «Κωδικός ασθενούς»: δεν "
        "φαίνεται αν η επίσκεψη ΤΕΠ είναι δική του. Συμπληρώστε πρώτα τον «Κωδικό ασθενούς». Δεν στάλθηκε τίποτα.");
    // A changed patient code whose child the stay's ER visit is not.
    static inline const QString kStayVisitOfAnotherPatient = QStringLiteral(
        "Η νοσηλεία είναι συνδεδεμένη με την επίσκεψη ΤΕΠ «%1» («Κωδικός επειγόντων»), που δεν είναι του ασθενούς "
        "«%2» του πεδίου «Κωδικός ασθενούς». Διορθώστε ή αδειάστε και τον «Κωδικό επειγόντων». Δεν στάλθηκε τίποτα.");
    // The backend could not say whose ER visit the changed code names; the reason follows.
    static inline const QString kVisitCheckFailed = QStringLiteral(
        "Ο έλεγχος του πεδίου «Κωδικός επειγόντων» («%1») απέτυχε: δεν είναι γνωστό αν είναι επίσκεψη ΤΕΠ του "
        "ασθενούς. Δεν στάλθηκε τίποτα· δοκιμάστε ξανά.");

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<Result<Unit>> _loadHosp();
    QCoro::Task<Result<Unit>> _updateHosp();
    QCoro::Task<Result<Unit>> _loadHospInternal();
    QCoro::Task<Result<Unit>> _loadBootstrap();
    QCoro::Task<Result<Unit>> _loadEnumRef(const QString &refKey, const QString &enumName);
    QCoro::Task<Result<Unit>> _sendUpdate();
    // Why a changed patient code is not sent, or nothing when it names a
    // patient, whose AMKA goes to amka.
    QCoro::Task<std::optional<QString>> patientCodeRefusal(QString code, QString *amka);
    // Why the stay's ER code is not sent, or nothing when it names an ER
    // visit of patient (whose AMKA is amka, asked for when needed and not
    // given), or is empty: the stay keeps no visit. typed: the code was
    // changed, not only the patient.
    QCoro::Task<std::optional<QString>> erCodeRefusal(QString code, QString patient, std::optional<QString> amka,
                                                      bool typed);
    Result<Unit> afterUpdate(const W300WriteEnvelope &envelope);
    Result<Unit> fail(const Error &error);
    Result<Unit> failSave(const QStringList &errors, const Error &error);
    Result<Unit> failSave(const Error &error);
    void storeRef(const QString &refKey, const QList<Enum> &items);

    std::shared_ptr<ClinicRepository> _clinics;
    std::shared_ptr<DoctorRepository> _doctors;
    std::shared_ptr<EnumsRepository> _enums;
    std::shared_ptr<HospRepository> _hosps;
    std::shared_ptr<InsuranceRepository> _insurances;
    std::shared_ptr<InsurerRepository> _insurers;
    std::shared_ptr<StaffRepository> _staff;
    // Whose the stay's visit is: the check W12 makes of its link too.
    OVVisitOfStay _visitOfStay;

    Json _record;
    Json _loadedRecord;
    QSet<QString> _dirty;
    QHash<QString, QList<Enum>> _refData;
    // Per list: an item's value text → its first position.
    QHash<QString, QHash<QString, qsizetype>> _refIndex;
    int _refRevision = 0;
    bool _refDataLoaded = false;
    std::optional<QString> _loadedNpsCode;
    std::optional<Error> _lastError;
    std::optional<Error> _loadError;
    QStringList _loadWarnings;
    QStringList _saveWarnings;
    QStringList _saveErrors;
    // Set by an insert reply: the backend holds a hospitalization this editor
    // does not show, so a second save could insert yet another one.
    OVInsertLock _insertLock{kReloadFirst};
};
