#pragma once

#include "models/clinic/clinic.h"
#include "models/doctor/doctor.h"
#include "models/enums/enum.h"
#include "models/insurance/insurance.h"
#include "models/insurer/insurer.h"
#include "models/staff/staff.h"
#include "ui/core/widgets/text_controller.h"
#include "ui/screens/n32/models/n32_records.h"
#include "ui/screens/n32/view_model/n32_notifiers.h"
#include "utils/command.h"

#include <QDateTime>
#include <QObject>

#include <memory>
#include <optional>
#include <vector>

class ClinicRepository;
class DoctorRepository;
class EnumsRepository;
class ERRepository;
class HospRepository;
class ImageRepository;
class InsuranceRepository;
class InsurerRepository;
class MedImageRepository;
class MednoteRepository;
class PatientsRepository;
class StaffRepository;
class N32ViewModel;

// Watches the AMKA field's editor: when it loses focus, a ten-digit AMKA that
// does not begin with "0" gets one in front (which starts the look-up).
class N32AmkaFocusNode : public QObject {
    Q_OBJECT
public:
    explicit N32AmkaFocusNode(N32ViewModel *owner);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    N32ViewModel *_owner;
};

// The one view model of the admission wizard, app-wide: the working records,
// the controllers of every form field, the lookup lists, the step, the busy
// veil and its text, the last failure, and the commands that reach the
// backend. It outlives the page; every entry through onInit starts a new
// entry number, and an operation begun under an older one writes nothing once
// its await returns.
class N32ViewModel : public QObject, public std::enable_shared_from_this<N32ViewModel> {
    Q_OBJECT
public:
    N32ViewModel(std::shared_ptr<ClinicRepository> clinicRepository, std::shared_ptr<DoctorRepository> doctorRepository,
                 std::shared_ptr<EnumsRepository> enumsRepository, std::shared_ptr<ERRepository> erRepository,
                 std::shared_ptr<HospRepository> hospRepository, std::shared_ptr<ImageRepository> imageRepository,
                 std::shared_ptr<InsuranceRepository> insuranceRepository,
                 std::shared_ptr<InsurerRepository> insurerRepository,
                 std::shared_ptr<MedImageRepository> medImageRepository,
                 std::shared_ptr<MednoteRepository> mednoteRepository,
                 std::shared_ptr<PatientsRepository> patientsRepository,
                 std::shared_ptr<StaffRepository> staffRepository);
    ~N32ViewModel() override;

    // ---- commands --------------------------------------------------------
    Command0<Unit> *loadRefData = nullptr;
    Command0<Unit> *searchPatient = nullptr;
    Command1<Unit, QString> *getPendingAdmission = nullptr;
    Command1<Unit, QString> *searchForPendingAdmissions = nullptr;
    Command1<Unit, QString> *searchForPendingAdmissionsByNps = nullptr;
    Command1<Unit, QString> *searchForPendingAdmissionsByDate = nullptr;
    Command1<Unit, QString> *searchPatientByLastName = nullptr;

    // ---- notifiers -------------------------------------------------------
    N32StepNotifier *const activeStep;
    N32FlagNotifier *const isBusy;
    N32FlagNotifier *const isNewPatient;
    N32FlagNotifier *const isHospStored;

    // ---- controllers -----------------------------------------------------
    TextController *amkaSearchController = nullptr;
    TextController *npsSearchController = nullptr;
    TextController *dateSearchController = nullptr;
    TextController *dateController = nullptr;
    TextController *npsController = nullptr;
    TextController *admissionDoctorController = nullptr;
    TextController *typeOfReferralController = nullptr;
    TextController *attendingDoctorController = nullptr;
    TextController *clinicController = nullptr;
    TextController *coAttendingDoctorController = nullptr;
    TextController *communicationDoctorController = nullptr;
    TextController *curatorDoctorController = nullptr;
    TextController *hospFamilyDoctorController = nullptr;
    TextController *insuranceController = nullptr;
    TextController *insurerController = nullptr;
    TextController *realReferralController = nullptr;
    TextController *referralDoctorController = nullptr;
    TextController *secondaryInsuranceController = nullptr;
    TextController *supervisorDoctorController = nullptr;
    TextController *commentsController = nullptr;
    TextController *amkaController = nullptr;
    TextController *firstNameController = nullptr;
    TextController *lastNameController = nullptr;
    TextController *fatherNameController = nullptr;
    TextController *motherNameController = nullptr;
    TextController *dobController = nullptr;
    TextController *phoneController = nullptr;
    TextController *addressController = nullptr;
    TextController *familyDoctorController = nullptr;
    N32AmkaFocusNode *amkaFocusNode = nullptr;

    // ---- state -----------------------------------------------------------
    const std::optional<QString> &busyMessage() const { return _busyMessage; }
    const std::optional<Error> &lastError() const { return _lastError; }
    const std::optional<QString> &mednoteLink() const { return _mednoteLink; }
    const QList<TempER> &tempER() const { return _pendingAdmissions; }
    const QList<Enum> &imageTypes() const { return _imageTypes; }
    const PatientData &patientData() const { return _patientData; }
    const n32::HospData &hospData() const { return _hospData; }
    const ERData &erData() const { return _erData; }
    const AdmissionData &admissionData() const { return _admissionData; }
    std::optional<QString> npsCode() const { return _hospData.nps; }
    // Raised by every onInit.
    int entry() const { return _entry; }

