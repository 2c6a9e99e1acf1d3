/*
 * Turns the stored filter, page and sort order into one list request, and the reply into display
 * rows, messages and page statistics. A run of loadList fetches the reference lists first, unless
 * an earlier run completed them, and then the page. The filter panel works on the same state: it
 * reads values and descriptions here, and hands back a whole new map that the next request is
 * built from. The lookups between codes and descriptions answer from _ref, which the reference
 * load fills.
 */
#include "ui/w4_mednotes/view_model/w4_mednote_list_view_model.h"

#include "ui/core/view_model/ov_choice_items.h"

#include "repositories/clinic_repository.h"
#include "repositories/enums_repository.h"
#include "repositories/mednote_repository.h"
#include "repositories/staff_repository.h"
#include "ui/core/view_model/action_state_notifier.h"
#include "ui/w4_mednotes/view_model/w4_mednote_format.h"
#include "utils/clock.h"
#include "utils/utils.h"

#include <QDateTime>
#include <QPointer>

namespace {

// Metrics arrive as text, so one that does not parse as an integer gives the fallback instead of
// an error.
qint64 w4MetricOr(const TextMap &metrics, const char *key, qint64 fallback)
{
    return grid::parseInteger(metrics.value(QString::fromLatin1(key))).value_or(fallback);
}

// Blank means null or a string of nothing but whitespace. Numbers and booleans are never blank, so
// 0 and false stay in a request.
bool w4BlankEntry(const Json &value)
{
    return value.is_null() || (value.is_string() && json::qs(value.get_ref<const std::string &>()).trimmed().isEmpty());
}

} // namespace

// loadList is initialised before the repositories its lambda reaches through this, so the command
// must not be executed until construction has finished.
W4MednoteListViewModel::W4MednoteListViewModel(std::shared_ptr<ClinicRepository> clinics,
                                               std::shared_ptr<EnumsRepository> enums,
                                               std::shared_ptr<MednoteRepository> mednotes,
                                               std::shared_ptr<StaffRepository> staff, QObject *parent)
    : OVRegisterListViewModel(parent), loadList(new Command0<Unit>([this] { return _loadList(); }, this)),
      actionState(new ActionStateNotifier(ActionState::idle, this)), _clinics(std::move(clinics)),
      _enums(std::move(enums)), _mednotes(std::move(mednotes)), _staff(std::move(staff))
{
}

W4MednoteListViewModel::~W4MednoteListViewModel() = default;

// The names serve twice in _loadRefData: joined with commas as the request, then one by one as the
// keys of both the reply and _ref. The filter rows name their lists by the same spelling.
const QStringList &W4MednoteListViewModel::enumNames()
{
    static const QStringList names{"MednoteStatus", "MednotePhysicalFileLocation", "MedNotePriority"};
    return names;
}

Json W4MednoteListViewModel::getDefaultFilter()
{
    // The clock is read once, so both ends of the range come from the same moment. 777600 seconds
    // are 9 days of 86400, so on 20 March the range runs from 11 March to 20 March.
    const QDateTime now = Clock::now();
    const QString format = QStringLiteral("yyyy-MM-dd");
    Json map = Json::object();
    map["createdFrom"] = json::str(now.addSecs(-777600).date().toString(format));
    map["createdTo"] = json::str(now.date().toString(format));
    map["deletedMode"] = "ACTIVE";
    map["orderBy"] = "mednote";
    map["orderDir"] = "DESC";
    return map;
}

void W4MednoteListViewModel::refreshList()
{
    startOrderedLoad(loadList, _sort, kMaxPageSize);
}

QString W4MednoteListViewModel::getFilterValue(const QString &key) { return json::textFormOf(*filter(), json::str(key)); }

