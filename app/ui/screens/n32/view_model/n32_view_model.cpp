/*
 * Holds the state of one admission form and keeps its text fields in step with the patient,
 * hospitalization and ER records. One table of bindings serves both directions: typing runs a
 * field's handler, which patches the record, and a replaced record is written back to its fields.
 * Commands wrap the asynchronous work, which remembers the entry number it began with and drops
 * its outcome once another entry has started. A snapshot of the settled field texts lets the form
 * tell typing that was not stored from values the program set itself.
 */
#include "ui/screens/n32/view_model/n32_view_model.h"

#include "repositories/er_repository.h"
#include "repositories/hosp_repository.h"
#include "repositories/image_repository.h"
#include "repositories/med_image_repository.h"
#include "repositories/mednote_repository.h"
#include "repositories/patients_repository.h"
#include "ui/core/ui/navigator.h"
#include "ui/core/widgets/ov_error.h"
#include "ui/core/widgets/ov_picker_dialogs.h"
#include "ui/screens/n32/view_model/n32_save_run.h"
#include "ui/screens/n32/view_model/n32_saved.h"
#include "utils/clock.h"
#include "utils/config.h"
#include "utils/snackbar_service.h"

#include <QEvent>

#include <algorithm>

namespace {

// Tells which record a binding reads from, so that _writeControllers can rewrite the fields of one
// record alone. Nothing asks it to write kN32NoRecord, so the search inputs keep their text when a
// record is replaced.
enum N32Record { kN32NoRecord, kN32Patient, kN32Hosp, kN32ER };

// A list from the backend offers "no choice" first, unless it is empty or
// already starts with an empty name.
template <typename T>
QList<T> n32WithEmptyFirst(QList<T> items, const T &emptyItem)
{
    if (!items.isEmpty() && !items.first().name.value_or(QString()).isEmpty())
        items.prepend(emptyItem);
    return items;
}

// Enum entries show their description, so that is tested here instead of a name. The entry put
// first is the default type of referral, which ties this overload to the referral list.
QList<Enum> n32WithEmptyFirst(QList<Enum> items)
{
    if (!items.isEmpty() && !items.first().description.value_or(QString()).isEmpty())
        items.prepend(N32ViewModel::defaultTypeOfReferral());
    return items;
}

using N32List = OVLookupLists::List;

// One query at a time, in this order; the first failure ends the load.
QList<OVLookupLists::Step> n32LookupSteps()
{
    return {{N32List::Enums},          {N32List::Clinics},    {N32List::Doctors}, {N32List::AttendingStaff},
            {N32List::AllStaff},       {N32List::Insurances}, {N32List::Insurers}};
}

// A loaded list with "no choice" first, or before its first load the placeholder.
template <typename T>
QList<T> n32Offered(const OVLookupLists &lookups, N32List list, const QList<T> &loaded, const T &emptyItem,
                    const T &placeholder)
{
    // A list that loaded but is empty stays empty; the placeholder stands in only until the
    // lookups hold the list.
    return lookups.holds(list) ? n32WithEmptyFirst(loaded, emptyItem) : QList<T>{placeholder};
}

// The date n32DobFromAmka puts together is checked by dateOfBirthError against this same format,
// so the two must change together.
const QString kN32DobFormat = QStringLiteral("dd/MM/yyyy");

QStringList n32StaffNames(const QList<Staff> &staff)
{
    // Keeps one name per staff entry, in the same order; an entry without a name gives an empty
    // string rather than being skipped.
    QStringList names;
    for (const Staff &s : staff)
        names << s.name.value_or(QString());
    return names;
}

// "0103121234x" → "01/03/2012": the century is always 20. Nothing when the six
// digits are not a real day, or a day after today.
std::optional<QString> n32DobFromAmka(const QString &amka)
{
    const QString dob = amka.mid(0, 2) + QLatin1Char('/') + amka.mid(2, 2) + QStringLiteral("/20") + amka.mid(4, 2);
    // Digits 150685 give "15/06/2085", a day still to come, so the result is nothing and the
    // caller shows a notice instead of a date. The empty text that dateOfBirthError accepts cannot
    // arise here, as the slashes are always present.
    if (!N32ViewModel::dateOfBirthError(dob).isEmpty())
        return std::nullopt;
    return dob;
}

} // namespace

