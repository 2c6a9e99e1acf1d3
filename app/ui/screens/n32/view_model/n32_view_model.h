#pragma once

#include "models/clinic/clinic.h"
#include "models/doctor/doctor.h"
#include "models/enums/enum.h"
#include "models/insurance/insurance.h"
#include "models/insurer/insurer.h"
#include "models/staff/staff.h"
#include "ui/core/view_model/ov_lookup_lists.h"
#include "ui/core/view_model/ov_field_lookups.h"
#include "ui/core/view_model/ov_insert_lock.h"
#include "ui/core/widgets/text_controller.h"
#include "ui/screens/n32/models/n32_records.h"
#include "ui/screens/n32/view_model/n32_save_record.h"
#include "ui/screens/n32/view_model/n32_notifiers.h"
#include "ui/screens/n32/view_model/n32_wizard.h"
#include "utils/command.h"
#include "utils/picture_work.h"
#include "utils/session.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>

#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

struct N32SavedAdmission;
struct GetMedImageResponse;
struct GetMedImageResponseData;
struct GetHospResponseData;

// One document slot of the wizard: its type code, its caption, and whether it
// belongs to the ER visit (the other eight belong to the hospitalization).
struct N32Slot {
    QString type;
    QString title;
    bool er;
};

// One upload or delete of a slot's image, with the save it belongs to: the
// save's snapshot gives the case code and the sender.
struct N32DocumentJob {
    std::shared_ptr<const N32SaveRun> run;
    MedImage slot;
};

// Declares a slot's five named members over the indexed ones.
#define N32_SLOT_MEMBERS(file, raw, status, onImage, onStatus, index)                   \
    std::optional<N32PickedFile> file() const { return slotFile(index); }               \
    std::optional<QByteArray> raw() const { return slotRawImage(index); }                \
    OVStatusValue status() const { return slotStatus(index); }                          \
    void onImage(const N32PickedFile &picked) { onUpdateSlotImage(index, picked); }      \
    void onStatus(OVStatusValue value) { onUpdateSlotStatus(index, value); }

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

// One entry of the admission wizard, made by N32Wizard::open for each opening
// of its page: the working records, the controllers of every form field, the
// lookup lists, the step, the busy veil and its text, the last failure, and
// the commands that reach the backend. Its runs write only into it: once a
// newer entry is open, or its page has closed, they land where nobody looks,
// and what a save of it still says names its case. What outlives entries
// (what saves stored, the saves running) is the wizard's. A session's end
// begins the entry on the form again (onInit): an operation begun before
// writes nothing once its await returns.
class N32ViewModel : public QObject, public std::enable_shared_from_this<N32ViewModel> {
    Q_OBJECT
public:
    explicit N32ViewModel(std::shared_ptr<N32Wizard> wizard);
    ~N32ViewModel() override;

    const std::shared_ptr<N32Wizard> &wizard() const { return _wizard; }
    // The page that shows the entry: once it has closed, nobody sees the
    // entry (without one, the entry is seen while it is the wizard's newest).
    void setPage(QWidget *page);

    // ---- commands --------------------------------------------------------
    Command0<Unit> *loadRefData = nullptr;
    Command0<Unit> *searchPatient = nullptr;
    // Loads the admission a card stands for.
    Command1<Unit, TempER> *getPendingAdmission = nullptr;
    Command1<Unit, QString> *searchForPendingAdmissions = nullptr;
    Command1<Unit, QString> *searchForPendingAdmissionsByNps = nullptr;
    Command1<Unit, QString> *searchForPendingAdmissionsByDate = nullptr;
    Command1<Unit, QString> *searchPatientByLastName = nullptr;
    // The save's steps. Each is handed the save it belongs to and works only
    // on that snapshot; it records a refusal in the save's lastError and
    // returns Ok.
    using SaveStep = Command1<Unit, std::shared_ptr<N32SaveRun>>;
    SaveStep *storePatient = nullptr;
    SaveStep *admissionAllowed = nullptr;
    SaveStep *storeHosp = nullptr;
    SaveStep *storeER = nullptr;
    SaveStep *linkERToHosp = nullptr;
    SaveStep *createMednoteLink = nullptr;
    SaveStep *storeHospInitialState = nullptr;
    // The documents.
    Command1<QByteArray, QString> *getImage = nullptr;
    Command1<N32StoredImage, N32DocumentJob> *storeMedImage = nullptr;
    Command1<Unit, N32DocumentJob> *deleteMedImage = nullptr;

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
    // The medical-note document of the hospitalization on the form, made by
    // a save (of any entry) or read with the hospitalization; none without one.
    std::optional<QString> mednoteLink() const;
    // False while the patient on the form is not known to the wizard: a look-up
    // or a load of it failed. The save refuses until a patient is loaded or
    // entered.
    bool patientKnown() const { return _patientKnown; }
    const QList<TempER> &tempER() const { return _pendingAdmissions; }
    QList<Enum> imageTypes() const { return _lookups.enumList(QStringLiteral("MedImageType")); }
    const PatientData &patientData() const { return _patientData; }
    const n32::HospData &hospData() const { return _hospData; }
    const ERData &erData() const { return _erData; }
    const AdmissionData &admissionData() const { return _admissionData; }
    std::optional<QString> npsCode() const { return _hospData.nps; }
    // Why the date of birth was not taken from the AMKA, for beside its
    // field; none when it was, or when nothing was to be derived.
    const std::optional<QString> &dobNotice() const { return _dobNotice; }
    // Set by every onInit, apart from every other entry's of the wizard.
    int entry() const { return _entry; }
    // Whether a save of the admission on the form runs, from this entry or
    // another one of the wizard.
    bool admissionSaving() const;

