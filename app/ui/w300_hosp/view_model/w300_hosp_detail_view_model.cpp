/*
 * Loads one hospitalization into a flat JSON record, tracks which keys the page changes, and sends
 * only those back. A load fetches the reference lists once, then the record, and keeps a second
 * copy as the baseline that decides what counts as changed. A save passes through local refusals,
 * then backend checks of the patient and ER visit codes, then the write, and ends by running the
 * load again so the page shows what the backend stored. Failures from either path meet in
 * failSave, which sets the last error and emits changed().
 */
#include "ui/w300_hosp/view_model/w300_hosp_detail_view_model.h"
#include "ui/core/widgets/ov_error.h"

#include "ui/core/view_model/ov_choice_items.h"

#include "models/grid/grid_envelope.h"
#include "repositories/clinic_repository.h"
#include "repositories/doctor_repository.h"
#include "repositories/enums_repository.h"
#include "repositories/hosp_repository.h"
#include "repositories/insurance_repository.h"
#include "repositories/insurer_repository.h"
#include "repositories/staff_repository.h"
#include "ui/core/view_model/ov_envelope_messages.h"
#include "ui/core/view_model/ov_kept_action.h"


namespace {

Result<Unit> w300DetailOk() { return Result<Unit>(Ok<Unit>{}); }

// Both the edited record and the loaded one are read through here, so updateField compares the two
// in the same text form.
QString w300DetailText(const Json &map, const QString &key) { return json::textFormOf(map, json::str(key)); }

} // namespace

// _visitOfStay takes a copy of _hosps, not of the parameter, which has been moved from by then.
// This relies on _hosps being declared before _visitOfStay in the class, since members are
// initialized in declaration order. Both records start with the full set of keys, so values can be
// read before the first load.
W300HospDetailViewModel::W300HospDetailViewModel(std::shared_ptr<ClinicRepository> clinics,
                                                 std::shared_ptr<DoctorRepository> doctors,
                                                 std::shared_ptr<EnumsRepository> enums,
                                                 std::shared_ptr<HospRepository> hosps,
                                                 std::shared_ptr<InsuranceRepository> insurances,
                                                 std::shared_ptr<InsurerRepository> insurers,
                                                 std::shared_ptr<StaffRepository> staff,
                                                 std::shared_ptr<PatientsRepository> patients,
                                                 std::shared_ptr<ERRepository> visits, QObject *parent)
    : QObject(parent), loadHosp(new Command0<Unit>([this] { return _loadHosp(); }, this)),
      updateHosp(new Command0<Unit>([this] { return _updateHosp(); }, this)), _clinics(std::move(clinics)),
      _doctors(std::move(doctors)), _enums(std::move(enums)), _hosps(std::move(hosps)),
      _insurances(std::move(insurances)), _insurers(std::move(insurers)), _staff(std::move(staff)),
      _visitOfStay(std::move(patients), std::move(visits), _hosps), _record(emptyHosp()), _loadedRecord(emptyHosp())
{
}

W300HospDetailViewModel::~W300HospDetailViewModel() = default;