// One form field's binding: its controller, the record it feeds, how the
// record's value reads, and the field-update handler (none for the search
// inputs and the mother's name).
struct N32ViewModel::Binding {
    // A pointer to member, not to a controller, so that one static table can serve whichever view
    // model it is applied to.
    TextController *N32ViewModel::*controller;
    // One of the N32Record values.
    int record;
    // Empty for the search inputs, so it may be called only after the record has been matched. A
    // missing value is written to the field as an empty text.
    std::function<std::optional<QString>(const N32ViewModel &)> read;
    // Where this is empty, _initControllers connects nothing for the field from the table.
    std::function<void(N32ViewModel &, const QString &)> update;
};

N32AmkaFocusNode::N32AmkaFocusNode(N32ViewModel *owner) : QObject(owner), _owner(owner) {}

// Only watches: the event goes on to the base filter, so the field still handles its own loss of
// focus.
bool N32AmkaFocusNode::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusOut)
        _owner->_onAmkaFocusLost();
    return QObject::eventFilter(watched, event);
}

// Takes the repositories and the saved state from the shared wizard, wires the commands to their
// coroutines, then creates the controllers that later calls dereference. Beginning an entry is
// left to onInit.
N32ViewModel::N32ViewModel(std::shared_ptr<N32Wizard> wizard)
    : activeStep(new N32StepNotifier(this)),
      isBusy(new N32FlagNotifier(false, this)),
      isNewPatient(new N32FlagNotifier(true, this)),
      isHospStored(new N32FlagNotifier(false, this)),
      _wizard(std::move(wizard)),
      // Each entry reads its own lists: an entry left while they load does
      // not hold up, nor fill, the next one's.
      _lookups({.enums = _wizard->repositories().enums,
                .doctors = _wizard->repositories().doctors,
                .insurances = _wizard->repositories().insurances,
                .insurers = _wizard->repositories().insurers,
                .staff = _wizard->repositories().staff,
                .clinics = _wizard->repositories().clinics},
               {QStringLiteral("Attendance"), QStringLiteral("MedImageType")}, n32LookupSteps()),
      _erRepository(_wizard->repositories().er),
      _hospRepository(_wizard->repositories().hosp),
      _imageRepository(_wizard->repositories().images),
      _medImageRepository(_wizard->repositories().medImages),
      _mednoteRepository(_wizard->repositories().mednotes),
      _patientsRepository(_wizard->repositories().patients),
      _patientData(PatientData::empty()),
      _hospData(n32::HospData::empty()),
      _erData(ERData::empty({})),
      _admissionData(AdmissionData::empty({})),
      _saved(&_wizard->saved()),
      _savesRunning(_wizard->savesRunning)
{
    _fieldLookups = new OVFieldLookups(this);
    loadRefData = new Command0<Unit>([this] { return _loadRefData(); }, this);
    searchPatient = new Command0<Unit>([this] { return _searchPatient(); }, this);
    getPendingAdmission = new Command1<Unit, TempER>([this](TempER card) { return _getPendingAdmission(std::move(card)); }, this);
    // The AMKA and date searches share one coroutine and differ only in the repository method
    // handed to it; the search by code needs two queries and has its own.
    searchForPendingAdmissions = new Command1<Unit, QString>(
        [this](QString amka) { return _searchPendingWith(amka, &ERRepository::searchWithAMKA); }, this);
    searchForPendingAdmissionsByNps =
        new Command1<Unit, QString>([this](QString code) { return _searchForPendingAdmissionsByNps(code); }, this);
    searchForPendingAdmissionsByDate = new Command1<Unit, QString>(
        [this](QString date) { return _searchPendingWith(date, &ERRepository::searchWithDate); }, this);
    searchPatientByLastName =
        new Command1<Unit, QString>([this](QString name) { return _searchPatientByLastName(name); }, this);
    // Wraps a member coroutine as a save step. The method pointer is captured by value because the
    // step is run long after this constructor has returned, and the run is passed as a shared
    // pointer so that it lives as long as the step uses it.
    const auto step = [this](QCoro::Task<Result<Unit>> (N32ViewModel::*work)(std::shared_ptr<N32SaveRun>)) {
        return new SaveStep([this, work](std::shared_ptr<N32SaveRun> run) { return (this->*work)(std::move(run)); }, this);
    };
    storePatient = step(&N32ViewModel::_storePatient);
    admissionAllowed = step(&N32ViewModel::_admissionAllowed);
    storeHosp = step(&N32ViewModel::_storeHosp);
    storeER = step(&N32ViewModel::_storeER);
    linkERToHosp = step(&N32ViewModel::_linkERToHosp);
    createMednoteLink = step(&N32ViewModel::_createMednoteLink);
    storeHospInitialState = step(&N32ViewModel::_storeHospInitialState);
    getImage = new Command1<QByteArray, QString>([this](QString link) { return _getImage(link); }, this);
    storeMedImage =
        new Command1<N32StoredImage, N32DocumentJob>([this](N32DocumentJob job) { return _storeMedImage(std::move(job)); }, this);
    deleteMedImage = new Command1<Unit, N32DocumentJob>([this](N32DocumentJob job) { return _deleteMedImage(std::move(job)); }, this);
    _initControllers();
    _initStateObjects();
}