    // ---- lookup lists ----------------------------------------------------
    // Each with "no choice" first; before its first load, that alone (the
    // clinics: this clinic alone).
    QList<Enum> typesOfReferrals() const;
    QList<Clinic> clinics() const;
    QList<Doctor> doctors() const;
    QList<Staff> staff() const;
    QList<Staff> allStaff() const;
    QList<Insurance> insurances() const;
    QList<Insurer> insurers() const;

    static Clinic defaultClinic() { return Clinic(std::nullopt, QString(QLatin1String(""))); }
    static Doctor defaultDoctor() { return Doctor(std::nullopt, QString(QLatin1String(""))); }
    static Insurance defaultInsurance() { return Insurance(std::nullopt, QString(QLatin1String(""))); }
    static Insurer defaultInsurer() { return Insurer(std::nullopt, QString(QLatin1String(""))); }
    static Staff defaultStaff() { return Staff(std::nullopt, QString(QLatin1String(""))); }
    static Enum defaultTypeOfReferral() { return Enum(QString(QLatin1String("")), std::nullopt); }

    // ---- document slots --------------------------------------------------
    // The ten slots in load and save order: the two of the ER visit, then the
    // eight of the hospitalization.
    static const QList<N32Slot> &slotTable();
    static constexpr int kSlotCount = 10;
    const MedImage &slot(int index) const;
    std::optional<N32PickedFile> slotFile(int index) const { return slot(index).image; }
    std::optional<QByteArray> slotRawImage(int index) const { return slot(index).rawImage; }
    OVStatusValue slotStatus(int index) const { return slot(index).state; }
    // A different picked image, or a different status, replaces the slot.
    void onUpdateSlotImage(int index, const N32PickedFile &picked);
    void onUpdateSlotStatus(int index, OVStatusValue value);
    // The folder button's work: pick, take the image, then the final status.
    // A cancel changes nothing; a file that does not decode puts the slot
    // back as it was and says so.
    QCoro::Task<> pickSlotImage(int index);

    N32_SLOT_MEMBERS(erImage1, erRawImage1, erImage1Status, onUpdateERImage1, onUpdateERImage1Status, 0)
    N32_SLOT_MEMBERS(erImage2, erRawImage2, erImage2Status, onUpdateERImage2, onUpdateERImage2Status, 1)
    N32_SLOT_MEMBERS(admissionImage1, admissionRawImage1, admissionImage1Status, onUpdateAdmissionImage1,
                     onUpdateAdmissionImage1Status, 2)
    N32_SLOT_MEMBERS(admissionImage2, admissionRawImage2, admissionImage2Status, onUpdateAdmissionImage2,
                     onUpdateAdmissionImage2Status, 3)
    N32_SLOT_MEMBERS(admissionImage3, admissionRawImage3, admissionImage3Status, onUpdateAdmissionImage3,
                     onUpdateAdmissionImage3Status, 4)
    N32_SLOT_MEMBERS(admissionImage4, admissionRawImage4, admissionImage4Status, onUpdateAdmissionImage4,
                     onUpdateAdmissionImage4Status, 5)
    N32_SLOT_MEMBERS(admissionImage5, admissionRawImage5, admissionImage5Status, onUpdateAdmissionImage5,
                     onUpdateAdmissionImage5Status, 6)
    N32_SLOT_MEMBERS(admissionImage6, admissionRawImage6, admissionImage6Status, onUpdateAdmissionImage6,
                     onUpdateAdmissionImage6Status, 7)
    N32_SLOT_MEMBERS(admissionImage8, admissionRawImage8, admissionImage8Status, onUpdateAdmissionImage8,
                     onUpdateAdmissionImage8Status, 8)
    N32_SLOT_MEMBERS(admissionImage9, admissionRawImage9, admissionImage9Status, onUpdateAdmissionImage9,
                     onUpdateAdmissionImage9Status, 9)