// The table drives emptyHosp() and mapReadRow(), so a key added here joins the record by itself.
// The reply key can't be derived from the key: "HospAdmitionDate" is read from
// "hospAdmissionDate", yet "HospAdmitionDoctor" from "hospAdmitionDoctor". Each select's last
// entry must be a name that _loadBootstrap passes to storeRef; two selects share "Doctor".
const QList<W300HospField> &W300HospDetailViewModel::fields()
{
    using K = W300FieldKind;
    static const QList<W300HospField> table{
        {"Ταυτότητα", "Hosp", "hosp", "Κωδικός νοσηλείας", K::Display},
        {nullptr, "HospNpsCode", "hospNpsCode", "Κωδικός NPS νοσηλείας", K::Text},
        {nullptr, "ERInstanceCodeNPS", "erInstanceCodeNps", "Κωδικός NPS επειγόντων", K::Text},
        {nullptr, "ERPatientCodeNPS", "erPatientCodeNps", "Κωδικός NPS ασθενούς ΤΕΠ", K::Text},
        {nullptr, "HospModified", "hospModified", "Τελευταία αλλαγή", K::Display},
        {"Ημερομηνίες", "HospAdmitionDate", "hospAdmissionDate", "Ημερομηνία εισαγωγής", K::Date},
        {nullptr, "HospAdmitionTime", "hospAdmissionTime", "Ώρα εισαγωγής", K::Time},
        {nullptr, "HospScheduledDischargeDate", "hospScheduledDischargeDate", "Προγραμματισμένο εξιτήριο", K::Date},
        {nullptr, "HospDischargeDate", "hospDischargeDate", "Ημερομηνία εξιτηρίου", K::Display},
        {nullptr, "HospDischargeTime", "hospDischargeTime", "Ώρα εξιτηρίου", K::Display},
        {"Ασθενής και ροή", "HospClinic", "hospClinic", "Κλινική", K::Select, "Clinic"},
        {nullptr, "ClinicName", "clinicName", "Όνομα κλινικής", K::Display},
        {nullptr, "HospPatient", "hospPatient", "Κωδικός ασθενούς", K::Text},
        {nullptr, "PatientName", "patientName", "Ασθενής", K::Display},
        {nullptr, "PatientDob", "patientDob", "Ημερομηνία γέννησης", K::Display},
        {nullptr, "PatientCityName", "patientCityName", "Πόλη ασθενούς", K::Display},
        {nullptr, "HospER", "hospER", "Κωδικός επειγόντων", K::Text},
        {nullptr, "HospReferralDoctor", "hospReferralDoctor", "Ιατρός παραπομπής", K::Select, "Doctor"},
        {nullptr, "ReferralDoctorName", "referralDoctorName", "Όνομα ιατρού παραπομπής", K::Display},
        {nullptr, "HospFamilyDoctor", "hospFamilyDoctor", "Οικογενειακός παιδίατρος", K::Select, "Doctor"},
        {nullptr, "FamilyDoctorName", "familyDoctorName", "Όνομα οικογενειακού παιδιάτρου", K::Display},
        {nullptr, "HospAdmitionDoctor", "hospAdmitionDoctor", "Ιατρός εισαγωγής", K::Select, "Staff"},
        {nullptr, "AdmissionDoctorName", "admissionDoctorName", "Όνομα ιατρού εισαγωγής", K::Display},
        {nullptr, "AttendingDoctorName", "attendingDoctorName", "Θεράπων ιατρός", K::Display},
        {nullptr, "RealAttendingDoctorName", "realAttendingDoctorName", "Πραγματικός θεράπων", K::Display},
        {"Ασφαλιστικά", "HospInsurance", "hospInsurance", "Ασφάλιση", K::Select, "HospInsurance"},
        {nullptr, "InsuranceName", "insuranceName", "Όνομα ασφάλισης", K::Display},
        {nullptr, "HospSecondaryInsurance", "hospSecondaryInsurance", "Δευτερεύουσα ασφάλιση", K::Select,
         "HospSecondaryInsurance"},
        {nullptr, "SecondaryInsuranceName", "secondaryInsuranceName", "Όνομα δευτερεύουσας ασφάλισης", K::Display},
        {nullptr, "HospInsurer", "hospInsurer", "Ασφαλιστής", K::Select, "HospInsurer"},
        {nullptr, "InsurerName", "insurerName", "Όνομα ασφαλιστή", K::Display},
        {nullptr, "HospInsurancePercentage", "hospInsurancePercentage", "Ποσοστό βασικής ασφάλισης", K::Text},
        {nullptr, "HospSecondaryInsurancePercentage", "hospSecondaryInsurancePercentage",
         "Ποσοστό δευτερεύουσας ασφάλισης", K::Text},
        {"Παραπομπή και αξιολόγηση", "HospRealRefferal", "hospRealRefferal", "Πραγματική παραπομπή", K::Text},
        {nullptr, "HospTypeOfReferral", "hospTypeOfReferral", "Τύπος παραπομπής", K::Select, "HospTypeOfReferral"},
        {nullptr, "TypeOfReferralDescription", "typeOfReferralDescription", "Περιγραφή τύπου παραπομπής", K::Display},
        {nullptr, "HospCustomerSatisfaction", "hospCustomerSatisfaction", "Ικανοποίηση πελάτη", K::Select,
         "HospCustomerSatisfaction"},
        {nullptr, "CustomerSatisfactionDescription", "customerSatisfactionDescription", "Περιγραφή ικανοποίησης πελάτη",
         K::Display},
        {nullptr, "HospOverallRating", "hospOverallRating", "Συνολική αξιολόγηση", K::Select, "HospOverallRating"},
        {nullptr, "OverallRatingDescription", "overallRatingDescription", "Περιγραφή συνολικής αξιολόγησης", K::Display},
        {nullptr, "HospComments", "hospComments", "Σχόλια νοσηλείας", K::Text},
        {nullptr, "Deleted", "deleted", "Διαγραφή", K::Select, "Deleted"},
        {nullptr, "Pricing", "pricing", "Pricing", K::Display},
        {"Έγγραφα και ανάθεση", "NotePDFLink", "notePdfLink", "Σύνδεσμος PDF σημείωσης", K::Link},
        {nullptr, "MedNoteLink", "medNoteLink", "Σύνδεσμος MedNote", K::Link},
        {nullptr, "ExitirioXrayCategory", "exitirioXrayCategory", "Κατηγορία εξιτηρίου / ακτινογραφίας", K::Display},
        {nullptr, "ExitirioXrayLink", "exitirioXrayLink", "Σύνδεσμος εξιτηρίου / ακτινογραφίας", K::Link},
        {nullptr, "AssignmentReasonS9", "assignmentReasonS9", "Λόγος ανάθεσης S9", K::Display},
        {nullptr, "AssignmentTypeS9", "assignmentTypeS9", "Τύπος ανάθεσης S9", K::Display},
        {nullptr, "AssignmentDoctorS9", "assignmentDoctorS9", "Ιατρός ανάθεσης S9", K::Display},
    };
    return table;
}