N32ViewModel::~N32ViewModel() = default;

// The table is built on the first call and shared by later view models, so its lambdas take the
// view model as an argument and must not capture this. A field left out of it would get no
// controller, and would be missing from the snapshots that reveal unsaved typing.
const std::vector<N32ViewModel::Binding> &N32ViewModel::_bindings() const
{
    using VM = N32ViewModel;
    using Text = std::optional<QString>;
    const auto none = [](TextController *VM::*c) { return Binding{c, kN32NoRecord, {}, {}}; };
    // Needs two member pointers because PatientData and its Patch are separate types; for the
    // hospitalization one pointer fits both the record and its patch.
    const auto patient = [](TextController *VM::*c, Text PatientData::*field, Text PatientData::Patch::*patch) {
        auto read = [field](const VM &vm) { return vm._patientData.*field; };
        auto update = [field, patch](VM &vm, const QString &text) {
            // Writing a record to its fields fires this handler again, and the equality ends that
            // round trip. A missing value does not equal an empty text, so clearing a filled field
            // can turn "missing" into "empty"; code that reads the record should treat the two
            // alike, as value_or(QString()) does.
            if (vm._patientData.*field == text)
                return;
            PatientData::Patch p;
            p.*patch = text;
            vm._patientData = vm._patientData.copyWith(p);
        };
        // Without a patch member there is nothing to write through, so the binding gets an empty
        // handler: the field shows the record's value but typing does not reach the record.
        return Binding{c, kN32Patient, read, patch ? update : std::function<void(VM &, const QString &)>()};
    };
    const auto hosp = [](TextController *VM::*c, Text n32::HospData::*field) {
        auto read = [field](const VM &vm) { return vm._hospData.*field; };
        auto update = [field](VM &vm, const QString &text) {
            if (vm._hospData.*field == text)
                return;
            n32::HospData::Patch p;
            p.*field = text;
            vm._hospData = vm._hospData.copyWith(p);
        };
        return Binding{c, kN32Hosp, read, update};
    };
    const auto erDate = [](TextController *VM::*c) {
        auto read = [](const VM &vm) { return vm._erData.date; };
        auto update = [](VM &vm, const QString &text) {
            if (vm._erData.date != text)
                vm._erData = vm._erData.copyWith(n32Patch(&ERData::Patch::date, text));
        };
        return Binding{c, kN32ER, read, update};
    };
    using P = PatientData;
    using H = n32::HospData;
    // The AMKA's handler is the asynchronous AMKA change, bound apart.
    static const std::vector<Binding> table{
        none(&VM::amkaSearchController),
        none(&VM::npsSearchController),
        none(&VM::dateSearchController),
        erDate(&VM::dateController),
        hosp(&VM::npsController, &H::nps),
        hosp(&VM::admissionDoctorController, &H::admissionDoctor),
        hosp(&VM::typeOfReferralController, &H::typeOfReferral),
        hosp(&VM::attendingDoctorController, &H::attendingDoctor),
        hosp(&VM::clinicController, &H::clinic),
        hosp(&VM::coAttendingDoctorController, &H::coAttendingDoctor),
        hosp(&VM::communicationDoctorController, &H::communicationDoctor),
        hosp(&VM::curatorDoctorController, &H::curatorDoctor),
        hosp(&VM::hospFamilyDoctorController, &H::familyDoctor),
        hosp(&VM::insuranceController, &H::insurance),
        hosp(&VM::insurerController, &H::insurer),
        hosp(&VM::realReferralController, &H::realReferral),
        hosp(&VM::referralDoctorController, &H::referralDoctor),
        hosp(&VM::secondaryInsuranceController, &H::secondaryInsurance),
        hosp(&VM::supervisorDoctorController, &H::supervisorDoctor),
        hosp(&VM::commentsController, &H::comments),
        Binding{&VM::amkaController, kN32Patient, [](const VM &vm) { return vm._patientData.amka; }, {}},
        patient(&VM::firstNameController, &P::firstName, &P::Patch::firstName),
        patient(&VM::lastNameController, &P::lastName, &P::Patch::lastName),
        patient(&VM::fatherNameController, &P::fatherName, &P::Patch::fatherName),
        patient(&VM::motherNameController, &P::motherName, nullptr),
        patient(&VM::dobController, &P::dob, &P::Patch::dob),
        patient(&VM::phoneController, &P::phone, &P::Patch::phone),
        patient(&VM::addressController, &P::address, &P::Patch::address),
        patient(&VM::familyDoctorController, &P::familyDoctor, &P::Patch::familyDoctor),
    };
    return table;
}