    // ---- the save ----------------------------------------------------------
    // Stores the whole admission, step by step; reports through the snack
    // bar, the result sheet and the veil. Throws nothing.
    QCoro::Task<> saveTepDetails();
    // The controller's text as typed, or null when it is empty.
    static std::optional<QString> _getControllerText(const TextController *controller);
    // A failure the wizard finds itself. Its text is the message alone: the
    // user reads it in a snack bar.
    static Error wizardFailure(const QString &message) { return Error(FailureKind::Plain, message); }

    // ---- entry and reset -------------------------------------------------
    void onInit();
    void resetData();

    // ---- the search step -------------------------------------------------
    QCoro::Task<> onSearchForPendingAdmissions();
    QCoro::Task<> onSearchForPendingAdmissionsByNps();
    QCoro::Task<> onSearchForPendingAdmissionsByDate();
    // Opens the admission step; with an ER id, loads that pending admission.
    QCoro::Task<> goToTep(std::optional<QString> er = std::nullopt);
    // The same for a card, which may stand for a half-done hospitalization.
    QCoro::Task<> goToTep(TempER card);
    void searchIncident();
    // The patient tab's surname search.
    QCoro::Task<> onSearchForPatient();

    // ---- pickers ---------------------------------------------------------
    // Date and time for the ER date: today and the three days before.
    QCoro::Task<> onSelectDateTime(QWidget *context, TextController *controller);
    // A day for a date field, from firstDate to today.
    QCoro::Task<> onSelectDate(QWidget *page, TextController *controller, QDateTime firstDate);

    // ---- field checks ----------------------------------------------------
    // What a field says against its text, empty when the text is fine: the
    // AMKA and the phone take digits only; the date of birth is a real day,
    // not after today; the order date reads as the save reads it.
    static QString digitsError(const QString &text);
    static QString dateOfBirthError(const QString &text);
    static QString orderDateError(const QString &text);
    // ---- date texts ------------------------------------------------------
    static std::optional<QDateTime> _parseSqlDate(const QString &text);
    static std::optional<QDateTime> _parseFlexibleDate(const QString &text);
    static QString _formatFlexibleDate(const QDateTime &time, bool dateOnly = false);

    // Codes at or above it are not pending.
    static constexpr qint64 kPendingNpsLimit = 452844;
    static inline const QString kNoResults = QStringLiteral("NO_RESULTS");

