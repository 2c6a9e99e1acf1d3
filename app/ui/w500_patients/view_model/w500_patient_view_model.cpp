#include "ui/w500_patients/view_model/w500_patient_view_model.h"

#include "ui/core/view_model/ov_choice_items.h"

#include "models/patient/patient_list.h"
#include "models/patient/patient_response.h"
#include "registry.h"
#include "repositories/city_repository.h"
#include "repositories/doctor_repository.h"
#include "repositories/enums_repository.h"
#include "repositories/insurance_repository.h"
#include "repositories/insurer_repository.h"
#include "repositories/patients_repository.h"
#include "ui/core/view_model/ov_kept_action.h"
#include "ui/core/widgets/ov_error.h"
#include "utils/utils.h"

#include <QRegularExpression>
#include <qcorosignal.h>

namespace {

// The AMKA check's answer as text: plain text, or a JSON text unwrapped.
QString answerText(const QString &reply)
{
    const QString t = reply.trimmed();
    if (t.size() >= 2 && t.startsWith(QLatin1Char('"')) && t.endsWith(QLatin1Char('"'))) {
        try {
            const Json parsed = json::parse(t.toUtf8());
            if (parsed.is_string())
                return json::qs(parsed.get<std::string>()).trimmed();
        } catch (...) {
        }
    }
    return t;
}

// An AMKA answer that may replace the typed one: eleven digits.
bool isElevenDigits(const QString &answer)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]{11}$"));
    return digits.match(answer).hasMatch();
}

// The text a card shows for a failed request.
QString failureText(const Error &error)
{
    return OVError::userText(error);
}

} // namespace

W500PatientViewModel::W500PatientViewModel(std::shared_ptr<CityRepository> cityRepository,
                                           std::shared_ptr<DoctorRepository> doctorRepository,
                                           std::shared_ptr<EnumsRepository> enumsRepository,
                                           std::shared_ptr<InsuranceRepository> insuranceRepository,
                                           std::shared_ptr<InsurerRepository> insurerRepository,
                                           std::shared_ptr<PatientsRepository> patientsRepository, QObject *parent)
    : QObject(parent), loadPatient(new Command0<Unit>([this] { return _loadPatient(); }, this)),
      storePatient(new Command0<Json>([this] { return _storePatient(); }, this)),
      _patientsRepository(std::move(patientsRepository)),
      _lookups({std::move(enumsRepository), std::move(cityRepository), std::move(doctorRepository),
                std::move(insuranceRepository), std::move(insurerRepository)},
               kEnumNames.split(QLatin1Char(',')), PatientLookups::EmptyChoice::AsSent),
      _checks(new OVFieldLookups(this))
{
}

W500PatientViewModel::~W500PatientViewModel() = default;

std::shared_ptr<W500PatientViewModel> W500PatientViewModel::fromRegistry(Registry &r)
{
    return std::make_shared<W500PatientViewModel>(r.get<CityRepository>(), r.get<DoctorRepository>(),
                                                  r.get<EnumsRepository>(), r.get<InsuranceRepository>(),
                                                  r.get<InsurerRepository>(), r.get<PatientsRepository>());
}