// Has to run before any field is read or written, since _controllerTexts and _writeControllers
// dereference every controller in the table.
void N32ViewModel::_initControllers()
{
    for (const Binding &b : _bindings()) {
        auto *controller = new TextController(this);
        this->*b.controller = controller;
        if (b.update) {
            auto update = b.update;
            connect(controller, &TextController::textChanged, this, [this, update](const QString &t) { update(*this, t); });
        }
    }
    // The task is not awaited: it runs on by itself after the signal returns. That is why
    // _updatePatientAmka takes its text by value, as a reference to the signal's argument would
    // dangle after the first suspension.
    connect(amkaController, &TextController::textChanged, this, [this](const QString &t) { _updatePatientAmka(t); });
}

// Pairs each controller's member pointer with its current text. Snapshots are matched by that
// pointer, not by position.
std::vector<std::pair<TextController *N32ViewModel::*, QString>> N32ViewModel::_controllerTexts() const
{
    std::vector<std::pair<TextController *N32ViewModel::*, QString>> texts;
    for (const Binding &b : _bindings())
        texts.emplace_back(b.controller, (this->*b.controller)->text());
    return texts;
}

void N32ViewModel::_initStateObjects() { amkaFocusNode = new N32AmkaFocusNode(this); }

// The record must be complete before this is called: each setText can run the field's handler at
// once, and the handler stays quiet only if the record already holds the text. With the AMKA set
// on the field first, a look-up could start.
void N32ViewModel::_writeControllers(int record)
{
    for (const Binding &b : _bindings())
        if (b.record == record)
            (this->*b.controller)->setText(b.read(*this).value_or(QString()));
}

void N32ViewModel::_updatePatientControllers() { _writeControllers(kN32Patient); }
void N32ViewModel::_updateHospControllers() { _writeControllers(kN32Hosp); }
void N32ViewModel::_updateERControllers() { _writeControllers(kN32ER); }

namespace {

// Whether an AMKA is looked up: eleven digits, not a temporary "9…" one.
bool n32AmkaIsLookedUp(const QString &text)
{
    return text.size() == 11 && !text.startsWith(QLatin1Char('9'));
}

} // namespace

