#include "ui/w300_hosp/view_model/w300_hosp_view_model.h"

#include "ui/core/view_model/ov_choice_items.h"

#include "repositories/clinic_repository.h"
#include "repositories/doctor_repository.h"
#include "repositories/hosp_repository.h"
#include "repositories/insurance_repository.h"
#include "repositories/insurer_repository.h"
#include "repositories/staff_repository.h"
#include "ui/core/view_model/ov_envelope_messages.h"
#include "ui/core/view_model/ov_kept_action.h"
#include "ui/core/view_model/ov_register_load.h"
#include "utils/clock.h"
#include "utils/utils.h"

#include <QDateTime>

namespace {

constexpr qint64 kW300RowsPerPage = 25;
constexpr qint64 kW300DefaultWindowSecs = 777600;

// The keys every normalised row holds, empty when the reply lacks them.
const char *const kW300RowKeys[] = {
    "hosp", "hospNpsCode", "hospAdmissionDate", "hospAdmissionTime", "hospDischargeDate",
    "hospScheduledDischargeDate", "clinicName", "insuranceName", "secondaryInsuranceName", "insurerName",
    "patientName", "patientDob", "patientCityName", "referralDoctorName", "familyDoctorName",
    "admissionDoctorName", "attendingDoctorName", "realAttendingDoctorName", "hospComments", "pricing",
    "notePdfLink", "medNoteLink", "hospModified"};

QString w300MapText(const Json &map, const char *key, const QString &fallback)
{
    const Json *v = json::find(map, key);
    if (!v || v->is_null())
        return fallback;
    return json::textForm(*v).value_or(fallback);
}

template <typename T>
QList<DropdownRecord> w300Records(const QList<T> &list)
{
    return QList<DropdownRecord>(list.begin(), list.end());
}

} // namespace

W300HospViewModel::W300HospViewModel(std::shared_ptr<ClinicRepository> clinics, std::shared_ptr<DoctorRepository> doctors,
                                     std::shared_ptr<HospRepository> hosps, std::shared_ptr<InsuranceRepository> insurances,
                                     std::shared_ptr<InsurerRepository> insurers, std::shared_ptr<StaffRepository> staff,
                                     QObject *parent)
    : ListViewModel(parent), loadList(new Command0<Unit>([this] { return _loadList(); }, this)),
      _clinics(std::move(clinics)), _doctors(std::move(doctors)), _hosps(std::move(hosps)),
      _insurances(std::move(insurances)), _insurers(std::move(insurers)), _staff(std::move(staff))
{
    // Before the base first reads the default filter.
    setPageStats(PageStats{1, 1, 0, kW300RowsPerPage});
}

W300HospViewModel::~W300HospViewModel() = default;

Json W300HospViewModel::getDefaultFilter()
{
    const QDateTime now = Clock::now();
    Json map = Json::object();
    map["OrderBy"] = "HospAdmitionDate";
    map["OrderDir"] = "DESC";
    map["Filter"] = Json{{"DateFrom", json::str(Utils::formatDateTime(now.addSecs(-kW300DefaultWindowSecs)))},
                         {"DateTo", json::str(Utils::formatDateTime(now))}};
    return map;
}

void W300HospViewModel::refreshList()
{
    loadList->clearResult();
    loadList->execute();
}

bool W300HospViewModel::supportsLikeField(const QString &key)
{
    return key == QLatin1String("PatientName") || key == QLatin1String("HospRealRefferal") ||
           key == QLatin1String("HospComments");
}

void W300HospViewModel::applyFilter(const FilterList &filters)
{
    setFilter(std::make_shared<Json>(ovFilterWithRows(*filter(), filters, _ref, &W300HospViewModel::supportsLikeField)));
    firstPage();
}

QStringList W300HospViewModel::getRefDataItems(const QString &refDataKey) { return _ref.items(refDataKey); }

QString W300HospViewModel::getRefDataDescription(const QString &refDataKey, const QString &code)
{
    return _ref.description(refDataKey, code);
}

Json W300HospViewModel::buildRequest() const
{
    const std::shared_ptr<Json> map = const_cast<W300HospViewModel *>(this)->filter();
    Json body = Json::object();
    body["Page"] = pageStats().currentPage;
    body["PageSize"] = pageStats().recordsPerPage;
    body["OrderBy"] = json::str(w300MapText(*map, "OrderBy", QStringLiteral("HospAdmitionDate")));
    body["OrderDir"] = json::str(w300MapText(*map, "OrderDir", QStringLiteral("DESC")));
    if (const Json *inner = json::find(*map, "Filter"); inner && inner->is_object()) {
        for (const auto &[key, value] : inner->items()) {
            const QString text = json::textForm(value).value_or(QString()).trimmed();
            if (!value.is_null() && !text.isEmpty())
                body[key] = json::str(text);
        }
    }
    return body;
}

