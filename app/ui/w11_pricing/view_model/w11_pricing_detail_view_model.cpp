/*
 * Loads one pricing into a flat JSON record of texts, lets the editor change it key by key and
 * sends it back as an update. A load first fetches the drop-down lists, then asks for the record
 * by one identifier and normalizes the reply row. A save checks the record, builds the request
 * from it and lays the reply over it. _record is the working copy and _asStored the last one known
 * to match the backend; their difference is what counts as unsaved. Both operations report through
 * _lastError and changed().
 */
#include "ui/w11_pricing/view_model/w11_pricing_detail_view_model.h"
#include "ui/core/widgets/ov_error.h"

#include "ui/core/view_model/ov_choice_items.h"

#include "models/grid/grid_envelope.h"
#include "registry.h"
#include "repositories/clinic_repository.h"
#include "repositories/pricing_repository.h"
#include "utils/stack_trace.h"

#include <QPointer>

#include <algorithm>
#include <iterator>

namespace {

// The record keys, in order, each with the reply key it is read from.
const char *const kW11RecordKeys[][2] = {
    {"Pricing", "pricing"},
    {"PricingDate", "pricingDate"},
    {"PricingEponimiaPelati", "pricingEponimiaPelati"},
    {"BillingName", "billingName"},
    {"PricingPatientName", "patientName"},
    {"PatientName", "patientName"},
    {"PatientAmka", "patientAmka"},
    {"PricingStatus", "pricingStatus"},
    {"PricingStatusDescription", "pricingStatusDescription"},
    {"PricingClinic", "pricingClinic"},
    {"PricingClinicName", "pricingClinicName"},
    {"PricingHosp", "pricingHosp"},
    {"PricingER", "pricingEr"},
    {"PricingCompleted", "pricingCompleted"},
    {"PricingCompletedDescription", "pricingCompletedDescription"},
    {"PricingOperator", "pricingOperator"},
    {"PricingOperatorName", "pricingOperatorName"},
    {"PricingModified", "pricingModified"},
    {"PricingComments", "pricingComments"},
    {"PricingRequestTotalAmount", "pricingRequestTotalAmount"},
    {"PricingRequestComments", "pricingRequestComments"},
    {"HospNpsCode", "hospNpsCode"},
    {"HospInsuranceName", "hospInsuranceName"},
    {"HospSecondInsuranceName", "hospSecondInsuranceName"},
    {"HospAttendingDoctorName", "hospAttendingDoctorName"},
    {"HospSecondAttendingDoctorName", "hospSecondAttendingDoctorName"},
    {"HospCuratorDoctorName", "hospCuratorDoctorName"},
    {"HospAdmitionDoctorName", "hospAdmitionDoctorName"},
    {"HospAdmitionDate", "hospAdmitionDate"},
    {"HospDischargeDate", "hospDischargeDate"},
    {"ERPatientName", "erPatientName"},
    {"ERDate", "erDate"},
    {"TotalAmount", "totalAmount"},
    {"DiscountAmount", "discountAmount"},
    {"TotalPayments", "totalPayments"},
    {"PricingCreditNoteTotals", "pricingCreditNoteTotals"},
    {"UpdateRecord", "updateRecord"},
    {"MarkDeleted", "markDeleted"},
};

// What a save reply lays over the record.
const char *const kW11StorePatchKeys[][2] = {
    {"pricing", "Pricing"},
    {"pricingDate", "PricingDate"},
    {"pricingEponimiaPelati", "PricingEponimiaPelati"},
    {"billingName", "BillingName"},
    {"pricingStatus", "PricingStatus"},
    {"pricingClinic", "PricingClinic"},
    {"pricingHosp", "PricingHosp"},
    {"pricingEr", "PricingER"},
    {"pricingCompleted", "PricingCompleted"},
    {"pricingOperator", "PricingOperator"},
    {"pricingModified", "PricingModified"},
    {"pricingOperatorName", "PricingOperatorName"},
};

// The store body's "Data" keys, in order.
const char *const kW11StoreDataKeys[] = {
    "Pricing",      "PricingDate",    "PricingEponimiaPelati",     "BillingName",
    "PricingPatientName", "PricingStatus", "PricingClinic",          "PricingHosp",
    "PricingER",    "UpdateRecord",   "PricingRequestTotalAmount", "PricingRequestComments",
    "PricingCompleted", "PricingComments", "PatientName",             "PatientAmka",
    "MarkDeleted",
};

// The fields the user types a number into.
const TypedNumberField kW11TypedNumbers[] = {{"PricingRequestTotalAmount", "Ποσό αιτήματος"}};

// A value without a text form becomes "", so what goes into the record is always a string.
QString w11ValueText(const Json &v) { return json::textForm(v).value_or(QString()); }

// Chooses between three forms: a blank text gives the general sentence, a Greek one stands by
// itself, and another gets the Greek prefix. For a load, " Timeout " is trimmed and gives "Η
// φόρτωση απέτυχε: Timeout".
QString w11GreekFailure(const QString &text, const QString &empty, const QString &prefix)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return empty;
    // One Greek letter is enough, so a mixed text such as "Σφάλμα: timeout" goes out without the
    // prefix.
    if (W11PricingDetailViewModel::looksGreek(t))
        return t;
    return prefix + t;
}

} // namespace