// These are exactly the keys of fields() whose kind is not Display or Link. The two lists are kept
// in step by hand: an editable field added only to the table would turn dirty when edited, but
// buildUpdateRequest would leave it out of the body.
const QStringList &W300HospDetailViewModel::writableKeys()
{
    static const QStringList keys{
        "HospNpsCode", "ERInstanceCodeNPS", "ERPatientCodeNPS", "HospAdmitionDate", "HospAdmitionTime",
        "HospScheduledDischargeDate", "HospClinic", "HospPatient", "HospER", "HospReferralDoctor",
        "HospFamilyDoctor", "HospAdmitionDoctor", "HospRealRefferal", "HospTypeOfReferral", "HospInsurance",
        "HospSecondaryInsurance", "HospInsurer", "HospInsurancePercentage", "HospSecondaryInsurancePercentage",
        "HospCustomerSatisfaction", "HospOverallRating", "HospComments", "Deleted"};
    return keys;
}

// Gives every key of fields() an empty text, so a record always has the same shape, whatever a
// reply leaves out.
Json W300HospDetailViewModel::emptyHosp()
{
    Json r = Json::object();
    for (const W300HospField &f : fields())
        r[f.key] = "";
    return r;
}

// Values are stored as text, whatever type the reply used, and under the record's own keys. Reply
// keys that fields() does not name are dropped.
Json W300HospDetailViewModel::mapReadRow(const Json &row)
{
    Json out = emptyHosp();
    for (const W300HospField &f : fields())
        out[f.key] = json::str(json::textFormOf(row, f.replyKey));
    return out;
}