// Handles an AMKA change in two ways: a text that is not looked up empties the patient at once,
// while one that is looked up runs searchPatient and fills the fields when the answer is in. A
// write that merely shows the record's own AMKA ends at the first test.
QCoro::Task<> N32ViewModel::_updatePatientAmka(QString text)
{
    if (_patientData.amka == text)
        co_return;
    _dobNotice.reset();
    _patientData = _patientData.copyWith(n32Patch(&PatientData::Patch::amka, text));
    if (!n32AmkaIsLookedUp(text)) {
        // The other patient fields belonged to the previous AMKA, so they go with it: deleting one
        // digit of a found patient's AMKA clears the name too.
        _patientData = PatientData::empty().copyWith(n32Patch(&PatientData::Patch::amka, text));
        _updatePatientControllers();
        isNewPatient->setValue(true);
        // Nothing to look up: the user enters the patient, unless a stored
        // hospitalization already has one, which only a look-up finds.
        if (!isHospStored->value())
            _patientKnown = true;
        Q_EMIT changed();
        co_return;
    }
    // The lookup running for an earlier AMKA asks again for this one when
    // it ends: its own answer no longer applies to the field.
    if (searchPatient->running())
        co_return;
    // Keeps the view model alive until the coroutine ends, even if its owner lets go during the
    // look-up. The branches above do not suspend and need no such hold.
    const auto keep = weak_from_this().lock();
    const int entry = _entry;
    isBusy->setValue(true);
    std::optional<Error> thrown;
    try {
        // The text is read afresh on each pass. If the field goes from one full AMKA to another
        // during the query, the loop asks again; if it goes to ten digits, the loop ends with text
        // unlike the field, which is handled below.
        do {
            text = amkaController->text();
            co_await searchPatient->execute();
        } while (!_stale(entry) && amkaController->text() != text && n32AmkaIsLookedUp(amkaController->text()));
    } catch (...) {
        // Held back rather than reported here, so that a failure for an entry or an AMKA the user
        // has since left is dropped by the checks that follow.
        thrown = Error::fromCurrentException();
    }
    if (_stale(entry))
        co_return;
    // Changed meanwhile to an AMKA that is not looked up: that change has
    // already set the fields.
    if (amkaController->text() != text) {
        isBusy->setValue(false);
        Q_EMIT changed();
        co_return;
    }
    if (thrown) {
        _lastError = thrown;
        _forgetLoadedPatient();
    }
    // _searchPatient clears the last error when it starts, so one from before the look-up is not
    // told again. The function returns before the fields are rewritten, which leaves a new
    // patient's typing in place.
    if (_lastError) {
        _tell(OVError::userText(*_lastError));
        isBusy->setValue(false);
        co_return;
    }
    // The date from the backend wins; the AMKA is used only when there is none. The record is
    // patched before the field is set, so the field's handler finds nothing to change.
    if (_patientData.dob.value_or(QString()).isEmpty()) {
        if (const std::optional<QString> dob = n32DobFromAmka(text)) {
            _patientData = _patientData.copyWith(n32Patch(&PatientData::Patch::dob, *dob));
            dobController->setText(*dob);
        } else {
            _dobNotice = QStringLiteral("Η ημερομηνία γέννησης δεν προκύπτει από το ΑΜΚΑ");
        }
    }
    // The look-up changed only the record, so this is where the found or emptied patient reaches
    // the fields.
    _updatePatientControllers();
    isBusy->setValue(false);
    Q_EMIT changed();
}

// An empty text passes, since there is no character to reject. The range test admits 0 to 9 alone,
// not the digits of other scripts: "12a" gives the message, "120" does not.
QString N32ViewModel::digitsError(const QString &text)
{
    const bool digits = std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    return digits ? QString() : QStringLiteral("Μόνο ψηφία");
}

// Empty means not filled in and is no error. Today is accepted, tomorrow is not, and "31/02/2012"
// fails because it is no calendar day.
QString N32ViewModel::dateOfBirthError(const QString &text)
{
    if (text.isEmpty())
        return {};
    const QDate day = QDate::fromString(text, kN32DobFormat);
    return day.isValid() && day <= Clock::now().date() ? QString() : QStringLiteral("Μη έγκυρη ημερομηνία");
}

QString N32ViewModel::orderDateError(const QString &text)
{
    // Asks the save run's own date reader instead of keeping a second format here.
    return text.isEmpty() || N32SaveRun::erDate(text) ? QString() : QStringLiteral("Μη έγκυρη ημερομηνία");
}

// Restores a leading zero: "1031212345" becomes "01031212345", which has eleven characters, and
// setting the text starts its look-up. Ten characters that already begin with 0 are left alone, as
// the missing one is not the first.
void N32ViewModel::_onAmkaFocusLost()
{
    const QString text = amkaController->text();
    if (text.size() == 10 && !text.startsWith(QLatin1Char('0')))
        amkaController->setText(QLatin1Char('0') + text);
}

// Signals a change only when an upgrade is required, which moves the wizard to its error step. For
// other errors the caller signals, as _fail does.
void N32ViewModel::_updateError(const Error &error)
{
    _busyMessage.reset();
    _lastError = error;
    if (OVError::isUpgradeRequired(error)) {
        activeStep->setValue(ActiveStep::error);
        Q_EMIT changed();
    }
}

