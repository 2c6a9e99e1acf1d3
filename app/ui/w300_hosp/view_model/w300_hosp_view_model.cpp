/*
 * Keeps the register's filter map, page position, reference lists and rows, and turns them into
 * server requests and back. A load has two stages: the reference lists, skipped once all have
 * arrived, then one page of rows. Each request is built from the current filter and page, and a
 * good reply replaces the warnings, the rows and the page statistics together. The reference table
 * feeds both the filter's choices and the descriptions looked up by code.
 */
#include "ui/w300_hosp/view_model/w300_hosp_view_model.h"

#include "ui/core/view_model/ov_choice_items.h"

#include "repositories/clinic_repository.h"
#include "repositories/doctor_repository.h"
#include "repositories/hosp_repository.h"
#include "repositories/insurance_repository.h"
#include "repositories/insurer_repository.h"
#include "repositories/staff_repository.h"
#include "ui/core/view_model/ov_envelope_messages.h"
#include "utils/clock.h"
#include "utils/utils.h"

#include <QDateTime>

namespace {

constexpr qint64 kW300RowsPerPage = 25;
// 777600 seconds are 9 days of 86400 seconds, the span of admission dates shown before the user
// sets a filter.
constexpr qint64 kW300DefaultWindowSecs = 777600;

// The keys every normalised row holds, empty when the reply lacks them.
const char *const kW300RowKeys[] = {
    "hosp", "hospNpsCode", "hospAdmissionDate", "hospAdmissionTime", "hospDischargeDate",
    "hospScheduledDischargeDate", "clinicName", "insuranceName", "secondaryInsuranceName", "insurerName",
    "patientName", "patientDob", "patientCityName", "referralDoctorName", "familyDoctorName",
    "admissionDoctorName", "attendingDoctorName", "realAttendingDoctorName", "hospComments", "pricing",
    "notePdfLink", "medNoteLink", "hospModified"};

// Copies element by element, so T must convert to DropdownRecord; whatever else T holds is
// dropped. This lets the repositories' different list types share setLookupRefValues.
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
    : OVRegisterListViewModel(parent), loadList(new Command0<Unit>([this] { return _loadList(); }, this)),
      _clinics(std::move(clinics)), _doctors(std::move(doctors)), _hosps(std::move(hosps)),
      _insurances(std::move(insurances)), _insurers(std::move(insurers)), _staff(std::move(staff))
{
    // Before the base first reads the default filter.
    setPageStats(PageStats{1, 1, 0, kW300RowsPerPage});
}

W300HospViewModel::~W300HospViewModel() = default;

Json W300HospViewModel::getDefaultFilter()
{
    // The clock is read once, so both ends of the window come from the same instant: on 10 March
    // at 12:00 it runs from 1 March 12:00 to 10 March 12:00.
    const QDateTime now = Clock::now();
    Json map = Json::object();
    // This spelling is a request value, not a label. buildRequest falls back to the same field and
    // direction, so the two places must change together.
    map["OrderBy"] = "HospAdmitionDate";
    map["OrderDir"] = "DESC";
    map["Filter"] = Json{{"DateFrom", json::str(Utils::formatDateTime(now.addSecs(-kW300DefaultWindowSecs)))},
                         {"DateTo", json::str(Utils::formatDateTime(now))}};
    return map;
}

void W300HospViewModel::refreshList()
{
    startLoad(loadList);
}

// The match is exact and case-sensitive. The filter panel is given this same function, so the
// panel and applyFilter agree on which fields qualify.
bool W300HospViewModel::supportsLikeField(const QString &key)
{
    return key == QLatin1String("PatientName") || key == QLatin1String("HospRealRefferal") ||
           key == QLatin1String("HospComments");
}

void W300HospViewModel::applyFilter(const FilterList &filters)
{
    // The new filter is stored before the page goes back to the first: a page number counted under
    // the old filter could lie past the end of the new result.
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
    // The cast only makes filter() callable from a const method; the map is read here and not
    // changed.
    const std::shared_ptr<Json> map = const_cast<W300HospViewModel *>(this)->filter();
    Json body = Json::object();
    body["Page"] = pageStats().currentPage;
    body["PageSize"] = pageStats().recordsPerPage;
    body["OrderBy"] = json::str(mapText(*map, "OrderBy", QStringLiteral("HospAdmitionDate")));
    body["OrderDir"] = json::str(mapText(*map, "OrderDir", QStringLiteral("DESC")));
    // The inner filter is flattened: its entries become top-level keys beside Page and PageSize,
    // so a filter key with one of those names would overwrite it. An inner map of PatientName "
    // abc " and HospComments "  " adds only PatientName "abc". A missing or non-object "Filter"
    // adds nothing.
    if (const Json *inner = json::find(*map, "Filter"); inner && inner->is_object()) {
        for (const auto &[key, value] : inner->items()) {
            const QString text = json::textForm(value).value_or(QString()).trimmed();
            if (!value.is_null() && !text.isEmpty())
                body[key] = json::str(text);
        }
    }
    return body;
}

// A row that isn't an object still gives a full set of empty keys, so the grid shows a blank row.
// Keys outside the fixed list are kept, and a value without a text form becomes an empty string.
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

// Fetches the lists one after another and stores each as it arrives. The first failure ends the
// load with that error and leaves the flag unset, so the next load asks for all five again. If the
// doctors fail, for example, insurances, insurers and clinics are already usable, but the staff
// list isn't requested.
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
    // "Staff" holds the attending doctors, not the whole staff; the filter rows for the admission
    // and real attending doctor choose from it.
    const auto staff = co_await _staff->getAttendingDoctors();
    if (staff.isError())
        co_return Result<Unit>(staff.error());
    setLookupRefValues(QStringLiteral("Staff"), w300Records(staff.value()));
    // Set only after the last list is stored, because a true flag makes later loads skip this
    // whole method.
    _refDataLoaded = true;
    co_return Result<Unit>(Ok<Unit>{});
}

QCoro::Task<Result<Unit>> W300HospViewModel::_loadList()
{
    // Both lambdas capture a bare this, so a strong reference is passed along with them. lock()
    // gives null when no shared_ptr owns the view model, where shared_from_this() would throw.
    return keptReferenceThenPage(weak_from_this().lock(), [this] { return _loadBootstrap(); },
                                 [this] { return _loadPage(); });
}

QCoro::Task<Result<Unit>> W300HospViewModel::_loadPage()
{
    const Json request = buildRequest();
    const std::optional<Result<W300ReadEnvelope>> reply = co_await newestReply(_hosps->getW300List(request));
    // Without a reply to use, the load ends as a success and leaves rows, warnings and page
    // statistics alone.
    if (!reply)
        co_return Result<Unit>(Ok<Unit>{});
    if (reply->isError())
        co_return failList(reply->error());
    const W300ReadEnvelope &envelope = reply->value();
    // A reply that arrived can still carry errors in its envelope. They are checked before
    // anything is stored, so a failed load doesn't replace the rows or the warnings here.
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
    // The figures come from the reply, not the request, so the footer follows the page the server
    // reports. They are set after the rows and before showLoaded ends the load.
    setPageFromReply(envelope.metrics.rowsTotal, envelope.metrics.page, envelope.metrics.pageSize);
    co_return showLoaded();
}

#include "moc_w300_hosp_view_model.cpp"