// _asStored is copied from _record, which works because the class declares _record first; swapping
// the two declarations would copy an unbuilt value. Starting equal, a new editor has no unsaved
// edits.
W11PricingDetailViewModel::W11PricingDetailViewModel(std::shared_ptr<ClinicRepository> clinicRepository,
                                                     std::shared_ptr<PricingRepository> pricingRepository, QObject *parent)
    : QObject(parent), loadPricing(new Command0<Unit>([this] { return _loadPricing(); }, this)),
      storePricing(new Command0<Unit>([this] { return _storePricing(); }, this)),
      _clinicRepository(std::move(clinicRepository)), _pricingRepository(std::move(pricingRepository)),
      _record(emptyPricing()), _asStored(_record)
{
}

W11PricingDetailViewModel::~W11PricingDetailViewModel() = default;

std::shared_ptr<W11PricingDetailViewModel> W11PricingDetailViewModel::fromRegistry(Registry &r)
{
    // The load and the save lock weak_from_this() to keep the object alive. That gives a pointer
    // only when a shared_ptr owns the object, hence make_shared.
    return std::make_shared<W11PricingDetailViewModel>(r.get<ClinicRepository>(), r.get<PricingRepository>());
}

// Gives each record key a text from the start, so code that reads a field as a string finds one
// even before a load.
Json W11PricingDetailViewModel::emptyPricing()
{
    Json record = Json::object();
    for (const auto &k : kW11RecordKeys)
        record[k[0]] = "";
    record["UpdateRecord"] = "1";
    record["MarkDeleted"] = "0";
    return record;
}

// Works in two passes. The first copies the row's fields under their own names; the second fills
// the record keys from their reply keys and has the last word. A row {"pricingEr": "42"} ends with
// both "pricingEr" and "PricingER" as "42", while a row holding only "PricingER" ends with that
// key as "".
Json W11PricingDetailViewModel::normalizePricing(const Json &row)
{
    Json record = emptyPricing();
    if (row.is_object())
        for (const auto &[key, value] : row.items())
            record[key] = json::str(w11ValueText(value));
    for (const auto &k : kW11RecordKeys) {
        const Json *v = json::find(row, k[1]);
        const QString text = v ? w11ValueText(*v) : QString();
        // Only a wholly blank text is reduced to ""; another keeps its outer spaces, so " A" stays
        // " A".
        record[k[0]] = text.trimmed().isEmpty() ? std::string() : json::str(text);
    }
    // The second pass has overwritten the defaults from emptyPricing() wherever the row left these
    // flags out or blank, so they are put back here.
    if (record["UpdateRecord"].get_ref<const std::string &>().empty())
        record["UpdateRecord"] = "1";
    if (record["MarkDeleted"].get_ref<const std::string &>().empty())
        record["MarkDeleted"] = "0";
    return record;
}

bool W11PricingDetailViewModel::isTypedNumberKey(const QString &key)
{
    // The leading :: picks the free function; without it the name would find this member, which
    // takes no table.
    return ::isTypedNumberKey(kW11TypedNumbers, key);
}

bool W11PricingDetailViewModel::holdsTypedNumber(const QString &key) const
{
    return isTypedNumberKey(key) && numberOrigin(key).isTyped();
}