Result<Unit> N32ViewModel::_fail(const Error &error)
{
    _updateError(error);
    Q_EMIT changed();
    return error;
}

void N32ViewModel::_updateBusyMessage(const QString &text)
{
    _busyMessage = text;
    Q_EMIT changed();
}

QList<Enum> N32ViewModel::typesOfReferrals() const
{
    if (!_lookups.holds(N32List::Enums))
        return {defaultTypeOfReferral()};
    return n32WithEmptyFirst(_lookups.enumList(QStringLiteral("Attendance")));
}

QList<Clinic> N32ViewModel::clinics() const
{
    // Until the clinics load, the offer is a clinic with the configured name, where the other
    // lists offer "no choice".
    return n32Offered(_lookups, N32List::Clinics, _lookups.clinics(), defaultClinic(), Clinic(1, Config::clinicName()));
}

QList<Doctor> N32ViewModel::doctors() const
{
    return n32Offered(_lookups, N32List::Doctors, _lookups.doctors(), defaultDoctor(), defaultDoctor());
}

// The preset admitting doctor is worked out from these names, so changing what this list offers
// can change the preset.
QList<Staff> N32ViewModel::staff() const
{
    return n32Offered(_lookups, N32List::AttendingStaff, _lookups.attendingStaff(), defaultStaff(), defaultStaff());
}

QList<Staff> N32ViewModel::allStaff() const
{
    return n32Offered(_lookups, N32List::AllStaff, _lookups.allStaff(), defaultStaff(), defaultStaff());
}

QList<Insurance> N32ViewModel::insurances() const
{
    return n32Offered(_lookups, N32List::Insurances, _lookups.insurances(), defaultInsurance(), defaultInsurance());
}

QList<Insurer> N32ViewModel::insurers() const
{
    return n32Offered(_lookups, N32List::Insurers, _lookups.insurers(), defaultInsurer(), defaultInsurer());
}

void N32ViewModel::_describeSlots()
{
    // The save's texts name the slots by these descriptions.
    const QList<Enum> types = imageTypes();
    for (int i = 0; i < kSlotCount; ++i)
        if (slot(i).typeDescription.value_or(QString()).isEmpty()) {
            MedImage described = slot(i);
            // The empty image is built only for its description; the slot's own picture and other
            // values stay as they were.
            described.typeDescription = MedImage::empty(described.type.value_or(QString()), types).typeDescription;
            _setSlot(i, described);
        }
}

QCoro::Task<Result<Unit>> N32ViewModel::_loadRefData()
{
    const auto keep = weak_from_this().lock();
    const int entry = _entry;
    _clearError();
    // Taken before the load, because afterwards staff() returns the new names and the old preset
    // could no longer be recognised in the field.
    const QString preset = n32::HospData::admittingDoctor(n32StaffNames(staff()));
    // A reply that comes after another entry began is not taken.
    const Result<Unit> loaded = co_await _lookups.load([this, entry] { return !_stale(entry); });
    if (_stale(entry))
        co_return Ok<Unit>{};
    // Runs even when the load failed: the lists are read one after another, so those before the
    // failure may already be held.
    _presetAdmittingDoctor(preset);
    if (_lookups.holds(N32List::Enums))
        _describeSlots();
    if (loaded.isError())
        co_return _fail(loaded.error());
    Q_EMIT changed();
    co_return Ok<Unit>{};
}

void N32ViewModel::_presetAdmittingDoctor(const QString &preset)
{
    // The staff list now known may name the signed-in doctor otherwise: a
    // new admission's untouched preset follows it.
    const QString now = n32::HospData::admittingDoctor(n32StaffNames(staff()));
    // The field is left alone when the name did not change, when the hospitalization is stored, or
    // when the field no longer shows the old preset because someone chose another doctor.
    if (now == preset || isHospStored->value() || admissionDoctorController->text() != preset)
        return;
    admissionDoctorController->setText(now);
    // The settled text moves along, or _entryPending would take the new preset for typing.
    for (auto &[field, text] : _settledTexts)
        if (field == &N32ViewModel::admissionDoctorController && text == preset)
            text = now;
}

void N32ViewModel::onInit()
{
    // The new number comes first: work of the previous entry still waiting for a reply sees itself
    // as stale and leaves this entry alone.
    _entry = _wizard->nextEntry();
    _slotPicks.clear();
    // Stale work returns without lowering the busy flag, so it is lowered here.
    isBusy->setValue(false);
    activeStep->setValue(ActiveStep::search);
    resetData();
    // Told once the record and the backend have answered, on this entry if
    // it is still the one seen.
    _tellUnfinished();
}