    // Why a save is refused before anything is sent.
    static inline const QString kPatientUnknownText =
        QStringLiteral("Δεν έχει φορτωθεί ασθενής. Συμπληρώστε το ΑΜΚΑ ή αναζητήστε τον ασθενή πριν από την αποθήκευση.");
    static inline const QString kPatientMayBeStoredText = QStringLiteral(
        "Ο ασθενής μπορεί να έχει ήδη αποθηκευτεί. Συμπληρώστε ξανά το ΑΜΚΑ για να αναζητηθεί πριν από την αποθήκευση.");
    static inline const QString kAdmissionMayBeStoredText = QStringLiteral(
        "Η εισαγωγή μπορεί να έχει ήδη αποθηκευτεί. Ελέγξτε την και ανοίξτε την ξανά από την αναζήτηση πριν από την "
        "αποθήκευση.");
    // Told when the environment or the account changes under the wizard
    // while the admission open on it holds something not stored; the second
    // when it holds nothing of the kind.
    static inline const QString kSessionEndedText =
        QStringLiteral("Η σύνδεση ή το περιβάλλον εργασίας άλλαξε: η εισαγωγή που ήταν ανοιχτή έκλεισε και ό,τι δεν "
                       "είχε αποθηκευτεί δεν στάλθηκε.");
    static inline const QString kSessionClosedText =
        QStringLiteral("Η σύνδεση ή το περιβάλλον εργασίας άλλαξε: η εισαγωγή που ήταν ανοιχτή έκλεισε.");
    static inline const QString kDeletesGivenBackText =
        QStringLiteral("Δεν διαγράφηκαν τα παλιά έγγραφα που αντικαταστάθηκαν: [%1]. Μένουν στα έγγραφα του περιστατικού.");
    static inline const QString kSaveRunningText =
        QStringLiteral("Η προηγούμενη αποθήκευση της εισαγωγής δεν έχει ολοκληρωθεί ακόμη.");
    // "Χρεωστικό" pressed while the admission's save runs.
    static inline const QString kDebitNoteWaitsText =
        QStringLiteral("Η αποθήκευση της εισαγωγής δεν έχει ολοκληρωθεί ακόμη. Πατήστε «Χρεωστικό» όταν ολοκληρωθεί.");
    // A note document an earlier save may have made is not found with the
    // hospitalization: the user is asked before another is made.
    static inline const QString kNoteMayExistText = QStringLiteral(
        "Σε προηγούμενη αποθήκευση της εισαγωγής δεν έγινε γνωστό αν δημιουργήθηκε το ενημερωτικό έγγραφο. Μπορεί να "
        "υπάρχει ήδη, χωρίς σύνδεση με τη νοσηλεία, και δεν βρέθηκε. Να δημιουργηθεί νέο;");
    // A save of an admission another window completed since this one read it.
    static inline const QString kCompletedElsewhereText = QStringLiteral(
        "Η εισαγωγή ολοκληρώθηκε από άλλο παράθυρο της εφαρμογής και δεν στάλθηκε τίποτα. Ανοίξτε την ξανά από την "
        "αναζήτηση για να δείτε τι αποθηκεύτηκε πριν την αλλάξετε.");
    // Stores another window had made, not sent again.
    static inline const QString kDoneElsewhereText =
        QStringLiteral("Είχαν ήδη αποθηκευτεί από άλλο παράθυρο και δεν στάλθηκαν ξανά: %1.");
    // The client's record of its saves could not be kept up to date.
    static inline const QString kRecordTroubleText = QStringLiteral(
        "Η πορεία της αποθήκευσης δεν κρατήθηκε στο αρχείο των εισαγωγών που δεν ολοκληρώθηκαν: %1");
    // A visit an earlier save may have stored could not be looked for.
    static inline const QString kVisitNotCheckedText = QStringLiteral(
        "Σε προηγούμενη αποθήκευση δεν έγινε γνωστό αν αποθηκεύτηκε η επίσκεψη Τ.Ε.Π., και η αναζήτησή της δεν "
        "απάντησε· δεν στάλθηκε νέα. Δοκιμάστε ξανά την αποθήκευση.");
    // The record's unfinished admissions, told when the wizard opens.
    static inline const QString kUnfinishedText =
        QStringLiteral("Εισαγωγές που δεν ολοκληρώθηκαν σε προηγούμενη αποθήκευση:");
    static inline const QString kUnfinishedByCodeText =
        QStringLiteral("αναζητήστε τη με τον κωδικό ΝΠΣ, ανοίξτε τη και πατήστε «Αποθήκευση».");
    // The same advice while a request of the admission may still land.
    static inline const QString kUnfinishedAfterText = QStringLiteral(
        "μετά τις %1 (ως τότε μπορεί ακόμη να φτάσει στον server αίτημα που στάλθηκε χωρίς απάντηση), %2");
    static inline const QString kUnfinishedByAmkaText = QStringLiteral(
        "ξεκινήστε νέα εισαγωγή με το ΑΜΚΑ του ασθενή και πατήστε «Αποθήκευση»· η νοσηλεία που ίσως αποθηκεύτηκε "
        "βρίσκεται και συμπληρώνεται.");
    // A store another window of the account has on its way: left to it.
    static inline const QString kHeldElsewhereText = QStringLiteral(
        "Η εισαγωγή αποθηκεύεται αυτή τη στιγμή και από άλλο παράθυρο της εφαρμογής, που στέλνει: %1. Δεν στάλθηκε "
        "ξανά από εδώ· πατήστε «Αποθήκευση» όταν ολοκληρωθεί εκεί.");
    static inline const QString kSlotsHeldText =
        QStringLiteral("Τα στέλνει αυτή τη στιγμή άλλο παράθυρο της εφαρμογής και δεν στάλθηκαν ξανά από εδώ: [%1]");
    // A store whose request left earlier without a reply (from this window
    // or another, open or closed since) and may still reach the backend: not
    // sent again until its time has passed (%2), unless the backend shows it.
    static inline const QString kMayLandText = QStringLiteral(
        "Αίτημα αποθήκευσης που στάλθηκε νωρίτερα χωρίς να έρθει απάντηση (%1), από αυτό ή άλλο παράθυρο της "
        "εφαρμογής, μπορεί ακόμη να φτάσει στον server. Δεν στάλθηκε ξανά· πατήστε «Αποθήκευση» μετά τις %2.");
    static inline const QString kSlotsMayLandText = QStringLiteral(
        "Είχαν σταλεί νωρίτερα χωρίς να έρθει απάντηση, από αυτό ή άλλο παράθυρο της εφαρμογής, και μπορεί ακόμη να "
        "φτάσουν στον server· δεν στάλθηκαν ξανά. Πατήστε «Αποθήκευση» μετά τις %2: [%1]");
    // A store this save had claimed was taken over by another window while
    // this one was held up before sending it.
    static inline const QString kTakenOverText = QStringLiteral(
        "Δεν στάλθηκε: %1. Όσο αυτό το παράθυρο καθυστερούσε, την αποθήκευση αυτή ανέλαβε άλλο παράθυρο της "
        "εφαρμογής. Ανοίξτε ξανά την εισαγωγή από την αναζήτηση για να δείτε τι αποθηκεύτηκε.");
    // The record could not be read for a store: it was not sent.
    static inline const QString kNotCheckedText = QStringLiteral(
        "Δεν ελέγχθηκε αν άλλο παράθυρο της εφαρμογής στέλνει ήδη: %1, γιατί δεν διαβάστηκε το αρχείο με την πορεία "
        "των αποθηκεύσεων, και δεν στάλθηκε. %2 Πατήστε ξανά «Αποθήκευση».");
    static inline const QString kRecordUnreadText = QStringLiteral(
        "Δεν ελέγχθηκε αν άλλο παράθυρο της εφαρμογής αποθηκεύει ήδη την εισαγωγή, γιατί δεν διαβάστηκε το αρχείο με "
        "την πορεία των αποθηκεύσεων, και δεν στάλθηκε τίποτα. %1 Πατήστε ξανά «Αποθήκευση».");
    static inline const QString kSlotsUncheckedText = QStringLiteral(
        "Δεν ελέγχθηκε αν τα στέλνει ήδη άλλο παράθυρο της εφαρμογής, γιατί δεν διαβάστηκε το αρχείο με την πορεία "
        "των αποθηκεύσεων, και δεν στάλθηκαν· πατήστε ξανά «Αποθήκευση»: [%1]");
    // Documents whose upload got no reply, or a reply that did not confirm it;
    // said first when the rest of the admission was stored.
    static inline const QString kSlotsUnknownText = QStringLiteral("Δεν είναι γνωστό αν αποθηκεύτηκαν τα έγγραφα: [%1]");
    static inline const QString kRestStoredText = QStringLiteral("Τα υπόλοιπα στοιχεία της εισαγωγής αποθηκεύτηκαν.");
    // A visit an earlier save may have stored, found more than once.
    static inline const QString kVisitUnnamedText = QStringLiteral(
        "Σε προηγούμενη αποθήκευση δεν έγινε γνωστό αν αποθηκεύτηκε η επίσκεψη Τ.Ε.Π., και βρέθηκε επίσκεψη με την ίδια "
        "ημερομηνία και ώρα που δεν αναφέρει ασθενή· δεν είναι γνωστό αν είναι αυτή, και δεν στάλθηκε νέα. Ελέγξτε τις "
        "επισκέψεις Τ.Ε.Π. της ημέρας.");
    static inline const QString kVisitAmbiguousText = QStringLiteral(
        "Σε προηγούμενη αποθήκευση δεν έγινε γνωστό αν αποθηκεύτηκε η επίσκεψη Τ.Ε.Π., και βρέθηκαν περισσότερες από μία "
        "επισκέψεις του ασθενή με την ίδια ημερομηνία και ώρα· δεν στάλθηκε νέα. Ελέγξτε τις επισκέψεις Τ.Ε.Π. του "
        "ασθενή.");
    // The record of the saves is held by another window: the save waits.
    static inline const QString kRecordBusyText =
        QStringLiteral("Το αρχείο με την πορεία των αποθηκεύσεων χρησιμοποιείται από άλλο παράθυρο της εφαρμογής. "
                       "Αναμονή έως 3 δευτερόλεπτα ...");
    static inline const QString kNoteWithheldText =
        QStringLiteral("Δεν δημιουργήθηκε νέο ενημερωτικό έγγραφο: μπορεί να υπάρχει από προηγούμενη αποθήκευση.");

Q_SIGNALS:
    void changed();

private:
    friend class N32AmkaFocusNode;
    friend class N32Wizard;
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
    // A document call's failure is shown on the entry it started under only.
    void _documentCallEnded(int entry, const std::optional<Error> &failure);
    // Empties every record of the admission on the form, their fields and
    // flags, its documents and its note link; the search step stays.
    void _resetAdmission();
    // A load or look-up that failed: what an earlier one loaded goes, what
    // the user typed stays, and the failure is told.
    void _forgetLoadedPatient();
    void _failedLoad(const QString &what, const Error &error);
    void _clearError() { _lastError.reset(); }
    void _updateBusyMessage(const QString &text);
    void _resetBusyMessage() { _busyMessage.reset(); }
    void _resetSearch();
    bool _stale(int entry) const { return entry != _entry; }
    // Whether the user sees this entry: the wizard's newest, on its page
    // while that is open.
    bool _onForm() const;
    // Whether the user sees the entry the save started under, not begun
    // again since.
    bool _runShown(const N32SaveRun &run) const;
    // A run's message, said only while the user sees this entry.
    void _tell(const QString &text) const;

