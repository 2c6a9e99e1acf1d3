/*
 * Turns the pricing register's stored filter into a list request, and the reply into grid rows,
 * metrics and paging statistics. A load has two steps: _loadBootstrap fills _refs, then _loadPage
 * sends the request and hands a good reply to applyPage. The second step leans on the first,
 * because buildListRequest looks up codes in _refs and normalizeListRow looks up descriptions
 * there. Reference lists that have arrived are flagged and not fetched again until
 * clearSessionData drops flags and lists together. The lookup steps check after each wait that the
 * view model still exists before they store anything.
 */
#include "ui/w11_pricing/view_model/w11_pricing_view_model.h"

#include "models/grid/grid_text_row.h"
#include "repositories/clinic_repository.h"
#include "repositories/doctor_repository.h"
#include "repositories/insurance_repository.h"
#include "repositories/pricing_repository.h"
#include "repositories/staff_repository.h"
#include "ui/core/view_model/ov_register_load.h"
#include "utils/clock.h"
#include "utils/config.h"
#include "utils/utils.h"

#include <QDateTime>
#include <QPointer>
#include <QSet>

#include <algorithm>

namespace {

// The select keys whose descriptions go out as codes.
const char *const kW11SelectKeys[] = {"PricingStatus", "PricingClinic", "PricingCompleted", "PricingOperator"};

// A list value as the grid holds it: text as is, null as "", others as written.
Json w11CellText(const Json &v)
{
    if (v.is_string())
        return v;
    // Null is tested before dump(), which would write it as the text "null". A number such as 12.5
    // becomes "12.5" and false becomes "false", so the result is a JSON string in every case;
    // normalizeListRow relies on that.
    if (v.is_null())
        return Json("");
    return Json(v.dump());
}

QList<GridLookup> w11Lookups(const QList<PricingLookup> &lookups)
{
    // A QList of one element type does not convert to a QList of another, so the range constructor
    // converts the lookups one by one.
    return QList<GridLookup>(lookups.begin(), lookups.end());
}

// A list of names as its own codes: every name trimmed, blank ones dropped,
// each once at its first place.
template <typename T>
QList<Enum> w11NameItems(const QList<T> &records)
{
    QList<Enum> items;
    QSet<QString> seen;
    for (const T &r : records) {
        const QString name = r.name.value_or(QString()).trimmed();
        // The test runs on the trimmed name, so " Ann", "Ann" and "" together give a single item
        // "Ann".
        if (name.isEmpty() || seen.contains(name))
            continue;
        seen.insert(name);
        items.append(Enum(name, json::fromText(name)));
    }
    return items;
}

// A whole number from a metrics text, or nothing.
std::optional<qint64> w11Integer(const TextMap &metrics, const char *key)
{
    // A missing key, an empty text and "12.5" all give nothing, while "0" gives 0. The caller can
    // thus pick a fallback for each figure without taking a real zero for a missing one.
    if (!metrics.contains(QLatin1String(key)))
        return std::nullopt;
    bool ok = false;
    const qint64 n = metrics.value(QLatin1String(key)).toLongLong(&ok);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

} // namespace

W11PricingViewModel::W11PricingViewModel(std::shared_ptr<ClinicRepository> clinicRepository,
                                         std::shared_ptr<DoctorRepository> doctorRepository,
                                         std::shared_ptr<InsuranceRepository> insuranceRepository,
                                         std::shared_ptr<PricingRepository> pricingRepository,
                                         std::shared_ptr<StaffRepository> staffRepository, QObject *parent)
    : OVRegisterListViewModel(parent), loadList(new Command0<Unit>([this] { return _loadList(); }, this)),
      actionState(new ActionStateNotifier(ActionState::idle, this)), _clinicRepository(std::move(clinicRepository)),
      _doctorRepository(std::move(doctorRepository)), _insuranceRepository(std::move(insuranceRepository)),
      _pricingRepository(std::move(pricingRepository)), _staffRepository(std::move(staffRepository))
{
}

W11PricingViewModel::~W11PricingViewModel() = default;

// The comparison is exact and case-sensitive. Being static, the method can be passed as a plain
// function pointer, which applyFilter does.
bool W11PricingViewModel::supportsLikeField(const QString &key)
{
    static const QStringList likeKeys{
        QStringLiteral("BillingName"),
        QStringLiteral("PatientName"),
        QStringLiteral("PricingEponimiaPelati"),
        QStringLiteral("HospInsuranceName"),
        QStringLiteral("HospSecondInsuranceName"),
        QStringLiteral("HospAttendingDoctorName"),
        QStringLiteral("HospSecondAttendingDoctorName"),
        QStringLiteral("HospCuratorDoctorName"),
        QStringLiteral("HospAdmitionDoctorName"),
        QStringLiteral("ERPatientName"),
    };
    return likeKeys.contains(key);
}

Json W11PricingViewModel::getDefaultFilter()
{
    const QDateTime now = Clock::now();
    Json inner = Json::object();
    // 777600 seconds are nine days (9 x 86400), so the default range runs from nine days ago to
    // now. Both ends come from the same clock reading.
    inner["PricingDateFrom"] = json::fromText(Utils::formatDateTime(now.addSecs(-777600)));
    inner["PricingDateTo"] = json::fromText(Utils::formatDateTime(now));
    // The clinic is stored by name here. buildListRequest replaces it with the clinic's code when
    // a load is sent, and sends the name itself if _refs has no code for it.
    inner["PricingClinic"] = json::fromText(Config::clinicName());
    Json map = Json::object();
    map["OrderBy"] = "pricingDate";
    map["OrderDir"] = "DESC";
    map["Page"] = std::to_string(pageStats().currentPage);
    map["PageSize"] = std::to_string(pageStats().recordsPerPage);
    map["Filter"] = std::move(inner);
    return map;
}

void W11PricingViewModel::refreshList()
{
    // The map is copied and set as a new one, so whoever still holds the former pointer does not
    // see it change. filter() is dereferenced directly and must not be null, here as in
    // applyFilter and buildListRequest.
    auto map = std::make_shared<Json>(*filter());
    (*map)["Page"] = std::to_string(pageStats().currentPage);
    (*map)["PageSize"] = std::to_string(pageStats().recordsPerPage);
    setFilter(map);
    startLoad(loadList);
}

void W11PricingViewModel::applyFilter(const FilterList &filters)
{
    setFilter(std::make_shared<Json>(ovFilterWithRows(*filter(), filters, _refs, &W11PricingViewModel::supportsLikeField)));
    // A changed filter goes back to the first page, because the page number reached under the old
    // filter may not exist in the new result.
    firstPage();
}

QStringList W11PricingViewModel::getRefDataItems(const QString &refDataKey) { return _refs.items(refDataKey); }

QString W11PricingViewModel::getRefDataDescription(const QString &refDataKey, const QString &code)
{
    return _refs.description(refDataKey, code);
}

QString W11PricingViewModel::formatListDate(const QString &text)
{
    if (text.isEmpty())
        return text;
    // Both tests guard the cut: "2024-03-05T10:30" is reduced to "2024-03-05" and shown as
    // "05/03/2024", while a text without a dash or shorter than ten characters passes through as
    // it came.
    if (text.contains(QLatin1Char('-')) && text.size() >= 10)
        return Utils::toUIDate(text.left(10));
    return text;
}

Json W11PricingViewModel::normalizeListRow(const Json &row)
{
    // Starts from the generic text row and then overwrites the keys the register uses. These keys
    // are written even when the reply lacks them, so the grid finds "" instead of a missing entry.
    Json out = grid::textRow(row);
    auto cell = [&row](const char *key) {
        const Json *v = json::find(row, key);
        return v ? w11CellText(*v) : Json("");
    };
    for (const char *key : {"pricing", "billingName", "patientName", "patientAmka", "pricingEponimiaPelati", "totalAmount",
                            "discountAmount", "totalPayments", "pricingCreditNoteTotals", "pricingModified"})
        out[key] = cell(key);
    for (const char *key : {"pricingDate", "hospAdmitionDate", "hospDischargeDate", "erDate"})
        out[key] = json::fromText(formatListDate(json::textFormOf(row, key)));
    // A description the row lacks comes from the reference list of its code.
    static const char *const described[][3] = {
        {"pricingClinicName", "pricingClinic", "PricingClinic"},
        {"pricingStatusDescription", "pricingStatus", "PricingStatus"},
        {"pricingCompletedDescription", "pricingCompleted", "PricingCompleted"},
        {"pricingOperatorName", "pricingOperator", "PricingOperator"},
    };
    for (const auto &d : described) {
        Json text = cell(d[0]);
        // get_ref throws on a value that is not a string; cell() gives a string for every input,
        // so the call holds. A description sent by the server wins, and the reference list is
        // asked only when it is empty.
        if (text.get_ref<const std::string &>().empty())
            text = json::fromText(getRefDataDescription(QLatin1String(d[2]), json::textFormOf(row, d[1])));
        out[d[0]] = std::move(text);
    }
    return out;
}

Json W11PricingViewModel::buildListRequest()
{
    // Works on a copy, so the codes reach only the request. The stored filter keeps the texts the
    // user chose, which the filter panel needs in order to show them again.
    Json request = *filter();
    request["Page"] = std::to_string(pageStats().currentPage);
    request["PageSize"] = std::to_string(pageStats().recordsPerPage);
    const Json *stored = json::find(request, "Filter");
    // A "Filter" that is missing or not an object is replaced by an empty one, so the key lookups
    // below and the write to the request hold either way.
    Json inner = stored && stored->is_object() ? *stored : Json::object();
    for (const char *key : kW11SelectKeys) {
        const Json *v = json::find(inner, key);
        if (!v || v->is_null())
            continue;
        const QString text = json::textForm(*v).value_or(QString()).trimmed();
        if (text.isEmpty())
            continue;
        // With a clinic "A" of key 7 in the list, "A" is sent as "7". A text the list does not
        // know, such as one typed by hand or an existing code, is sent trimmed but otherwise
        // unchanged.
        inner[key] = json::fromText(_refs.valueOf(QLatin1String(key), text).value_or(text));
    }
    request["Filter"] = std::move(inner);
    return request;
}

// Runs only for a successful reply, so after a failed load the rows, metrics and statistics of the
// last good page stay in place.
void W11PricingViewModel::applyPage(const PricingResponse &page)
{
    _metrics = page.metrics;
    QList<Json> rows;
    rows.reserve(page.rows.size());
    for (const Json &row : page.rows)
        rows.append(normalizeListRow(row));
    _rows = std::move(rows);

    // Each figure has its own fallback: no total counts as 0 rows and no page number as page 1.
    // With 50 rows per page, a reply carrying rowsTotal "95" and pageSize "0" is counted as 95
    // rows at 50 a page.
    const qint64 total = w11Integer(_metrics, "rowsTotal").value_or(0);
    const qint64 current = w11Integer(_metrics, "page").value_or(1);
    const std::optional<qint64> sent = w11Integer(_metrics, "pageSize");
    // A page size of 0 or less would divide by zero: the rows per page stand in.
    const qint64 size = sent && *sent > 0 ? *sent : pageStats().recordsPerPage;
    setPageStats(pageStats().copyWith(current, pageCount(total, size), total, size));
}

QCoro::Task<Result<Unit>> W11PricingViewModel::_loadPage()
{
    Json request = buildListRequest();
    // An empty optional means there is no reply for this call to show. It then ends as a success
    // without touching rows, statistics or the error state.
    const std::optional<Result<PricingResponse>> page = co_await newestReply(_pricingRepository->getPricingList(request));
    if (!page)
        co_return Ok<Unit>{};
    if (page->isError()) {
        // The error is both recorded on the view model and returned, so the list's state and the
        // command's result agree.
        markFailed(page->error());
        co_return Result<Unit>(page->error());
    }
    applyPage(page->value());
    co_return showLoaded();
}

QCoro::Task<Result<Unit>> W11PricingViewModel::_loadList()
{
    // The steps are passed as callables, so the page request is not built until its step runs and
    // can then use the codes the reference step stored.
    return referenceThenPageKeepingRows([this] { return _loadBootstrap(); }, [this] { return _loadPage(); });
}

QCoro::Task<Result<Unit>> W11PricingViewModel::_loadBootstrap()
{
    // The takers capture this without a check of their own. That holds because the reference step
    // calls them only while the owner passed to it, this view model, is alive.
    QPointer<W11PricingViewModel> self(this);
    W11ReferenceStep::Takers take;
    take.bootstrap = [this](const W11Data &data) {
        _w11Data = data;
        _refs.setEnums(QStringLiteral("PricingStatus"), data.pricingStatus);
        _refs.setEnums(QStringLiteral("PricingCompleted"), data.yesNo);
        // One staff list serves two keys, the filter's operators and the workflow staff.
        _refs.setLookups(QStringLiteral("PricingOperator"), w11Lookups(data.staff));
        _refs.setLookups(QStringLiteral("WorkflowStaff"), w11Lookups(data.staff));
        _refs.setLookups(QStringLiteral("WorkflowMailer"), w11Lookups(data.mailers));
    };
    take.clinics = [this](const QList<Clinic> &clinics) {
        QList<Enum> items;
        // A clinic's code is its key as text, or "" when it has none. The order of the reply is
        // kept.
        for (const Clinic &c : clinics)
            items.append(Enum(c.name.value_or(QString()), json::fromText(c.pk ? QString::number(*c.pk) : QString())));
        _refs.setEnums(QStringLiteral("PricingClinic"), items);
    };
    Result<Unit> reference = co_await _reference.run(_pricingRepository, _clinicRepository, this, std::move(take));
    // The step also reports success when its owner was destroyed during a wait, so the result
    // alone is not enough: self must be tested before another member is used.
    if (reference.isError() || !self)
        co_return reference;
    Result<Unit> lookups = co_await _loadLookupFilters();
    co_return lookups;
}

QCoro::Task<Result<Unit>> W11PricingViewModel::_loadLookupFilters()
{
    // One after the other; the first failure ends the step, and the next load
    // asks again for that lookup and those after it.
    QPointer<W11PricingViewModel> self(this);
    if (!_insurancesHeld) {
        Result<QList<Insurance>> insurances = co_await _insuranceRepository->getInsurancesForDropdown();
        // Returning the error touches no member, so it may come before the test of self; storing
        // the list may not.
        if (insurances.isError())
            co_return Result<Unit>(insurances.error());
        if (!self)
            co_return Ok<Unit>{};
        _refs.setEnums(QStringLiteral("Insurance"), w11NameItems(insurances.value()));
        // The flag is set after the list is stored. A failure or a destroyed view model leaves it
        // unset, and a set flag means that _refs holds the list.
        _insurancesHeld = true;
    }
    if (!_doctorsHeld) {
        Result<QList<Doctor>> doctors = co_await _doctorRepository->getDoctorsForDropdown();
        if (doctors.isError())
            co_return Result<Unit>(doctors.error());
        if (!self)
            co_return Ok<Unit>{};
        // Names serve as their own codes here, so doctors who share a name become one entry.
        _refs.setEnums(QStringLiteral("Doctor"), w11NameItems(doctors.value()));
        _doctorsHeld = true;
    }
    if (!_staffHeld) {
        Result<QList<Staff>> staff = co_await _staffRepository->getAttendingDoctors();
        if (staff.isError())
            co_return Result<Unit>(staff.error());
        if (!self)
            co_return Ok<Unit>{};
        // These are the attending doctors, kept under a key apart from the staff that came with
        // the bootstrap.
        _refs.setEnums(QStringLiteral("Staff"), w11NameItems(staff.value()));
        _staffHeld = true;
    }
    co_return Ok<Unit>{};
}

#include "moc_w11_pricing_view_model.cpp"