// Record and number origins change together. If the origins stayed, an amount typed before a
// reload would leave the newly loaded text marked as typed. The identifiers and _asStored are left
// to the caller.
void W11PricingDetailViewModel::holdLoaded(Json record)
{
    _record = std::move(record);
    _numberOrigins.clear();
    for (const TypedNumberField &field : kW11TypedNumbers)
        _numberOrigins[QLatin1String(field.key)].backendWrote();
}

QString W11PricingDetailViewModel::getValue(const QString &key) const { return json::textFormOf(_record, json::str(key)); }

void W11PricingDetailViewModel::updateField(const QString &key, const std::optional<QString> &value)
{
    const QString text = value.value_or(QString());
    const std::string k = json::str(key);
    const Json *held = json::find(_record, k);
    // Writing back the same text does nothing: no signal, and an amount the backend wrote does not
    // become a typed one merely because its input reported it again. A key not yet in the record
    // goes on, even with "".
    if (held && held->is_string() && json::qs(held->get<std::string>()) == text)
        return;
    _record[k] = json::str(text);
    if (isTypedNumberKey(key))
        _numberOrigins[key].userEdited();
    // The identifiers follow the edit, so the next load asks for what the record now names.
    if (key == u"Pricing")
        pricingId = text;
    else if (key == u"PricingHosp")
        pricingHospId = text;
    else if (key == u"PricingER")
        pricingErId = text;
    Q_EMIT changed();
}

std::optional<QString> W11PricingDetailViewModel::errorMessageGreek() const
{
    if (!_lastError)
        return std::nullopt;
    return toGreekLoadFailureMessage(OVError::userText(*_lastError, QString()));
}

bool W11PricingDetailViewModel::looksGreek(const QString &text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // The ranges are Α to Ω and α to ω. An accented letter such as ά lies outside them, but
        // "Σφάλμα" already matches at its first letter.
        if ((u >= 0x0391 && u <= 0x03A9) || (u >= 0x03B1 && u <= 0x03C9))
            return true;
    }
    return false;
}

QString W11PricingDetailViewModel::toGreekFailureMessage(const QString &text)
{
    return w11GreekFailure(text, QStringLiteral("Η ενημέρωση απέτυχε."), QStringLiteral("Η ενημέρωση απέτυχε: "));
}

QString W11PricingDetailViewModel::toGreekLoadFailureMessage(const QString &text)
{
    return w11GreekFailure(text, QStringLiteral("Η φόρτωση απέτυχε."), QStringLiteral("Η φόρτωση απέτυχε: "));
}

// Only the first identifier that is set goes into the filter. With pricingId "12" and
// pricingHospId "7" the request is {"Filter": {"Pricing": "12"}}. With none set the load sends no
// record request and holds an empty record.
std::optional<Json> W11PricingDetailViewModel::detailRequest() const
{
    Json inner = Json::object();
    if (!pricingId.isEmpty())
        inner["Pricing"] = json::str(pricingId);
    else if (!pricingHospId.isEmpty())
        inner["PricingHosp"] = json::str(pricingHospId);
    else if (!pricingErId.isEmpty())
        inner["PricingER"] = json::str(pricingErId);
    else
        return std::nullopt;
    Json request = Json::object();
    request["Filter"] = std::move(inner);
    return request;
}

Json W11PricingDetailViewModel::buildStoreRequest() const
{
    Json data = Json::object();
    for (const char *key : kW11StoreDataKeys) {
        const QString text = getValue(QLatin1String(key));
        // A typed amount goes without its thousands dots, so no backend reads
        // "1.500" as 1.5; the stored one goes as the backend wrote it.
        data[key] = json::str(isTypedNumberKey(QLatin1String(key)) ? numberOrigin(QLatin1String(key)).asSent(text) : text);
    }
    // The name written for the pricing falls back on the patient's own; both are already in data,
    // as the loop has filled every store key.
    if (data["PricingPatientName"].get_ref<const std::string &>().empty())
        data["PricingPatientName"] = data["PatientName"];
    if (data["UpdateRecord"].get_ref<const std::string &>().empty())
        data["UpdateRecord"] = "1";
    if (data["MarkDeleted"].get_ref<const std::string &>().empty())
        data["MarkDeleted"] = "0";
    // Match and Options copy their values out of data, so they must be built before data is moved
    // into the body.
    Json match = Json::object();
    match["Pricing"] = data["Pricing"];
    Json options = Json::object();
    options["UpdateRecord"] = data["UpdateRecord"];
    options["MarkDeleted"] = data["MarkDeleted"];
    Json body = Json::object();
    body["Match"] = std::move(match);
    body["Data"] = std::move(data);
    body["Options"] = std::move(options);
    return body;
}