DetailFieldList W500PatientViewModel::fields()
{
    auto text = [](const char *label, const char *key, bool readOnly = false, bool required = false,
                   std::optional<QString> fn = std::nullopt) {
        return std::make_shared<TextDetailField>(QString::fromUtf8(label), QString::fromLatin1(key), readOnly, required, fn);
    };
    auto select = [](const char *label, const char *key, const char *list, bool required = false) {
        return std::make_shared<SelectDetailField>(QString::fromUtf8(label), QString::fromLatin1(key),
                                                   QString::fromLatin1(list), false, required);
    };
    auto date = [](const char *label, const char *key, bool required) {
        return std::make_shared<DateDetailField>(QString::fromUtf8(label), QString::fromLatin1(key), false, required);
    };
    return DetailFieldList{
        text("Patient", "Patient", true),
        text("Ονοματεπώνυμο ασθενή", "PatientName", false, true),
        select("Φύλο", "GenderId", "Gender", true),
        date("Ημ.γέννησης", "DOB", true),
        text("Ηλικία", "Age", true),
        text("ΑΜΚΑ", "AMKA", false, false, QStringLiteral("fnAMKA")),
        select("Αλλοδαπός", "IsForeignerId", "YesNo"),
        text("Ονοματεπώνυμο πατέρα", "FatherName"),
        text("Ονοματεπώνυμο μητέρας", "MotherName"),
        select("Κύρια ιδ. ασφάλιση", "PrimaryInsuranceId", "Insurance"),
        select("Δευτερεύουσα ασφάλιση", "SecondaryInsuranceId", "Insurance"),
        text("Κινητό μητέρας", "MotherMobile"),
        text("Email μητέρας", "MotherEmail"),
        text("Κινητό πατέρα", "FatherMobile"),
        text("Email πατέρα", "FatherEmail"),
        select("Οικογενειακή κατάσταση", "FamilyStatusId", "FamilyStatus"),
        text("Διεύθυνση", "Address"),
        select("Περιοχή", "CityId", "City", true),
        text("Σταθερό τηλέφωνο οικίας", "Phone"),
        select("Πραγματική σύσταση", "AttendanceId", "Attendance"),
        select("Πραγματικός πρώτος συστήσας", "RecommenderDoctorId", "Doctor"),
        select("Πρώτος συστήσας στο ΝΠΣ", "SystemRecommenderDoctorId", "Doctor"),
        select("Οικογενειακός παιδίατρος", "FamilyDoctorId", "Doctor"),
        select("Ασφαλιστής", "InsurerId", "Insurer"),
        text("Δημιουργία εγγραφής από", "CreatedBy", true),
        text("Δημιουργία εγγραφής", "CreatedAt", true),
        text("Καταχώρηση από", "ModifiedBy", true),
        text("Τελευταία αλλαγή", "ModifiedAt", true),
        text("Παρατηρήσεις", "Notes"),
        select("Deleted", "Deleted", "Deleted"),
    };
}

Json W500PatientViewModel::_defaultFilter() const
{
    Json map = Json::object();
    map["Top"] = 1;
    map["Filter"] = Json{{"Patient", patientId ? Json(*patientId) : Json(nullptr)}};
    map["Options"] = Json{{"IncludeHospCount", 1}, {"IncludeEnumValues", 1}, {"IncludeAge", 1}};
    return map;
}

QList<Enum> W500PatientViewModel::getItems(const QString &refDataKey) const
{
    if (refDataKey == u"City")
        return ovNameIdItems(_lookups.cities(), OVNameIds::NoValueWithoutPk);
    if (refDataKey == u"Doctor")
        return ovNameIdItems(_lookups.doctors(), OVNameIds::NoValueWithoutPk);
    if (refDataKey == u"Insurance")
        return ovNameIdItems(_lookups.insurances(), OVNameIds::NoValueWithoutPk);
    if (refDataKey == u"Insurer")
        return ovNameIdItems(_lookups.insurers(), OVNameIds::NoValueWithoutPk);
    return _lookups.enumList(refDataKey);
}

std::optional<Enum> W500PatientViewModel::getItemForValue(const QString &refDataKey, const QString &text) const
{
    return ovItemForValue(getItems(refDataKey), text);
}

void W500PatientViewModel::updateField(const QString &key, const Json &value)
{
    const std::string k = key.toStdString();
    const Json *old = json::find(record, k);
    if (old && *old == value)
        return;
    record[k] = value;
    Q_EMIT changed();
}

void W500PatientViewModel::refresh()
{
    if (!patientId)
        return;
    retryLoad();
}

void W500PatientViewModel::retryLoad()
{
    loadPatient->clearResult();
    loadPatient->execute();
}

void W500PatientViewModel::clear()
{
    record = Json::object();
    patientId.reset();
    _refusals.clear();
    _state.newForm();
    loadPatient->clearResult();
    loadPatient->execute();
}

QCoro::Task<Result<Unit>> W500PatientViewModel::_loadPatient()
{
    // A page closed during the load drops its pointer; this one keeps the
    // view model until the load has ended.
    const std::shared_ptr<W500PatientViewModel> keep = weak_from_this().lock();
    std::function<QCoro::Task<Result<Unit>>()> body = [this] { return _loadPatientSteps(); };
    std::function<void(const Error &)> onThrow = [this, form = _state.form()](const Error &error) { failLoad(error, form); };
    const Result<Unit> outcome = co_await ovKeptAction<Unit>(keep, body, onThrow);
    co_return outcome;
}