QString W300HospDetailViewModel::toFailureMessage(const QString &text)
{
    const QString t = text.trimmed();
    return t.isEmpty() ? kSaveFailed : t;
}

QString W300HospDetailViewModel::getValue(const QString &key) const { return w300DetailText(_record, key); }

// Looks the code up in the index instead of walking the list. An empty code gives none even though
// the list holds an empty item, so "nothing chosen" is never reported as a chosen item.
std::optional<Enum> W300HospDetailViewModel::getItemForValue(const QString &refKey, const QString &code) const
{
    if (code.isEmpty())
        return std::nullopt;
    const auto index = _refIndex.constFind(refKey);
    if (index == _refIndex.cend())
        return std::nullopt;
    const auto at = index->constFind(code);
    if (at == index->cend())
        return std::nullopt;
    // The position is valid because storeRef replaces the list and its index together.
    return _refData.value(refKey).at(*at);
}

// The text is trimmed before it is compared or stored. None and an empty text read the same
// through getValue, so clearing a field that is already empty changes nothing. The key is not
// checked here; what may be sent is decided in buildUpdateRequest.
void W300HospDetailViewModel::updateField(const QString &key, const std::optional<QString> &value)
{
    std::optional<QString> v = value;
    if (v)
        v = v->trimmed();
    const QString newText = v.value_or(QString());
    // An edit that leaves the text as it was emits nothing, which also stops a page that writes
    // its values back on changed() from looping.
    if (getValue(key) == newText)
        return;
    _record[json::str(key)] = json::fromOptText(v);
    // Dirty means different from the last load, not merely touched. With "12" loaded, typing "13"
    // adds the key, and typing "12" again removes it, so nothing is sent for it.
    if (newText == w300DetailText(_loadedRecord, key))
        _dirty.remove(key);
    else
        _dirty.insert(key);
    Q_EMIT changed();
}

Json W300HospDetailViewModel::buildUpdateRequest() const
{
    Json body = Json::object();
    // "Hosp" names the row to update, so it goes into every body although it is not a writable
    // key.
    body["Hosp"] = _record.contains("Hosp") ? _record.at("Hosp") : Json("");
    // A dirty key was written into _record by updateField, so at() finds it. Walking the writable
    // keys rather than _dirty keeps a display key out of the body even if it was changed.
    for (const QString &key : writableKeys())
        if (_dirty.contains(key))
            body[json::str(key)] = _record.at(json::str(key));
    return body;
}

// Indexes the list as stored, after the empty item may have been put in front, so positions count
// that item. For values "", "5", "7", "5" the index holds 0, 1 and 2; the second "5" stays in the
// list but is not found by code.
void W300HospDetailViewModel::storeRef(const QString &refKey, const QList<Enum> &items)
{
    const QList<Enum> stored = withEmptyFirst(items);
    QHash<QString, qsizetype> index;
    index.reserve(stored.size());
    for (qsizetype i = 0; i < stored.size(); ++i) {
        const QString value = stored.at(i).valueText();
        if (!index.contains(value)) // the first item of a value wins
            index.insert(value, i);
    }
    _refData.insert(refKey, stored);
    _refIndex.insert(refKey, std::move(index));
    ++_refRevision;
}

// For failures of a load: it records the load error besides what failSave does, and leaves
// _saveErrors alone.
Result<Unit> W300HospDetailViewModel::fail(const Error &error)
{
    _loadError = error;
    return failSave(error);
}

// The messages must be in place before the shared overload runs, because that one emits changed()
// and the page may read them at once.
Result<Unit> W300HospDetailViewModel::failSave(const QStringList &errors, const Error &error)
{
    _saveErrors = errors;
    return failSave(error);
}

Result<Unit> W300HospDetailViewModel::failSave(const Error &error)
{
    _lastError = error;
    Q_EMIT changed();
    return Result<Unit>(error);
}

