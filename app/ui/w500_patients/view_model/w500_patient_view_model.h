#pragma once

#include "models/detail_field.h"
#include "ui/core/view_model/ov_detail_card_state.h"
#include "ui/w500_patients/view_model/patient_lookups.h"
#include "utils/command.h"
#include "ui/core/view_model/ov_field_lookups.h"
#include "utils/json.h"
#include "utils/session.h"

#include <QObject>

#include <optional>

class PatientsRepository;
class Registry;

// One opening of the patient card: the reference lists of its choices, the
// record being edited, and its load, save and AMKA check. Owned by its page
// (through a shared pointer, so that a load or save still running when the
// page closes finishes on a live object and is then dropped).
class W500PatientViewModel : public QObject, public std::enable_shared_from_this<W500PatientViewModel> {
    Q_OBJECT
public:
    W500PatientViewModel(std::shared_ptr<CityRepository> cityRepository, std::shared_ptr<DoctorRepository> doctorRepository,
                         std::shared_ptr<EnumsRepository> enumsRepository,
                         std::shared_ptr<InsuranceRepository> insuranceRepository,
                         std::shared_ptr<InsurerRepository> insurerRepository,
                         std::shared_ptr<PatientsRepository> patientsRepository, QObject *parent = nullptr);
    ~W500PatientViewModel() override;

    // A card made with the registry's repositories.
    static std::shared_ptr<W500PatientViewModel> fromRegistry(Registry &registry);

    // Reference data, then the patient when patientId is set.
    Command0<Unit> *const loadPatient;
    // Saves record; Ok carries the reply.
    Command0<Json> *const storePatient;

    // The patient to load; none for a new patient.
    std::optional<qint64> patientId;
    // The patient being edited, as a map of the patient row's keys.
    Json record = Json::object();
    // The "Errors" of the last save reply that was not a success, or was one
    // without rows.
    QStringList storeMessages;
    // Why the last save did not happen or failed when the reply held no
    // "Errors" to show (request failure, refusal, unreadable reply).
    std::optional<QString> storeFailure;

    // Whether the card shows the patient it holds (always, for a new one).
    // Until it does, the card is not saved: a save over a record that never
    // loaded would overwrite the patient with an empty form.
    bool isLoaded() const { return !patientId || _state.isRecordShown(); }
    // Whether record holds an edit the backend does not hold yet.
    bool hasUnsavedEdits() const { return _state.edited(record); }
    // Why a save is refused now (the patient not loaded, or a new patient
    // stored without an id or without a reply), or nothing.
    std::optional<QString> saveRefusal() const { return _state.saveRefusal(patientId.has_value()); }
    // The failure of the last load, if it failed, and what it could not read.
    const std::optional<Error> &loadError() const { return _state.loadError(); }
    const QString &loadFailureLead() const { return _state.loadFailureLead(); }

    // {"Top": 1, "Filter": {"Patient": id}, "Options": {...}}
    Json _defaultFilter() const;

    // What a field's check answered: the text that should replace the
    // field's text, or nothing; and the answer the field should show as its
    // error when the backend refused the text (empty when it did not).
    struct FieldCheck {
        std::optional<QString> replacement;
        QString refusal;
    };
    // Runs a field's check. For "fnAMKA" only an 11-digit answer replaces the
    // AMKA (and is stored in record at once, so that a save waiting for the
    // check sends it); any other answer is the refusal.
    QCoro::Task<FieldCheck> checkField(std::optional<QString> fn, QString text);
    // The replacement of checkField alone.
    QCoro::Task<std::optional<QString>> sanitizeField(std::optional<QString> fn, QString text);
    // Checks still running; a save waits for them.
    int runningChecks() const { return _checks->count(); }
    // What the last check of a field's value refused, while the field still
    // holds that value; "" otherwise. A save refuses with it.
    QString refusalOf(const QString &key) const;

    // The choices of a select field.
    QList<Enum> getItems(const QString &refDataKey) const;
    // Moves whenever the reference lists are replaced.
    int refDataRevision() const { return _lookups.revision(); }
    // The choice whose value is text, or nothing.
    std::optional<Enum> getItemForValue(const QString &refDataKey, const QString &text) const;
    // Stores value under key when it differs, and notifies.
    void updateField(const QString &key, const Json &value);
    // Loads the patient again, when there is one.
    void refresh();
    // Reads again what the last load failed on: the lists, and the patient
    // when there is one (a new patient's typed values stay).
    void retryLoad();
    // An empty new-patient form; reloads the reference data.
    void clear();

    const QList<City> &cities() const { return _lookups.cities(); }
    const QList<Doctor> &doctors() const { return _lookups.doctors(); }
    const QList<Insurance> &insurances() const { return _lookups.insurances(); }
    const QList<Insurer> &insurers() const { return _lookups.insurers(); }

    // The card's 30 fields, in order.
    static DetailFieldList fields();

    static inline const QString kEnumNames = QStringLiteral("Attendance,Deleted,Gender,FamilyStatus,YesNo");
    static inline const QString kNotLoadedText =
        QStringLiteral("Τα στοιχεία του ασθενή δεν φορτώθηκαν. Η αποθήκευση δεν είναι δυνατή πριν φορτωθούν.");
    static inline const QString kNotSavedText = QStringLiteral("Η αποθήκευση δεν ολοκληρώθηκε.");
    static inline const QString kLoadFailedText = QStringLiteral("Τα στοιχεία του ασθενή δεν φορτώθηκαν.");

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<Result<Unit>> _loadPatient();
    QCoro::Task<Result<Unit>> _loadPatientSteps();
    Result<Unit> failLoad(const Error &error, int form);
    QCoro::Task<Result<Json>> _storePatient();
    QCoro::Task<Result<Json>> _storePatientSteps(SessionScope session);
    // What an answered save says: the stored row, or why it was refused.
    void readStoreReply(const Json &reply, bool apply, bool inserting);
    bool isForeigner() const;

    std::shared_ptr<PatientsRepository> _patientsRepository;
    PatientLookups _lookups;

    OVDetailCardState _state{kLoadFailedText, kNotLoadedText};
    // The AMKA check fills the field the save sends.
    OVFieldLookups *const _checks;
    // By check name: the text the backend refused and its answer.
    QHash<QString, std::pair<QString, QString>> _refusals;
};