QString W4MednoteListViewModel::displayFilterText(const QString &key, bool isDate, bool isLike)
{
    QString value = getFilterValue(key);
    if (value.isEmpty())
        return value;
    // Only the first ten characters count as the date, so a value such as "2024-03-05T10:00" is
    // converted from "2024-03-05". A shorter value, or one without a dash, falls through and is
    // shown as it is stored.
    if (isDate && value.size() >= 10 && value.contains(QLatin1Char('-')))
        return Utils::toUIDate(value.left(10));
    // Every percent sign goes, not just the outer ones: "%abc%" shows as "abc", and "a%b" as "ab".
    if (isLike)
        return value.remove(QLatin1Char('%'));
    return value;
}

QStringList W4MednoteListViewModel::getRefDataItems(const QString &list)
{
    // The empty entry is taken out of this copy only; getItems still returns it.
    QStringList items = _ref.items(list);
    items.removeAll(QString());
    return items;
}

QString W4MednoteListViewModel::getRefDataDescription(const QString &list, const QString &value)
{
    return _ref.descriptionOf(list, value).value_or(QString());
}

std::optional<QString> W4MednoteListViewModel::codeOfDescription(const QString &list, const QString &description)
{
    return _ref.valueOf(list, description);
}

QMetaObject::Connection W4MednoteListViewModel::connectFilterChanged(QObject *context, std::function<void()> onChanged)
{
    // This is the view model's general change signal, so the callback also runs for changes that
    // leave the filter alone. Qt drops the connection when context is destroyed.
    return connect(this, &ListViewModel::changed, context, std::move(onChanged));
}

void W4MednoteListViewModel::applyFilterValues(const Json &values)
{
    // The order in force is written over whatever the panel sent, so applying a filter never
    // changes the sort. Values that are not an object count as an empty filter.
    const QString orderBy = currentOrderBy(), orderDir = currentOrderDir();
    auto map = std::make_shared<Json>(values.is_object() ? values : Json::object());
    (*map)["orderBy"] = json::str(orderBy);
    (*map)["orderDir"] = json::str(orderDir);
    // The new map is stored before the move to the first page, so that step already works with the
    // new filter.
    setFilter(map);
    firstPage();
}



Json W4MednoteListViewModel::_buildListRequest()
{
    const PageStats stats = pageStats();
    // A copy, so the paging and order keys added below never get into the stored filter.
    Json request = *filter();
    request["page"] = stats.currentPage;
    // The size is capped at kMaxPageSize: 1000 rows per page are requested as 500, while 50 stay
    // 50.
    request["pageSize"] = std::min(stats.recordsPerPage, kMaxPageSize);
    request["orderBy"] = json::str(currentOrderBy());
    request["orderDir"] = json::str(currentOrderDir());
    Json out = Json::object();
    for (const auto &[key, value] : request.items())
        if (!w4BlankEntry(value))
            out[key] = value;
    // This check follows the removal of blanks, so a deletedMode that is present but blank also
    // gets the default.
    if (!out.contains("deletedMode"))
        out["deletedMode"] = json::str(defaultText("deletedMode", "ACTIVE"));
    return out;
}

// Each figure is taken from the reply's metrics first, then from the request, then from the
// current statistics. The total has no such chain and falls back to 0.
void W4MednoteListViewModel::_syncPageStats(const Json &request, const TextMap &metrics)
{
    const PageStats now = pageStats();
    const auto requested = [&](const char *key, qint64 fallback) {
        const Json *v = json::find(request, key);
        return v ? grid::parseInteger(json::textForm(*v).value_or(QString())).value_or(fallback) : fallback;
    };
    const qint64 total = w4MetricOr(metrics, "totalRows", 0);
    const qint64 page = w4MetricOr(metrics, "page", requested("page", now.currentPage));
    const qint64 askedSize = requested("pageSize", now.recordsPerPage);
    // With "0" in the metrics and 50 requested, the size becomes 50. If the request's size is
    // below 1 as well, the current rows per page are used, raised to at least 1.
    qint64 size = w4MetricOr(metrics, "pageSize", askedSize);
    // A page size below 1 never divides: the rows per page stand in for it.
    if (size < 1)
        size = askedSize >= 1 ? askedSize : std::max<qint64>(now.recordsPerPage, 1);
    setPageStats(PageStats{page, pageCount(total, size), total, size});
}