// Touches only the listed keys that the reply row carries, so a row with just "pricingStatus"
// changes PricingStatus and nothing else. Fields outside the list, such as the request's amount
// and comments, keep what the user entered.
void W11PricingDetailViewModel::normalizeStorePatch(const Json &row)
{
    for (const auto &k : kW11StorePatchKeys)
        if (const Json *v = json::find(row, k[0]))
            _record[k[1]] = json::str(w11ValueText(*v));
}

// The record and its identifiers are not touched, so the page keeps what it showed and a reload
// can ask again.
Result<Unit> W11PricingDetailViewModel::failLoad(const Error &error)
{
    _lastError = error;
    _lastStackTrace = error.stackTrace();
    Q_EMIT changed();
    return Result<Unit>(error);
}

Result<Unit> W11PricingDetailViewModel::failSave(const Error &error)
{
    // Replaces the list, so a failed call leaves exactly one message. The record keeps the user's
    // edits for another try.
    _saveErrors = QStringList{toGreekFailureMessage(OVError::userText(error, QString()))};
    _successMessages.clear();
    _lastError = error;
    _lastStackTrace = error.stackTrace();
    Q_EMIT changed();
    return Result<Unit>(error);
}

void W11PricingDetailViewModel::holdBootstrap(const W11Data &data)
{
    _refData.insert(QStringLiteral("PricingStatus"), ovEmptyThen(data.pricingStatus));
    _refData.insert(QStringLiteral("PricingCompleted"), ovEmptyThen(data.yesNo));
    _refData.insert(QStringLiteral("WorkflowStaff"), ovGridLookupItems(data.staff));
    _refData.insert(QStringLiteral("WorkflowMailer"), ovGridLookupItems(data.mailers));
}

QCoro::Task<Result<Unit>> W11PricingDetailViewModel::_loadReferenceData()
{
    // The takers hold a bare this; _loadPricing(), which awaits this task, keeps the object alive
    // meanwhile.
    W11ReferenceStep::Takers take;
    take.bootstrap = [this](const W11Data &data) { holdBootstrap(data); };
    take.clinics = [this](const QList<Clinic> &clinics) {
        _refData.insert(QStringLiteral("PricingClinic"), ovNameIdItems(clinics, OVNameIds::EmptyFirst));
    };
    return _reference.run(_pricingRepository, _clinicRepository, this, std::move(take));
}

Result<Unit> W11PricingDetailViewModel::succeeded()
{
    _lastError.reset();
    _lastStackTrace.reset();
    Q_EMIT changed();
    return Ok<Unit>{};
}

QCoro::Task<Result<Unit>> W11PricingDetailViewModel::_loadPricing()
{
    // A page closed during the load drops its pointer; this one keeps the
    // view model alive until the load has ended.
    const std::shared_ptr<W11PricingDetailViewModel> keep = weak_from_this().lock();
    // keep protects an object owned by a shared pointer. self covers one that is not: after each
    // await it tells whether the object still exists before a member is touched.
    QPointer<W11PricingDetailViewModel> self(this);
    try {
        Result<Unit> reference = co_await _loadReferenceData();
        if (!self)
            co_return reference;
        // A failed list request ends the load only when _referenceFailures says so; otherwise the
        // record is fetched without those lists.
        if (reference.isError() && _referenceFailures.stopsLoad())
            co_return failLoad(reference.error());
        if (reference.isOk())
            _referenceFailures.succeeded();

        // Built after the lists have arrived, so an identifier changed during that wait is the one
        // used.
        const std::optional<Json> request = detailRequest();
        if (request) {
            Json body = *request;
            Result<PricingResponse> reply = co_await _pricingRepository->getPricingDetail(body);
            if (!self)
                co_return Ok<Unit>{};
            if (reply.isError())
                co_return failLoad(reply.error());
            if (reply.value().rows.isEmpty()) {
                // The identifiers stay, so that the next reload asks again.
                holdLoaded(emptyPricing());
            } else {
                holdLoaded(normalizePricing(reply.value().rows.first()));
                // The identifiers are taken over from the record. An editor opened by
                // pricingHospId "7" whose reply names pricing "12" reloads by pricing "12" from
                // then on. One the row leaves out becomes "".
                pricingId = getValue(QStringLiteral("Pricing"));
                pricingHospId = getValue(QStringLiteral("PricingHosp"));
                pricingErId = getValue(QStringLiteral("PricingER"));
            }
        } else {
            holdLoaded(emptyPricing());
        }
        // Must come before succeeded(): its signal makes listeners read the state, and
        // hasUnsavedEdits() would still compare with the previous record.
        _asStored = _record;
        co_return succeeded();
    } catch (...) {
        const Error error = Error::fromCurrentException();
        co_return self ? failLoad(error) : Result<Unit>(error);
    }
}