    QCoro::Task<Result<Unit>> _loadRefData();
    // After the staff list loaded: the admitting doctor still preset as
    // `preset` becomes the signed-in doctor as that list names them.
    void _presetAdmittingDoctor(const QString &preset);
    // One query of the reference-data load: what ends the load (a stale entry
    // or a failure), or nothing once `take` has kept the reply.
    // Slots made before the image types were known get their descriptions.
    void _describeSlots();
    QCoro::Task<Result<Unit>> _searchPatient();
    QCoro::Task<Result<Unit>> _searchPatientByLastName(QString lastName);
    QCoro::Task<Result<Unit>> _takePatientReply(Result<Json> reply, int entry, std::optional<QString> amka,
                                                std::optional<QString> lastName);
    // The AMKA and date searches: one ER query with the typed value.
    using N32ERSearch = QCoro::Task<Result<Json>> (ERRepository::*)(QString);
    QCoro::Task<Result<Unit>> _searchPendingWith(QString value, N32ERSearch search);
    QCoro::Task<Result<Unit>> _searchForPendingAdmissionsByNps(QString code);
    // `owner`: the hospitalization the NPS-code search found, when a save of
    // this client stored it and stopped part way: its visit is listed as its
    // card whatever the visit's code, unless the backend shows it whole.
    Result<Unit> _takeERReply(const Result<Json> &reply, int entry, const GetHospResponseData *owner = nullptr);
    QCoro::Task<Result<Unit>> _getPendingAdmission(TempER card);
    QCoro::Task<Result<Unit>> _loadERStage(const QString &er, int entry);
    QCoro::Task<Result<Unit>> _loadHospStage(int entry);
    QCoro::Task<Result<Unit>> _loadPatientStage(int entry);
    QCoro::Task<> _runBusy(std::function<QCoro::Task<>()> work);
    Result<Unit> _fail(const Error &error);
    QCoro::Task<Result<Unit>> _loadDocumentsStage(int entry);