// The three reads run one after another and the first failure ends the load. _refDataLoaded is set
// only after the last one, so a failed run is repeated from the start by the next load; lists
// stored before the failure stay in _ref until then.
QCoro::Task<Result<Unit>> W4MednoteListViewModel::_loadRefData()
{
    if (_refDataLoaded)
        co_return Result<Unit>(Ok<Unit>{});
    Result<EnumMap> enums = co_await _enums->getMultipleEnumValues(enumNames().join(QLatin1Char(',')));
    if (enums.isError())
        co_return Result<Unit>(enums.error());
    for (const QString &name : enumNames())
        _ref.setEnums(name, enums.value().value(name));
    // This list is made here rather than read from the server: an entry with an empty label, and
    // "ΝΑΙ" for "DELETED".
    _ref.setValues(QStringLiteral("DeletedMode"),
                   {Enum(QString(), json::fromText(QString())), Enum(QStringLiteral("ΝΑΙ"), json::fromText("DELETED"))});
    Result<QList<Clinic>> clinics = co_await _clinics->getClinicsForDropdown();
    if (clinics.isError())
        co_return Result<Unit>(clinics.error());
    _ref.setEnums(QStringLiteral("Clinics"), ovNameIdItems(clinics.value()));
    Result<QList<Staff>> staff = co_await _staff->getAttendingDoctors();
    if (staff.isError())
        co_return Result<Unit>(staff.error());
    _ref.setEnums(QStringLiteral("Staff"), ovNameIdItems(staff.value()));
    _refDataLoaded = true;
    co_return Result<Unit>(Ok<Unit>{});
}

Result<Unit> W4MednoteListViewModel::failKeepingRows(const Error &error)
{
    // The error's text becomes the only message, and the warnings and info of the previous reply
    // go, so they are not shown beside a failure they do not belong to. _rows is left untouched.
    _errors = QStringList{error.toString()};
    _warnings.clear();
    _info.clear();
    markFailed(error);
    return Result<Unit>(error);
}

QCoro::Task<Result<Unit>> W4MednoteListViewModel::_loadList()
{
    return loadReferenceThenPage([this] { return _loadRefData(); }, [this] { return _loadPage(); },
                                 [this](const Error &error) {
                                     // What the data layer lets through still ends the load.
                                     if (refDataState() == RefDataState::loading)
                                         setRefDataState(_refDataLoaded ? RefDataState::idle : RefDataState::error);
                                     return failKeepingRows(error);
                                 });
}

QCoro::Task<Result<Unit>> W4MednoteListViewModel::_loadPage()
{
    // The request is kept across the wait, because the page statistics must be worked out from
    // what was asked and not from a filter or page changed in the meantime.
    const Json request = _buildListRequest();
    // An empty result means this reply is not the one to show. The load then ends as a success and
    // leaves rows, messages and statistics as they are.
    std::optional<Result<W4Envelope>> reply = co_await newestReply(_mednotes->getMednoteList(request));
    if (!reply)
        co_return Result<Unit>(Ok<Unit>{});
    if (reply->isError())
        co_return failKeepingRows(reply->error());
    W4Envelope &envelope = reply->value();
    _errors = envelope.errors;
    _warnings = envelope.warnings;
    _info = envelope.info;
    QList<Json> rows;
    rows.reserve(envelope.rows.size());
    // Each row is moved out and converted in place, so envelope.rows must not be read after this
    // loop.
    for (Json &row : envelope.rows)
        rows << w4::normalizeRow(std::move(row));
    _rows = std::move(rows);
    // A reply that carries errors still replaces the rows and messages, but the page statistics
    // keep their earlier values. markFailed has to come before lastError() is read.
    if (!envelope.errors.isEmpty()) {
        markFailed(Error(FailureKind::Format, envelope.errors.join(QLatin1Char('\n'))));
        co_return Result<Unit>(*lastError());
    }
    _syncPageStats(request, envelope.metrics);
    co_return showLoaded();
}

#include "moc_w4_mednote_list_view_model.cpp"