    // ---- lookup lists ----------------------------------------------------
    const QList<Enum> &typesOfReferrals() const { return _typesOfReferrals; }
    const QList<Clinic> &clinics() const { return _clinics; }
    const QList<Doctor> &doctors() const { return _doctors; }
    const QList<Staff> &staff() const { return _staff; }
    const QList<Staff> &allStaff() const { return _allStaff; }
    const QList<Insurance> &insurances() const { return _insurances; }
    const QList<Insurer> &insurers() const { return _insurers; }

    static Clinic defaultClinic() { return Clinic(std::nullopt, QString(QLatin1String(""))); }
    static Doctor defaultDoctor() { return Doctor(std::nullopt, QString(QLatin1String(""))); }
    static Insurance defaultInsurance() { return Insurance(std::nullopt, QString(QLatin1String(""))); }
    static Insurer defaultInsurer() { return Insurer(std::nullopt, QString(QLatin1String(""))); }
    static Staff defaultStaff() { return Staff(std::nullopt, QString(QLatin1String(""))); }
    static Enum defaultTypeOfReferral() { return Enum(QString(QLatin1String("")), std::nullopt); }

    // ---- entry and reset -------------------------------------------------
    void onInit();
    void resetData();

    // ---- the search step -------------------------------------------------
    QCoro::Task<> onSearchForPendingAdmissions();
    QCoro::Task<> onSearchForPendingAdmissionsByNps();
    QCoro::Task<> onSearchForPendingAdmissionsByDate();
    // Opens the admission step; with an ER id, loads that pending admission.
    QCoro::Task<> goToTep(std::optional<QString> er = std::nullopt);
    void searchIncident();
    // The patient tab's surname search.
    QCoro::Task<> onSearchForPatient();

    // ---- pickers ---------------------------------------------------------
    // Date and time for the ER date: today and the three days before.
    QCoro::Task<> onSelectDateTime(QWidget *context, TextController *controller);
    // A day for a date field, from firstDate to today.
    QCoro::Task<> onSelectDate(QWidget *page, TextController *controller, QDateTime firstDate);

    // ---- date texts ------------------------------------------------------
    static std::optional<QDateTime> _parseSqlDate(const QString &text);
    static std::optional<QDateTime> _parseFlexibleDate(const QString &text);
    static QString _formatFlexibleDate(const QDateTime &time, bool dateOnly = false);

    // Codes at or above it are not pending.
    static constexpr qint64 kPendingNpsLimit = 452844;
    static inline const QString kNoResults = QStringLiteral("NO_RESULTS");

Q_SIGNALS:
    void changed();

private:
    friend class N32AmkaFocusNode;
    struct Binding;

    void _initControllers();
    void _initStateObjects();
    const std::vector<Binding> &_bindings() const;
    void _updatePatientControllers();
    void _updateHospControllers();
    void _updateERControllers();
    void _writeControllers(int record);
    QCoro::Task<> _updatePatientAmka(QString text);
    void _onAmkaFocusLost();

    void _updateError(const Error &error);
    void _clearError() { _lastError.reset(); }
    void _updateBusyMessage(const QString &text);
    void _resetBusyMessage() { _busyMessage.reset(); }
    void _resetSearch();
    bool _stale(int entry) const { return entry != _entry; }

    QCoro::Task<Result<Unit>> _loadRefData();
    QCoro::Task<Result<Unit>> _searchPatient();
    QCoro::Task<Result<Unit>> _searchPatientByLastName(QString lastName);
    QCoro::Task<Result<Unit>> _takePatientReply(Result<Json> reply, int entry, std::optional<QString> amka,
                                                std::optional<QString> lastName);
    QCoro::Task<Result<Unit>> _searchForPendingAdmissions(QString amka);
    QCoro::Task<Result<Unit>> _searchForPendingAdmissionsByNps(QString code);
    QCoro::Task<Result<Unit>> _searchForPendingAdmissionsByDate(QString date);
    Result<Unit> _takeERReply(const Result<Json> &reply, int entry);
    QCoro::Task<Result<Unit>> _getPendingAdmission(QString er);
    QCoro::Task<Result<Unit>> _loadERStage(const QString &er, int entry);
    QCoro::Task<Result<Unit>> _loadHospStage(int entry);
    QCoro::Task<Result<Unit>> _loadPatientStage(int entry);
    QCoro::Task<> _runBusy(std::function<QCoro::Task<>()> work);
    Result<Unit> _fail(const Error &error);

    std::shared_ptr<ClinicRepository> _clinicRepository;
    std::shared_ptr<DoctorRepository> _doctorRepository;
    std::shared_ptr<EnumsRepository> _enumsRepository;
    std::shared_ptr<ERRepository> _erRepository;
    std::shared_ptr<HospRepository> _hospRepository;
    std::shared_ptr<ImageRepository> _imageRepository;
    std::shared_ptr<InsuranceRepository> _insuranceRepository;
    std::shared_ptr<InsurerRepository> _insurerRepository;
    std::shared_ptr<MedImageRepository> _medImageRepository;
    std::shared_ptr<MednoteRepository> _mednoteRepository;
    std::shared_ptr<PatientsRepository> _patientsRepository;
    std::shared_ptr<StaffRepository> _staffRepository;

    PatientData _patientData;
    n32::HospData _hospData;
    ERData _erData;
    AdmissionData _admissionData;

    std::optional<QString> _busyMessage;
    std::optional<Error> _lastError;
    std::optional<QString> _mednoteLink;
    QList<TempER> _pendingAdmissions;
    QList<Enum> _imageTypes;

    QList<Enum> _typesOfReferrals;
    QList<Clinic> _clinics;
    QList<Doctor> _doctors;
    QList<Staff> _staff;
    QList<Staff> _allStaff;
    QList<Insurance> _insurances;
    QList<Insurer> _insurers;

    int _entry = 0;
};