Result<Unit> W500PatientViewModel::failLoad(const Error &error, int form)
{
    // A new form started meanwhile has nothing to do with this failure.
    if (_state.isCurrent(form))
        _state.loadFailed(error);
    Q_EMIT changed();
    return Result<Unit>(error);
}

QCoro::Task<Result<Unit>> W500PatientViewModel::_loadPatientSteps()
{
    const int form = _state.form();
    _state.loadStarted();

    // Lists that came in before a failure stay: a new card keeps its choices.
    Result<Unit> lookups = co_await _lookups.load();
    if (lookups.isError())
        co_return failLoad(lookups.error(), form);
    _state.listsLoaded();

    if (patientId && _state.isCurrent(form)) {
        const qint64 id = *patientId;
        Json request = _defaultFilter();
        Result<Json> reply = co_await _patientsRepository->getPatient(request);
        if (reply.isError())
            co_return failLoad(reply.error(), form);
        const GetPatientResponse response = GetPatientResponse::fromJson(reply.value());
        if (response.data.isEmpty()) {
            // No such patient: the card must not become a new-patient form.
            const QString why = response.errors.isEmpty()
                                    ? QStringLiteral("Δεν βρέθηκε ασθενής με κωδικό %1.").arg(id)
                                    : response.errors.join(QLatin1Char('\n'));
            co_return failLoad(Error(FailureKind::Plain, why), form);
        }
        if (_state.isCurrent(form)) {
            record = response.data.first().toJson();
            _refusals.clear();
            _state.recordShown();
            _state.asStored(record);
        }
    }
    Q_EMIT changed();
    co_return Result<Unit>(Ok<Unit>{});
}

QCoro::Task<Result<Json>> W500PatientViewModel::_storePatient()
{
    const std::shared_ptr<W500PatientViewModel> keep = weak_from_this().lock();
    // The press's session: the save may wait for an AMKA check, and leaves
    // under the session it was asked in or not at all.
    std::function<QCoro::Task<Result<Json>>()> body = [this, session = SessionScope()] { return _storePatientSteps(session); };
    std::function<void(const Error &)> onThrow = [this](const Error &e) {
        storeFailure = failureText(e);
        Q_EMIT changed();
    };
    const Result<Json> outcome = co_await ovKeptAction<Json>(keep, body, onThrow);
    co_return outcome;
}

QCoro::Task<Result<Json>> W500PatientViewModel::_storePatientSteps(SessionScope session)
{
    // An AMKA check still running may yet replace the AMKA: save what it answers.
    co_await _checks->settled();

    std::optional<QString> refusal = saveRefusal();
    // A value its own check refused is not sent.
    for (const auto &f : fields())
        if (const QString refused = refusalOf(f->key); !refusal && !refused.isEmpty())
            refusal = refused;
    if (refusal) {
        storeFailure = *refusal;
        Q_EMIT changed();
        co_return Result<Json>(Error(FailureKind::Plain, *refusal));
    }

    // A new patient has no "Patient" yet: the match is null.
    const int form = _state.form();
    const Json *id = json::find(record, "Patient");
    const bool inserting = json::textFormOf(record, "Patient").trimmed().isEmpty();
    Json body = Json::object();
    body["Match"] = Json{{"Patient", id ? *id : Json(nullptr)}};
    body["Data"] = record;
    body["Options"] = Json{{"StrictNames", 1}, {"NormalizePhones", 1}};
    Result<Json> reply = co_await _patientsRepository->storePatient(session, body);
    // A new form started meanwhile keeps its own record; the outcome is still told.
    const bool apply = _state.isCurrent(form);
    // The service copies the foreigner flag into the data it sends; the
    // record is that data, so it gains the key too.
    if (const Json *copied = json::find(body["Data"], "PatientIsForeignerId"); copied && apply)
        record["PatientIsForeignerId"] = *copied;
    if (reply.isError()) {
        // The typed values stay; the card says why nothing was saved, or
        // that the patient may have been saved after all.
        storeFailure = failureText(reply.error());
        if (apply && inserting)
            _state.lockInsertsIfUnknown(reply.error());
        Q_EMIT changed();
        co_return reply;
    }
    readStoreReply(reply.value(), apply, inserting);
    Q_EMIT changed();
    co_return reply;
}