    // Documents.
    void _setSlot(int index, const MedImage &slot);
    QCoro::Task<Result<QByteArray>> _getImage(QString link);
    QCoro::Task<Result<N32StoredImage>> _storeMedImage(N32DocumentJob job);
    QCoro::Task<Result<Unit>> _deleteMedImage(N32DocumentJob job);
    QCoro::Task<Result<std::optional<QByteArray>>> _getImageRawData(std::optional<QString> link);
public:
    // True when nothing needed storing or the upload succeeded. The slot's
    // new image goes into the save's snapshot, and into the wizard while the
    // save's entry is the current one.
    QCoro::Task<bool> _storeImage(std::shared_ptr<N32SaveRun> run, MedImage slot, int index);
    // The same outside a save, over a snapshot of now.
    QCoro::Task<bool> _storeImage(MedImage slot, int index);
    QCoro::Task<Result<MedImage>> _loadMedImage(const GetMedImageResponse &reply, QString type);
    static GetMedImageResponseData _filter(const QList<GetMedImageResponseData> &rows, const QString &type);

private:

    // The save's steps over the save they are handed.
    QCoro::Task<Result<Unit>> _storePatient(std::shared_ptr<N32SaveRun> run);
    QCoro::Task<Result<Unit>> _admissionAllowed(std::shared_ptr<N32SaveRun> run);
    QCoro::Task<Result<Unit>> _storeHosp(std::shared_ptr<N32SaveRun> run);
    QCoro::Task<Result<Unit>> _storeER(std::shared_ptr<N32SaveRun> run);
    QCoro::Task<Result<Unit>> _linkERToHosp(std::shared_ptr<N32SaveRun> run);
    QCoro::Task<Result<Unit>> _createMednoteLink(std::shared_ptr<N32SaveRun> run);
    QCoro::Task<Result<Unit>> _storeHospInitialState(std::shared_ptr<N32SaveRun> run);
    std::shared_ptr<N32SaveRun> _startSaveRun();
    // Finds the admission in the client's record of its saves (its stay by
    // id and patient; for a save without a stay, the patient's stays whose
    // insert got no reply), or names a new one; a save of a stay marks
    // itself there as running. False when the record could not be read:
    // nothing may be sent then.
    QCoro::Task<bool> _openRecord(std::shared_ptr<N32SaveRun> run);
    // Right before a store of the save leaves: it is written as on its way,
    // with when it left, and counts as sent. False when the record could not
    // be written: it does not leave. Throws once the session has ended.
    QCoro::Task<bool> _leaving(std::shared_ptr<N32SaveRun> run, N32StoreStep step);
    // The same write for the store or upload the run names as on its way.
    QCoro::Task<bool> _markLeaving(std::shared_ptr<N32SaveRun> run);
    // Asks the record what becomes of a store (see N32SaveRecord::claim),
    // with what the save knows; one it may send is marked as claimed by this
    // window. A record that cannot be read is no claim (unchecked).
    QCoro::Task<N32Claim> _claim(std::shared_ptr<N32SaveRun> run, N32ClaimAsk ask);
    // Writes what the save knows into the record as it is now, each store's
    // outcome at least as far as any save of the admission got; why it could
    // not, if it could not.
    QCoro::Task<std::optional<Error>> _persist(std::shared_ptr<N32SaveRun> run);
    // While the save runs, makes its marks young again before they age out.
    void _keepMarksYoung(const std::shared_ptr<N32SaveRun> &run);
    // Takes the save's marks off the record and writes nothing else.
    QCoro::Task<> _release(std::shared_ptr<N32SaveRun> run);
    // Tells each wait for a record another window holds on the veil.
    AccountStore::OnBusy _recordWait(const std::shared_ptr<N32SaveRun> &run);
    // A record that cannot be written at all: the save goes on without it.
    bool _goUnguarded(const std::shared_ptr<N32SaveRun> &run, const Error &failure);
    void _recordAnswered(const std::shared_ptr<N32SaveRun> &run, const std::optional<Error> &failure);
    template <typename T>
    void _recordAnswered(const std::shared_ptr<N32SaveRun> &run, const Result<T> &answer)
    {
        _recordAnswered(run, answer.isError() ? std::optional<Error>(answer.error()) : std::nullopt);
    }
    // The patient's open stays (id, code, admission day), as the backend
    // lists them for the admission check; none when the list may not be
    // whole.
    struct OpenStay {
        QString hosp;
        QString code;
        QString admissionDate;
    };
    QCoro::Task<Result<std::optional<QList<OpenStay>>>> _openStaysOf(SessionScope scope, QString patient);
    // Whether the patient's one open stay is this one, as the backend lists
    // them; false when it may be another, or there are more.
    QCoro::Task<Result<bool>> _onlyOpenStayIs(std::shared_ptr<N32SaveRun> run);
    // A refused check of a save without a stay: whether the patient's one
    // open stay is the one an earlier save inserted without a reply (its
    // day and code, as the record names them); if so the save continues it.
    QCoro::Task<Result<bool>> _adoptUnknownStay(std::shared_ptr<N32SaveRun> run);
    // The admission check passed for a save without a stay: the patient's
    // admissions whose insert got no reply have nothing open to complete.
    QCoro::Task<> _endUnknownStays(std::shared_ptr<N32SaveRun> run);
    // The visit that names the stay, stored by an ER insert that got no
    // reply; none when there is none. An error when it cannot be looked for.
    QCoro::Task<Result<std::optional<QString>>> _findUnknownVisit(std::shared_ptr<N32SaveRun> run);
    // The stay's document of the slot's type stored by an upload that got no
    // reply (one the slot does not name); none when there is none.
    QCoro::Task<Result<std::optional<MedImage>>> _findUnknownUpload(std::shared_ptr<N32SaveRun> run, MedImage slot);
    // The record's admission of the stay the backend shows (by id and
    // patient, and code; or the stay an insert without a reply stored, by its
    // patient and its code or day). One whose stay is discharged or deleted
    // is dropped from the record; the stores the stay's row shows done (its
    // visit linked, its note document) are marked done, and the initial
    // staff, which no row shows, stays owed.
    QCoro::Task<std::optional<N32RecordedSave>> _recordedStay(GetHospResponseData stay);
    // Once per window: the admissions of this backend and account the
    // record names as unfinished and the backend does not show ended, and
    // how to complete them; a save of one that runs is not among them.
    QCoro::Task<> _tellUnfinished();
    // How an unfinished admission is completed, or nothing when the backend
    // shows it ended (its stay closed or shown done, or its insert never
    // stored): it then leaves the record.
    QCoro::Task<std::optional<QString>> _unfinishedAdvice(SessionScope scope, N32RecordedSave save);
    // Whether the note document may be made over one an earlier request may
    // have made that the stay does not name: the user's answer, asked on the
    // save's wizard; a question left unanswered is a no.
    QCoro::Task<bool> _noteMayBeMade(std::shared_ptr<N32SaveRun> run);
    // The stay's row on the backend, searched by its code: what it shows
    // linked. None when it cannot be read or is not there.
    QCoro::Task<std::optional<GetHospResponseData>> _stayRow(QString nps, QString hosp);
    QCoro::Task<bool> _saveSteps(std::shared_ptr<N32SaveRun> run);
    // A visit found for the admission: the save's, and the form's while its
    // entry is current.
    void _takeVisit(const std::shared_ptr<N32SaveRun> &run, const QString &er);
    QCoro::Task<QStringList> _saveDocuments(std::shared_ptr<N32SaveRun> run);
    void _saveError(const std::shared_ptr<N32SaveRun> &run, const Error &error);
    // A write of the save whose outcome is unknown: an insert is then locked
    // until a load the user asks for (the patient's by a look-up of it).
    void _saveUnsure(const std::shared_ptr<N32SaveRun> &run, const Error &error, OVInsertLock *insert);
    void _saveBusyText(const std::shared_ptr<N32SaveRun> &run, const QString &text);
    // What saves stored for the hospitalization on that backend under that
    // account; null for none (or no id).
    N32SavedAdmission *_savedOf(const SessionKey &session, const std::optional<QString> &hosp) const;
    // Whether the entry on the form shows the admission the save works on:
    // the entry it started from, or one that opened its hospitalization on
    // the same backend under the same account.
    bool _showsAdmissionOf(const N32SaveRun &run) const;
    // The session the client worked for ended: the entry on the form, read
    // from that backend under that account, goes, and the documents still to
    // delete there are told and dropped.
    void _sessionEnded();
    // What the save on its way has stored, what may be stored (the store it
    // awaits) and what it has not sent, as a session that ended leaves it,
    // naming its case when its entry is not the one seen; nothing when no
    // save runs or it has sent nothing yet.
    std::optional<QString> _saveOnItsWayText() const;
    // Keeps what the save has stored so far with its hospitalization, and
    // hands it to the entry on the form if that shows the hospitalization.
    void _keepSaved(const std::shared_ptr<N32SaveRun> &run);
    // Takes into the entry on the form what saves stored for its
    // hospitalization after its load began: ids, documents, and the stored
    // text of each field the user has not changed since the load.
    void _takeSaved();
    // Deletes a replaced document; one whose delete does not go through is
    // told and kept for the next save of the admission.
    QCoro::Task<> _deleteReplaced(std::shared_ptr<N32SaveRun> run, MedImage replaced);
    QCoro::Task<> _retryDeletes(std::shared_ptr<N32SaveRun> run);
    // Every form controller with its text now.
    std::vector<std::pair<TextController *N32ViewModel::*, QString>> _controllerTexts() const;
    QCoro::Task<> _endSave(std::shared_ptr<N32SaveRun> run, std::optional<QString> snack);