void N32ViewModel::resetData()
{
    _entryScope = SessionScope();
    _clearError();
    _resetBusyMessage();
    _resetAdmission();
    // A new entry is a load the user asked for: nothing unknown stays.
    _patientKnown = true;
    _patientInsertLock.release();
    _admissionInsertLock.release();
    _resetSearch();
    // Taken last, once the fields are emptied and the preset is in, so that later differences are
    // the user's.
    _settledTexts = _controllerTexts();
    Q_EMIT changed();
}

void N32ViewModel::setPage(QWidget *page)
{
    _page = page;
    // Stays set after the page is gone, which lets _onForm tell a view model that never had a page
    // from one whose page has closed.
    _paged = true;
}

bool N32ViewModel::_onForm() const
{
    return _wizard->isCurrent(this) && (!_paged || Navigator::isMounted(_page));
}

bool N32ViewModel::_runShown(const N32SaveRun &run) const
{
    return !_stale(run.entry) && _onForm();
}

void N32ViewModel::_tell(const QString &text) const
{
    if (_onForm())
        SnackbarService::show(text);
}

bool N32ViewModel::admissionSaving() const
{
    // The same stay, by its id or its code, on the same backend and account.
    const auto same = [this](const N32SaveRun &run) {
        if (!(run.scope.key() == _entryScope.key()))
            return false;
        // An id or code has to be present to match; otherwise two new admissions, both without
        // one, would compare equal.
        return (n32SaveHas(run.hosp.hosp) && run.hosp.hosp == _hospData.hosp) ||
               (n32SaveHas(run.hosp.nps) && run.hosp.nps == _hospData.nps);
    };
    return std::any_of(_wizard->runs.begin(), _wizard->runs.end(), [&same](const auto &run) { return same(*run); });
}

bool N32ViewModel::_entryPending() const
{
    if (_savesRunning > 0)
        return true;
    // The search fields hold no part of the admission.
    const auto ofAdmission = [](TextController *N32ViewModel::*c) {
        return c != &N32ViewModel::amkaSearchController && c != &N32ViewModel::npsSearchController &&
               c != &N32ViewModel::dateSearchController;
    };
    const auto now = _controllerTexts();
    for (const auto &[controller, text] : now) {
        if (!ofAdmission(controller))
            continue;
        const auto settled = std::find_if(_settledTexts.begin(), _settledTexts.end(),
                                          [controller = controller](const auto &t) { return t.first == controller; });
        // A field with no settled text counts as changed, as does any difference: comments settled
        // as "" and now "x" make the entry pending.
        if (settled == _settledTexts.end() || settled->second != text)
            return true;
    }
    for (int i = 0; i < kSlotCount; ++i)
        if (slot(i).image && (!slot(i).rawImage || *slot(i).rawImage != slot(i).image->bytes))
            return true;
    // A save of it that stopped part way, in this run or before, as the
    // entry last read the record.
    return n32SaveHas(_hospData.hosp) && *_hospData.hosp == _recordSeenStay && _recordOwed;
}

void N32ViewModel::_sessionEnded()
{
    // Replaced documents still to delete are not deleted in another session:
    // they go back to the user, who is told they stay.
    const QStringList givenBack = _wizard->takeNotDeleted();
    // This and the two values below are read before onInit, which resets the step, the fields and
    // the entry they depend on.
    const bool wasOpen = activeStep->value() != ActiveStep::search;
    // That something was not sent is said only when something was pending.
    const bool pending = wasOpen && _entryPending();
    // A save on its way says what it stored and what it may have.
    const std::optional<QString> saving = _saveOnItsWayText();
    // Nothing read there is shown, or sent, here: not the admission on the
    // form, its lists or the cards of a search.
    _lookups.clear();
    // The lists are cleared first because the reset draws the doctor preset and the document types
    // from them.
    onInit();
    QStringList told;
    if (saving)
        told << *saving;
    else if (wasOpen)
        told << (pending ? kSessionEndedText : kSessionClosedText);
    if (!givenBack.isEmpty())
        told << kDeletesGivenBackText.arg(givenBack.join(QStringLiteral(", ")));
    if (!told.isEmpty())
        SnackbarService::showAtEnd(told.join(QLatin1Char('\n')));
}