QCoro::Task<Result<Unit>> W300HospDetailViewModel::_loadHosp()
{
    // Holds a share of this object in the coroutine's frame until the load ends. weak_from_this()
    // gives an empty pointer, rather than throwing, when no shared pointer owns the object.
    const std::shared_ptr<W300HospDetailViewModel> keep = weak_from_this().lock();
    std::function<QCoro::Task<Result<Unit>>()> body = [this] { return _loadHospInternal(); };
    // A reply of an unexpected shape: its text, the record as it was.
    std::function<void(const Error &)> onThrow = [this](const Error &e) { fail(e); };
    const Result<Unit> outcome = co_await ovKeptAction<Unit>(keep, body, onThrow);
    co_return outcome;
}

// Both parameters are references and refKey is read after the wait. The caller must therefore
// await this call in the same expression that makes the strings, as _loadBootstrap does.
QCoro::Task<Result<Unit>> W300HospDetailViewModel::_loadEnumRef(const QString &refKey, const QString &enumName)
{
    const Result<QList<Enum>> items = co_await _enums->getEnumValues(enumName);
    if (items.isError())
        co_return Result<Unit>(items.error());
    storeRef(refKey, items.value());
    co_return w300DetailOk();
}

// Fetches the lists one after another and stops at the first failure. Lists stored before it
// remain usable, but the flag is still unset, so the next load fetches them all again.
QCoro::Task<Result<Unit>> W300HospDetailViewModel::_loadBootstrap()
{
    if (_refDataLoaded)
        co_return w300DetailOk();
    static const std::pair<const char *, const char *> enumRefs[] = {
        {"Deleted", "Deleted"},
        {"HospTypeOfReferral", "Attendance"},
        {"HospCustomerSatisfaction", "HospCustomerSatisfaction"},
        {"HospOverallRating", "HandlingSuccessRate"}};
    for (const auto &[refKey, enumName] : enumRefs) {
        const Result<Unit> step = co_await _loadEnumRef(QString::fromLatin1(refKey), QString::fromLatin1(enumName));
        if (step.isError())
            co_return step;
    }
    const auto insurances = co_await _insurances->getInsurancesForDropdown();
    if (insurances.isError())
        co_return Result<Unit>(insurances.error());
    // One reply fills two lists, as the basic and the secondary insurance are chosen from the same
    // names.
    storeRef(QStringLiteral("HospInsurance"), ovNameIdItems(insurances.value()));
    storeRef(QStringLiteral("HospSecondaryInsurance"), ovNameIdItems(insurances.value()));
    const auto insurers = co_await _insurers->getInsurersForDropdown();
    if (insurers.isError())
        co_return Result<Unit>(insurers.error());
    storeRef(QStringLiteral("HospInsurer"), ovNameIdItems(insurers.value()));
    const auto clinics = co_await _clinics->getClinicsForDropdown();
    if (clinics.isError())
        co_return Result<Unit>(clinics.error());
    storeRef(QStringLiteral("Clinic"), ovNameIdItems(clinics.value()));
    const auto doctors = co_await _doctors->getDoctorsForDropdown();
    if (doctors.isError())
        co_return Result<Unit>(doctors.error());
    storeRef(QStringLiteral("Doctor"), ovNameIdItems(doctors.value()));
    const auto staff = co_await _staff->getAttendingDoctors();
    if (staff.isError())
        co_return Result<Unit>(staff.error());
    storeRef(QStringLiteral("Staff"), ovNameIdItems(staff.value()));
    // Set only once every list is stored; from then on a reload of the record skips all these
    // requests.
    _refDataLoaded = true;
    co_return w300DetailOk();
}