    std::shared_ptr<N32Wizard> _wizard;
    QPointer<QWidget> _page;
    bool _paged = false;
    std::optional<QString> _dobNotice;
    OVLookupLists _lookups;
    std::shared_ptr<ERRepository> _erRepository;
    std::shared_ptr<HospRepository> _hospRepository;
    std::shared_ptr<ImageRepository> _imageRepository;
    std::shared_ptr<MedImageRepository> _medImageRepository;
    std::shared_ptr<MednoteRepository> _mednoteRepository;
    std::shared_ptr<PatientsRepository> _patientsRepository;

    PatientData _patientData;
    n32::HospData _hospData;
    ERData _erData;
    AdmissionData _admissionData;

    std::optional<QString> _busyMessage;
    std::optional<Error> _lastError;
    // The backend and account the entry on the form was opened for.
    SessionScope _entryScope;
    // The wizard's, outliving entries: what the saves of this run stored, by
    // backend, account and hospitalization.
    N32SavedAdmissions *const _saved;
    // The revision of the record's admission of the stay this entry loaded,
    // as its load read it: what another window recorded later is not on its
    // form. Each entry's own, set by its own load alone.
    QString _recordSeenStay;
    qint64 _recordSeen = 0;
    // That admission owes stores, as this entry last read or saved it.
    bool _recordOwed = false;
    // The outcome clock's reading up to which the entry on the form holds
    // what saves stored (read with its load, or taken from them).
    int _entrySeen = 0;
    bool _loadingAdmission = false;
    // Every field's text as the entry's load left it; empty for an entry
    // that loaded nothing.
    std::vector<std::pair<TextController *N32ViewModel::*, QString>> _loadedTexts;
    // Every field's text as the entry was last loaded, emptied or saved whole:
    // a field that differs holds typing not stored.
    std::vector<std::pair<TextController *N32ViewModel::*, QString>> _settledTexts;
    // Whether the entry on the form holds anything not stored: typing, a
    // picked document, a save running or stopped part way.
    bool _entryPending() const;
    bool _patientKnown = true;
    // The patient lookups (by AMKA, by surname) fill what a save sends.
    OVFieldLookups *_fieldLookups = nullptr;
    OVInsertLock _patientInsertLock{kPatientMayBeStoredText};
    OVInsertLock _admissionInsertLock{kAdmissionMayBeStoredText};
    // The wizard's: saves still waiting for their replies, of any entry (the
    // one sending is among the wizard's runs).
    int &_savesRunning;
    QList<TempER> _pendingAdmissions;
    // A slot's pick still opening, off the window's thread: the newest (an
    // older one is dropped, its decode stopped), and the slot as it was
    // before the first of them, which a refusal puts back. A new entry
    // drops them all.
    struct SlotPick {
        PictureWait wait;
        MedImage before;
    };
    std::map<int, SlotPick> _slotPicks;

    int _entry = 0;
};