// Each record is replaced before its fields are written. Writing the patient can run the AMKA
// handler, which may set _patientKnown while no hospitalization is stored, so callers set that
// flag after this returns.
void N32ViewModel::_resetAdmission()
{
    isNewPatient->setValue(true);
    isHospStored->setValue(false);
    // What saves stored until now is in the backend this entry reads.
    _entrySeen = _saved->clock;
    _saved->forgetStamped();
    _recordSeenStay.clear();
    _recordSeen = 0;
    _recordOwed = false;
    _loadingAdmission = false;
    _loadedTexts.clear();
    _dobNotice.reset();
    _admissionData = AdmissionData::empty(imageTypes());
    _erData = ERData::empty(imageTypes());
    _updateERControllers();
    _hospData = n32::HospData::empty(n32StaffNames(staff()));
    _updateHospControllers();
    _patientData = PatientData::empty();
    _updatePatientControllers();
}

void N32ViewModel::_forgetLoadedPatient()
{
    _patientKnown = false;
    // The fields of a new patient are the user's typing; a loaded one's are not.
    if (isNewPatient->value())
        return;
    // Keeps the AMKA on the form so that the look-up can be repeated. The record takes it from the
    // field, so writing the fields back starts no new look-up.
    _patientData = PatientData::empty().copyWith(n32Patch(&PatientData::Patch::amka, amkaController->text()));
    isNewPatient->setValue(true);
    _updatePatientControllers();
}

void N32ViewModel::_resetSearch()
{
    _pendingAdmissions.clear();
    amkaSearchController->clear();
    npsSearchController->clear();
    dateSearchController->clear();
}

QCoro::Task<> N32ViewModel::onSelectDateTime(QWidget *context, TextController *controller)
{
    const auto keep = weak_from_this().lock();
    const int entry = _entry;
    // The page may close while a picker is open.
    const QPointer<QWidget> page(context);
    const QDateTime now = Clock::now();
    const std::optional<QDateTime> parsed = _parseFlexibleDate(controller->text());
    // 259200 seconds are three days: at 14:00 on 10 May the first day offered is 7 May. A visit
    // dated 1 May opens at 7 May, and a date after today opens at today.
    const QDate first = now.addSecs(-259200).date();
    // An older visit opens the calendar at the first day it offers.
    const QDate initial = std::clamp(parsed ? parsed->date() : now.date(), first, now.date());
    const std::optional<QDate> day = co_await OVPickers::pickDate(context, initial, first, now.date());
    // Checked after each picker, since meanwhile the user may have cancelled, another entry may
    // have begun, or the page may have closed.
    if (!day || _stale(entry) || !page || !Navigator::isMounted(page))
        co_return;
    const QTime initialTime = parsed ? QTime(parsed->time().hour(), parsed->time().minute()) : now.time();
    const std::optional<QTime> time = co_await OVPickers::pickTime(context, initialTime);
    if (!time || _stale(entry) || !page || !Navigator::isMounted(page))
        co_return;
    // Seconds are set to zero, so choosing 14:05 writes "14:05:00". Setting the text also updates
    // the record through the field's handler.
    controller->setText(_formatFlexibleDate(QDateTime(*day, QTime(time->hour(), time->minute(), 0))));
}

QCoro::Task<> N32ViewModel::onSelectDate(QWidget *page, TextController *controller, QDateTime firstDate)
{
    const auto keep = weak_from_this().lock();
    const int entry = _entry;
    const QPointer<QWidget> guard(page);
    const QDate today = Clock::now().date();
    const std::optional<QDateTime> parsed = _parseFlexibleDate(controller->text());
    const QDate first = firstDate.date();
    // std::clamp is undefined when its lower bound exceeds the upper, so a first date after today
    // is lowered to today for this call.
    const QDate initial = std::clamp(parsed ? parsed->date() : today, std::min(first, today), today);
    const std::optional<QDate> day = co_await OVPickers::pickDate(page, initial, first, today);
    if (!day || _stale(entry) || !guard || !Navigator::isMounted(guard))
        co_return;
    controller->setText(day->toString(QStringLiteral("dd/MM/yyyy")));
}

#include "moc_n32_notifiers.cpp"
#include "moc_n32_view_model.cpp"