// Shared by the load command and the end of a save. Nothing of the record changes until the reply
// has passed all its checks, so a failed load leaves the record, the edits and the save lock as
// they were.
QCoro::Task<Result<Unit>> W300HospDetailViewModel::_loadHospInternal()
{
    const Result<Unit> boot = co_await _loadBootstrap();
    if (boot.isError())
        co_return fail(boot.error());
    _loadWarnings.clear();
    // The id is checked after the reference lists, so an opening without an id still has its
    // drop-downs filled before it is refused.
    const QString id = hospId.value_or(QString()).trimmed();
    if (id.isEmpty())
        co_return fail(Error(FailureKind::Plain, kNoId));
    const Json request{{"Hosp", json::str(id)}};
    const Result<W300ReadEnvelope> reply = co_await _hosps->getW300Detail(request);
    if (reply.isError())
        co_return fail(reply.error());
    const W300ReadEnvelope &envelope = reply.value();
    // A reply can arrive and still carry errors; these fail the load before its rows are looked
    // at.
    if (const std::optional<Error> failure = ovEnvelope::failureOf(ovEnvelope::messages(envelope.errors)))
        co_return fail(*failure);
    _loadWarnings = ovEnvelope::messages(envelope.warnings);
    // mapReadRow finishes before the assignment, so a throw in it keeps the old record. A reply
    // with no rows gives a record of empty texts, and hospId then becomes empty too.
    _record = mapReadRow(envelope.rows.isEmpty() ? Json::object() : envelope.rows.first());
    _loadedRecord = _record;
    _dirty.clear();
    hospId = getValue(QStringLiteral("Hosp"));
    _loadedNpsCode = getValue(QStringLiteral("HospNpsCode"));
    // The record now comes from the backend again, so the lock set by an insert reply is lifted.
    // This is the one place that releases it.
    _insertLock.release();
    _lastError.reset();
    _loadError.reset();
    // A refused save spoke of the record before it loaded.
    _saveErrors.clear();
    Q_EMIT changed();
    co_return w300DetailOk();
}

QCoro::Task<Result<Unit>> W300HospDetailViewModel::_updateHosp()
{
    const std::shared_ptr<W300HospDetailViewModel> keep = weak_from_this().lock();
    std::function<QCoro::Task<Result<Unit>>()> body = [this] { return _sendUpdate(); };
    // The edits and dirty stay, so a second press sends them again.
    std::function<void(const Error &)> onThrow = [this](const Error &e) {
        // The body includes the reload after the write, so a throw there is reported as a failure
        // of the save as well. A blank error text is replaced by the fixed one.
        _saveWarnings.clear();
        failSave(QStringList{toFailureMessage(OVError::userText(e, QString()))}, e);
    };
    const Result<Unit> outcome = co_await ovKeptAction<Unit>(keep, body, onThrow);
    co_return outcome;
}