void W500PatientViewModel::readStoreReply(const Json &obj, bool apply, bool inserting)
{
    storeMessages.clear();
    storeFailure.reset();
    const QString code = json::textFormOf(obj, "ResultCode");
    const Json *data = json::find(obj, "Data");
    const bool success = code == u"1" || code == u"2" || code == u"3";
    if (success && data) {
        if (apply && data->is_array() && !data->empty() && (*data)[0].is_object())
            record = (*data)[0];
    } else if (const Json *errors = json::find(obj, "Errors"); errors && errors->is_array()) {
        for (const Json &e : *errors)
            storeMessages << json::textForm(e).value_or(QString());
    }
    // Stored: what the form holds is what the backend holds.
    if (success && apply)
        _state.asStored(record);
    if (!success) {
        if (storeMessages.isEmpty())
            storeFailure = code.isEmpty() ? kNotSavedText : kNotSavedText + QStringLiteral(" (ResultCode: %1)").arg(code);
        return;
    }
    // A patient stored but not named by the reply cannot be told apart from a second new one.
    if (apply && inserting && json::textFormOf(record, "Patient").trimmed().isEmpty()) {
        _state.lockInserts();
        if (storeMessages.isEmpty())
            storeFailure = OVDetailCardState::kNoIdText;
        else
            storeMessages << OVDetailCardState::kNoIdText;
    }
}

QCoro::Task<std::optional<QString>> W500PatientViewModel::sanitizeField(std::optional<QString> fn, QString text)
{
    const FieldCheck check = co_await checkField(std::move(fn), std::move(text));
    co_return check.replacement;
}

bool W500PatientViewModel::isForeigner() const
{
    return json::textFormOf(record, "IsForeignerId").trimmed() == u"1";
}

QString W500PatientViewModel::refusalOf(const QString &key) const
{
    for (const auto &f : fields()) {
        if (f->key != key || !f->fn)
            continue;
        // A foreigner's AMKA is not checked, so what a check said of it
        // before no longer stands.
        if (*f->fn == u"fnAMKA" && isForeigner())
            return QString();
        const auto refused = _refusals.constFind(*f->fn);
        if (refused != _refusals.cend() && refused->first == json::textFormOf(record, key.toStdString()))
            return refused->second;
    }
    return QString();
}

QCoro::Task<W500PatientViewModel::FieldCheck> W500PatientViewModel::checkField(std::optional<QString> fn, QString text)
{
    if (fn)
        _refusals.remove(*fn);
    if (!fn || text.isEmpty() || *fn != u"fnAMKA")
        co_return FieldCheck{text, QString()};
    // A foreigner's AMKA is not checked.
    if (isForeigner())
        co_return FieldCheck{};

    const std::shared_ptr<W500PatientViewModel> keep = weak_from_this().lock();
    QPointer<W500PatientViewModel> self(this);
    const int form = _state.form();
    const OVFieldLookups::Field amka{QStringLiteral("AMKA"), [this] { return json::textFormOf(record, "AMKA"); }};
    OVFieldLookups::Lookup lookup = _checks->start(amka, text);
    FieldCheck check;
    try {
        AmkaFnRequest request{text, json::textFormOf(record, "DOB"), QStringLiteral("dd/MM/yyyy")};
        Result<QString> reply = co_await _patientsRepository->callAmkaFn(request);
        if (reply.isOk()) {
            // Only an AMKA goes into the field; anything else is why the
            // backend refused the typed one, and the typed one stays.
            const QString answer = answerText(reply.value());
            if (isElevenDigits(answer))
                check.replacement = answer;
            else
                check.refusal = answer;
        }
    } catch (...) {
        check = FieldCheck{};
    }
    if (!self)
        co_return FieldCheck{};
    // The answer is about the AMKA of a form the user has since left.
    if (!_state.isCurrent(form))
        check = FieldCheck{};
    // An answer for a text the user has since changed is not theirs to store.
    if (check.replacement && lookup.mayApply())
        updateField(QStringLiteral("AMKA"), json::fromText(*check.replacement));
    if (!check.refusal.trimmed().isEmpty())
        _refusals.insert(*fn, {text, check.refusal});
    co_return check;
}

#include "moc_w500_patient_view_model.cpp"