QCoro::Task<Result<Unit>> W11PricingDetailViewModel::_storePricing()
{
    const std::shared_ptr<W11PricingDetailViewModel> keep = weak_from_this().lock();
    QPointer<W11PricingDetailViewModel> self(this);
    const SessionScope session;
    try {
        _successMessages.clear();
        _saveErrors.clear();
        _lastError.reset();
        _lastStackTrace.reset();
        // What an earlier save said does not stand over this one while it runs.
        Q_EMIT changed();
        // W11 never creates a pricing: without one nothing is sent.
        if (getValue(QStringLiteral("Pricing")).isEmpty()) {
            // Refused locally, with the same text in saveErrors() and lastError(), so the page and
            // the command's result agree.
            _saveErrors = QStringList{kUpdateOnlyText};
            _lastError = Error(FailureKind::Format, kUpdateOnlyText);
            _lastStackTrace = currentStackTrace();
            Q_EMIT changed();
            co_return Result<Unit>(*_lastError);
        }
        // A typed amount that is not a number is not sent.
        if (const std::optional<QString> refusal = typedNumberRefusal(
                kW11TypedNumbers, [this](const QString &key) { return numberOrigin(key).toCheck(getValue(key)); })) {
            // The refused text stays in the record, where the user can correct it.
            _saveErrors = QStringList{*refusal};
            _lastError = Error(FailureKind::Format, *refusal);
            _lastStackTrace = currentStackTrace();
            Q_EMIT changed();
            co_return Result<Unit>(*_lastError);
        }
        // The body is a separate copy made before the wait, so an edit made while the request runs
        // does not change what is sent.
        Json body = buildStoreRequest();
        Result<PricingResponse> reply = co_await _pricingRepository->storePricing(session, body);
        if (!self)
            co_return Ok<Unit>{};
        if (reply.isError())
            co_return failSave(reply.error());

        const PricingResponse &response = reply.value();
        // A blank message still reports a failure: it reads as the general text.
        for (const QString &message : response.errors)
            if (const QString text = toGreekFailureMessage(message); !text.isEmpty())
                _saveErrors.append(text);
        // Success is announced only when the reply lists no error, even if the call itself went
        // through.
        if (_saveErrors.isEmpty())
            _successMessages = QStringList{kSavedText};
        // The reply's row is laid over the record whether or not errors were listed.
        if (!response.rows.isEmpty())
            normalizeStorePatch(response.rows.first());
        // A "targetPricing" in the reply wins over the record's own id as soon as it is present.
        // If it is present but empty, the id is left as it was.
        const QString target = response.metrics.contains(QStringLiteral("targetPricing"))
                                   ? response.metrics.value(QStringLiteral("targetPricing"))
                                   : getValue(QStringLiteral("Pricing"));
        if (!target.isEmpty()) {
            // The lookup identifier and the record's field change together, so the next load asks
            // for the pricing that was stored.
            pricingId = target;
            _record["Pricing"] = json::str(target);
        }
        // Taken after the reply has been laid over the record, so values set by the backend, such
        // as PricingModified, do not look like user edits. When errors were listed the old copy
        // stays, and the edits still count as unsaved.
        if (_saveErrors.isEmpty())
            _asStored = _record;
        // A reply that listed errors ends here too: lastError() is empty and the command succeeds,
        // while the messages remain in saveErrors().
        co_return succeeded();
    } catch (...) {
        const Error error = Error::fromCurrentException();
        // Without the object there is nowhere to record the failure, so the error is only
        // returned.
        co_return self ? failSave(error) : Result<Unit>(error);
    }
}

#include "moc_w11_pricing_detail_view_model.cpp"