// The order matters: refusals that need no request come first, then the patient code, then the
// visit, and the write only when all have passed. Each refusal returns before the write and leaves
// the edits dirty.
QCoro::Task<Result<Unit>> W300HospDetailViewModel::_sendUpdate()
{
    const SessionScope session;
    _saveWarnings.clear();
    _saveErrors.clear();
    _lastError.reset();
    // What an earlier save said does not stand over this one while it runs.
    Q_EMIT changed();
    // After an insert reply every save stops here until a load succeeds.
    if (const QString refusal = _insertLock.refusal(); !refusal.isEmpty())
        co_return failSave(QStringList{refusal}, Error(FailureKind::Plain, refusal));
    if (getValue(QStringLiteral("Hosp")).isEmpty())
        co_return failSave(QStringList{kNoTarget}, Error(FailureKind::Plain, kNoTarget));
    // With nothing changed the save succeeds without a request or a reload.
    if (_dirty.isEmpty())
        co_return w300DetailOk();
    Json request = buildUpdateRequest();
    // The codes checked are the ones sent, whatever is typed meanwhile; each
    // goes as the number it writes, which is how the backend knows it.
    const QString typedPatient = json::textFormOf(request, "HospPatient");
    // The typed forms are kept for the checks and their messages, since the loop below may rewrite
    // the codes in the request. If codeNumber reads "0042" as 42, "42" is sent while a refusal
    // still quotes "0042". Text that is not a number stays as typed; the contains() test keeps an
    // unchanged code from being added to the body.
    const QString typedVisit = json::textFormOf(request, "HospER");
    for (const char *key : {"HospPatient", "HospER"})
        if (const auto number = OVVisitOfStay::codeNumber(json::textFormOf(request, key)); number && request.contains(key))
            request[key] = json::str(QString::number(*number));
    // The body holds changed keys only, so the presence of a code means that it was edited.
    const bool patientChanged = request.contains("HospPatient");
    const bool visitChanged = request.contains("HospER");
    // The AMKA of the stay's patient as this save leaves it: every ER row
    // carries its child's, so it is what tells whose the stay's visit is.
    std::optional<QString> amka;
    // Runs before the visit check, which uses the AMKA found here. When only the visit changed,
    // amka stays none and judge() is called without it.
    if (patientChanged) {
        QString found;
        const std::optional<QString> refusal = co_await patientCodeRefusal(typedPatient, &found);
        if (refusal)
            co_return failSave(QStringList{*refusal}, Error(FailureKind::Plain, *refusal));
        amka = found;
    }
    // A stay of one child is never left on another child's visit: a changed
    // patient code is checked against the visit the stay keeps, a changed
    // visit against the patient.
    const QString visit = visitChanged ? typedVisit : getValue(QStringLiteral("HospER"));
    if ((patientChanged || visitChanged) && !visit.isEmpty()) {
        // If the patient goes from 10 to 12 while the stay keeps visit 345, then 345 is checked
        // against 12. If only the visit changes, it is checked against the patient already in the
        // record. An empty visit skips the check.
        const QString patient = patientChanged ? typedPatient : getValue(QStringLiteral("HospPatient"));
        const std::optional<QString> refusal = co_await erCodeRefusal(visit, patient, amka, visitChanged);
        if (refusal)
            co_return failSave(QStringList{*refusal}, Error(FailureKind::Plain, *refusal));
    }
    const Result<W300WriteEnvelope> reply = co_await _hosps->updateW300Hosp(session, request);
    if (reply.isError()) {
        _saveWarnings.clear();
        co_return failSave(QStringList{toFailureMessage(OVError::userText(reply.error(), QString()))}, reply.error());
    }
    const Result<Unit> taken = afterUpdate(reply.value());
    if (taken.isError())
        co_return taken;
    // afterUpdate has already set hospId, which this load reads. A good load clears the save
    // errors but not the save warnings, so the backend's warnings about the save remain to be
    // shown. A failed one is returned as the outcome of the save.
    const Result<Unit> reload = co_await _loadHospInternal();
    co_return reload;
}

// The code is taken by value because it is used after a wait. amka points into the caller's frame,
// which stays alive while it awaits, and is written only when the patient exists.
QCoro::Task<std::optional<QString>> W300HospDetailViewModel::patientCodeRefusal(QString code, QString *amka)
{
    if (code.isEmpty())
        co_return kPatientCodeEmpty;
    // Patients are numbered: anything but a number (a sign, a letter) names
    // no patient, and the backend is not asked.
    const std::optional<qint64> wanted = OVVisitOfStay::codeNumber(code);
    if (!wanted)
        co_return kNoSuchPatient.arg(code);
    const Result<std::optional<QString>> found = co_await _visitOfStay.patientAmka(*wanted);
    // A failed lookup is told apart from a missing patient: here the code may be right, so the
    // message carries the reason of the failure.
    if (found.isError())
        co_return kPatientCheckFailed.arg(code) + QLatin1Char('\n') + found.error().message();
    if (!found.value())
        co_return kNoSuchPatient.arg(code);
    *amka = *found.value();
    co_return std::nullopt;
}