Json W300HospViewModel::normalizeListRow(const Json &row)
{
    Json out = Json::object();
    if (row.is_object())
        for (const auto &[key, value] : row.items())
            out[key] = json::str(json::textForm(value).value_or(QString()));
    for (const char *key : kW300RowKeys)
        if (!out.contains(key))
            out[key] = "";
    return out;
}

void W300HospViewModel::setLookupRefValues(const QString &key, const QList<DropdownRecord> &records)
{
    _ref.setValues(key, ovNameIdItems(records, OVNameIds::EmptyFirstNamed));
}

QCoro::Task<Result<Unit>> W300HospViewModel::_loadBootstrap()
{
    if (_refDataLoaded)
        co_return Result<Unit>(Ok<Unit>{});
    const auto insurances = co_await _insurances->getInsurancesForDropdown();
    if (insurances.isError())
        co_return Result<Unit>(insurances.error());
    setLookupRefValues(QStringLiteral("Insurance"), w300Records(insurances.value()));
    const auto insurers = co_await _insurers->getInsurersForDropdown();
    if (insurers.isError())
        co_return Result<Unit>(insurers.error());
    setLookupRefValues(QStringLiteral("Insurer"), w300Records(insurers.value()));
    const auto clinics = co_await _clinics->getClinicsForDropdown();
    if (clinics.isError())
        co_return Result<Unit>(clinics.error());
    setLookupRefValues(QStringLiteral("Clinic"), w300Records(clinics.value()));
    const auto doctors = co_await _doctors->getDoctorsForDropdown();
    if (doctors.isError())
        co_return Result<Unit>(doctors.error());
    setLookupRefValues(QStringLiteral("Doctor"), w300Records(doctors.value()));
    const auto staff = co_await _staff->getAttendingDoctors();
    if (staff.isError())
        co_return Result<Unit>(staff.error());
    setLookupRefValues(QStringLiteral("Staff"), w300Records(staff.value()));
    _refDataLoaded = true;
    co_return Result<Unit>(Ok<Unit>{});
}

Result<Unit> W300HospViewModel::failList(const Error &error)
{
    setLastError(error);
    _warnings.clear();
    _rows.clear();
    setListRecordsState(ListRecordsState::error);
    notifyListeners();
    return Result<Unit>(error);
}

QCoro::Task<Result<Unit>> W300HospViewModel::_loadList()
{
    const std::shared_ptr<W300HospViewModel> keep = weak_from_this().lock();
    std::function<QCoro::Task<Result<Unit>>()> reference = [this]() { return _loadBootstrap(); };
    std::function<QCoro::Task<Result<Unit>>()> page = [this]() { return _loadPage(); };
    std::function<QCoro::Task<Result<Unit>>()> body = [this, reference, page]() {
        return ovLoadReferenceThenPage(*this, reference, page);
    };
    std::function<void(const Error &)> onThrow = [this](const Error &e) { failList(e); };
    const Result<Unit> outcome = co_await ovKeptAction<Unit>(keep, body, onThrow);
    co_return outcome;
}

void W300HospViewModel::applyMetrics(const W300ReadMetrics &m)
{
    const qint64 total = std::max<qint64>(0, m.rowsTotal);
    const qint64 page = m.page > 0 ? m.page : 1;
    // A size of 0 would divide by zero: the current size stays.
    const qint64 size = m.pageSize > 0 ? m.pageSize : pageStats().recordsPerPage;
    const qint64 pages = total == 0 ? 1 : std::max<qint64>(1, (total + size - 1) / size);
    setPageStats(pageStats().copyWith(page, pages, total, size));
}

QCoro::Task<Result<Unit>> W300HospViewModel::_loadPage()
{
    const Json request = buildRequest();
    const Result<W300ReadEnvelope> reply = co_await _hosps->getW300List(request);
    if (reply.isError())
        co_return failList(reply.error());
    const W300ReadEnvelope &envelope = reply.value();
    if (const std::optional<Error> failure = ovEnvelope::failureOf(ovEnvelope::messages(envelope.errors))) {
        // The page statistics stay as they were.
        co_return failList(*failure);
    }
    _warnings = ovEnvelope::messages(envelope.warnings);
    QList<Json> rows;
    rows.reserve(envelope.rows.size());
    for (const Json &row : envelope.rows)
        rows << normalizeListRow(row);
    _rows = std::move(rows);
    applyMetrics(envelope.metrics);
    setLastError(std::nullopt);
    setListRecordsState(ListRecordsState::idle);
    notifyListeners();
    co_return Result<Unit>(Ok<Unit>{});
}

#include "moc_w300_hosp_view_model.cpp"