// Goes from cheap to costly: the form of the code, then whether the visit exists, then whether the
// stay has a patient, and last whose visit it is. Any doubt on the way is a refusal, never a pass.
QCoro::Task<std::optional<QString>> W300HospDetailViewModel::erCodeRefusal(QString code, QString patient,
                                                                           std::optional<QString> amka, bool typed)
{
    // A stay may have no ER visit: emptied, the code unlinks it.
    if (code.isEmpty())
        co_return std::nullopt;
    const std::optional<qint64> number = OVVisitOfStay::codeNumber(code);
    if (!number)
        co_return kERCodeNotANumber.arg(code);
    const auto failed = [&code](const QString &why) { return kVisitCheckFailed.arg(code) + QLatin1Char('\n') + why; };
    const Result<std::optional<OVVisitOfStay::Visit>> visit = co_await _visitOfStay.visit(*number);
    if (visit.isError())
        co_return failed(visit.error().message());
    if (!visit.value())
        co_return kNoSuchVisit.arg(code);
    // The patient may be the record's own value, not checked by patientCodeRefusal, so it can be
    // empty or no number here.
    const std::optional<qint64> stayPatient = OVVisitOfStay::codeNumber(patient.trimmed());
    if (!stayPatient)
        co_return kStayWithoutPatient.arg(code);
    const Result<OVVisitOfStay::Verdict> judged = co_await _visitOfStay.judge(*stayPatient, amka, *visit.value());
    if (judged.isError())
        co_return failed(judged.error().message());
    const OVVisitOfStay::Verdict &verdict = judged.value();
    switch (verdict.kind) {
    case OVVisitOfStay::Kind::Ours:
        break;
    case OVVisitOfStay::Kind::AnotherPatient:
        // The same verdict needs two messages: when only the patient was edited, the user never
        // touched the visit code and must be told that the stay is still linked to it.
        if (!typed)
            co_return kStayVisitOfAnotherPatient.arg(code, patient);
        // The first arg() fills %1 and the second the lowest marker left, %2. That holds because
        // the code has passed codeNumber and so brings no marker of its own.
        co_return kVisitOfAnotherPatient.arg(code).arg(*verdict.owner);
    case OVVisitOfStay::Kind::AmkasDiffer:
        co_return kVisitAmkasDiffer.arg(code, patient, OVVisitOfStay::amkasText(verdict));
    }
    co_return std::nullopt;
}

// Turns a write reply into the outcome of the save. On success it only sets hospId; the record
// itself is refreshed by the reload in _sendUpdate.
Result<Unit> W300HospDetailViewModel::afterUpdate(const W300WriteEnvelope &envelope)
{
    _saveErrors = ovEnvelope::messages(envelope.errors);
    _saveWarnings = ovEnvelope::messages(envelope.warnings);
    // The one-argument failSave is used because _saveErrors already holds the backend's full list.
    if (const std::optional<Error> failure = ovEnvelope::failureOf(_saveErrors))
        return failSave(*failure);
    // A reply without data counts as a plain update: isInsert is then not "1", and the id falls
    // back to the record's own.
    const W300WriteData data = envelope.data.value_or(W300WriteData{});
    if (data.isInsert.trimmed() == u"1") {
        // Reported, not reloaded: the record on show is still the one edited.
        _insertLock.lock();
        QStringList lines{kInsertReply};
        if (!data.hosp.trimmed().isEmpty())
            lines << kInsertedIdLine.arg(data.hosp.trimmed());
        // With a replied id of 812 the user sees two lines, the refusal and the new id; without
        // one, only the first. hospId is left untouched, so a reload fetches the hospitalization
        // that was being edited.
        return failSave(lines, Error(FailureKind::Plain, kInsertReply));
    }
    const QString replied = data.hosp.trimmed();
    hospId = replied.isEmpty() ? getValue(QStringLiteral("Hosp")) : replied;
    return w300DetailOk();
}

#include "moc_w300_hosp_detail_view_model.cpp"
