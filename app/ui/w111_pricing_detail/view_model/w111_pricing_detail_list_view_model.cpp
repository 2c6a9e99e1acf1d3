/*
 * Loads the billing-line register page by page and holds the filter, the reference lists and the
 * rows for the panel and the grid. The loadList command runs _loadList(), which pairs
 * _loadReference() with _loadPage(); the page step turns filter, paging and sort state into a
 * request, awaits the repository and hands the reply to applyPage(). The order belongs to _sort,
 * whose values overwrite "orderBy" and "orderDir" in a newly applied filter as well as in the
 * request. Reference data stays in _w111Data, with the lists in _refs built from it, until
 * clearSessionData() empties both.
 */
#include "ui/w111_pricing_detail/view_model/w111_pricing_detail_list_view_model.h"

#include "repositories/pricing_detail_repository.h"
#include "ui/core/view_model/ov_register_load.h"
#include "utils/clock.h"
#include "utils/utils.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

// The enumerations of the bootstrap, in the order the lists are built; the
// fixed "Deleted" list sits after "YesNo".
const char *const kW111ListEnums[] = {"PricingStatus", "YesNo", "TypeOfPay", "PriceCategory", "MedicalAction",
                                      "ArbitrationDetailOutcome"};

QList<GridLookup> w111ListLookups(const QList<PricingDetailLookup> &lookups)
{
    // Copies by iterator range, so a PricingDetailLookup must convert to a GridLookup; order and
    // length stay the same.
    return QList<GridLookup>(lookups.begin(), lookups.end());
}

// A whole number of the metrics, or nothing when absent or not one.
std::optional<qint64> w111ListMetric(const TextMap &metrics, const char *key)
{
    const QString name = QString::fromLatin1(key);
    if (!metrics.contains(name))
        return std::nullopt;
    return grid::parseInteger(metrics.value(name));
}

std::optional<qint64> w111RequestNumber(const Json &request, const char *key)
{
    const Json *v = json::find(request, key);
    return v ? json::exactInteger(*v, key) : std::nullopt;
}

// True for null and for text that is empty or only whitespace. Numbers and booleans count as
// filled, so 0 and false stay in a request. The string test has to come before get_ref, which
// throws on another type.
bool w111BlankEntry(const Json &value)
{
    return value.is_null() || (value.is_string() && json::qs(value.get_ref<const std::string &>()).trimmed().isEmpty());
}

} // namespace

// _repository is declared after loadList and is therefore initialised later; the command's lambda,
// which leads to _repository, must not run before the constructor has ended.
W111PricingDetailListViewModel::W111PricingDetailListViewModel(std::shared_ptr<PricingDetailRepository> repository,
                                                               QObject *parent)
    : OVRegisterListViewModel(parent), loadList(new Command0<Unit>([this] { return _loadList(); }, this)),
      actionState(new ActionStateNotifier(ActionState::idle, this)), _repository(std::move(repository))
{
}

W111PricingDetailListViewModel::~W111PricingDetailListViewModel() = default;

const QStringList &W111PricingDetailListViewModel::referenceKeys()
{
    // The same twelve keys, in the same order, that buildReferenceLists() fills. Neither place is
    // derived from the other, so a new list has to be added to both.
    static const QStringList keys{"PricingStatus",
                                  "YesNo",
                                  "Deleted",
                                  "TypeOfPay",
                                  "PriceCategory",
                                  "MedicalAction",
                                  "ArbitrationDetailOutcome",
                                  "Staff",
                                  "Doctors",
                                  "Insurances",
                                  "Clinics",
                                  "Mailers"};
    return keys;
}

Json W111PricingDetailListViewModel::getDefaultFilter()
{
    const QDateTime now = Clock::now();
    const QString format = QStringLiteral("dd/MM/yyyy");
    Json map = Json::object();
    // 518400 seconds are six days of 86400: on 10/05/2024 the range runs from 04/05/2024 to
    // 10/05/2024, both as "dd/MM/yyyy" text.
    map["pricingDetailDateFrom"] = json::str(Utils::formatDateTime(now.addSecs(-518400), format));
    map["pricingDetailDateTo"] = json::str(Utils::formatDateTime(now, format));
    map["orderBy"] = "pricingDetailDate";
    map["orderDir"] = "DESC";
    return map;
}



void W111PricingDetailListViewModel::refreshList()
{
    startOrderedLoad(loadList, _sort);
}

QStringList W111PricingDetailListViewModel::getRefDataItems(const QString &refDataKey)
{
    // Drops the empty description that lookupItems() keeps.
    QStringList out;
    for (const QString &d : _refs.items(refDataKey))
        if (!d.isEmpty())
            out << d;
    return out;
}

QString W111PricingDetailListViewModel::getRefDataDescription(const QString &refDataKey, const QString &value)
{
    return _refs.descriptionOfCode(refDataKey, value);
}

QList<Enum> W111PricingDetailListViewModel::lookupItems(const QString &refDataKey) const
{
    QList<Enum> out;
    // Pairs each description with its code; a description without a code gets the JSON made from
    // an empty text instead of being left out.
    for (const QString &d : _refs.items(refDataKey))
        out << Enum(d, json::fromText(_refs.valueOf(refDataKey, d).value_or(QString())));
    return out;
}

std::optional<QString> W111PricingDetailListViewModel::valueByDescription(const QString &refDataKey,
                                                                          const QString &description) const
{
    return _refs.valueOf(refDataKey, description);
}

QString W111PricingDetailListViewModel::getFilterValue(const QString &key)
{
    return json::textFormOf(*filter(), json::str(key));
}

QString W111PricingDetailListViewModel::displayFilterText(const QString &key, bool isDate, bool isLike)
{
    QString value = getFilterValue(key);
    if (value.isEmpty())
        return value;
    // Only text with a "-" and at least ten characters is converted: "2024-05-10T08:30" is cut to
    // "2024-05-10" first, while "04/05/2024" from the default filter passes through as it is.
    if (isDate && value.size() >= 10 && value.contains(QLatin1Char('-')))
        return Utils::toUIDate(value.left(10));
    // Removes every "%", inner ones too: "%a%b%" is shown as "ab".
    if (isLike)
        value.remove(QLatin1Char('%'));
    return value;
}

QString W111PricingDetailListViewModel::asLikeValue(const QString &text)
{
    // A "%" anywhere marks a finished pattern: "Pap%" stays a prefix search, while "Pap" becomes
    // "%Pap%".
    return text.contains(QLatin1Char('%')) ? text : QLatin1Char('%') + text + QLatin1Char('%');
}

QMetaObject::Connection W111PricingDetailListViewModel::connectFilterChanged(QObject *context,
                                                                           std::function<void()> onChanged)
{
    // With context as the receiver, Qt drops the connection when that object is destroyed, so
    // onChanged may use it without a check of its own.
    return connect(this, &ListViewModel::changed, context, std::move(onChanged));
}

void W111PricingDetailListViewModel::applyFilterValues(const Json &values)
{
    // Works on a copy, and values that are not an object count as an empty filter. The filter must
    // be set before firstPage(), since the request is built from it.
    auto map = std::make_shared<Json>(values.is_object() ? values : Json::object());
    (*map)["orderBy"] = json::str(currentOrderBy());
    (*map)["orderDir"] = json::str(currentOrderDir());
    setFilter(map);
    firstPage();
}



QString W111PricingDetailListViewModel::rowText(const Json &value)
{
    if (value.is_null())
        return QString();
    const QString text = json::textForm(value).value_or(QString());
    // Date detection is for strings alone; numbers and other values return their plain text form
    // here.
    if (!value.is_string())
        return text;
    static const QRegularExpression dateOnly(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    static const QRegularExpression dateFirst(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}[T ]"));
    if (dateOnly.match(text).hasMatch())
        return Utils::toUIDate(text);
    if (dateFirst.match(text).hasMatch()) {
        // The time starts at index 11, after ten date characters and one separator:
        // "2024-05-10T08:30" gives "10/05/2024 08:30". A bare "2024-05-10T" has 11 characters and
        // no time, and the outer trim removes the blank left behind the date.
        QString time = text.size() >= 12 ? text.mid(11) : QString();
        const qsizetype t = time.indexOf(QLatin1Char('T'));
        if (t >= 0)
            time.remove(t, 1);
        return (Utils::toUIDate(text.left(10)) + QLatin1Char(' ') + time.trimmed()).trimmed();
    }
    return text;
}

Json W111PricingDetailListViewModel::normalizeRow(const Json &row)
{
    // Turns each value into display text, so later readers of a row find strings under the same
    // keys. A row that is not an object becomes an empty one and still counts as a row.
    Json out = Json::object();
    if (row.is_object())
        for (const auto &[key, value] : row.items())
            out[key] = json::str(rowText(value));
    return out;
}

Json W111PricingDetailListViewModel::buildListRequest()
{
    Json request = *filter();
    if (!request.is_object())
        request = Json::object();
    // Written after the filter is copied, so the current paging and order win over entries of the
    // same name in the filter.
    request["page"] = pageStats().currentPage;
    request["pageSize"] = pageStats().recordsPerPage;
    request["orderBy"] = json::str(currentOrderBy());
    request["orderDir"] = json::str(currentOrderDir());
    Json out = Json::object();
    // A filter with "hosp" as two blanks and "pricing" as "12" sends "pricing" and leaves "hosp"
    // out. The stored filter is untouched, as the loop fills a separate object.
    for (const auto &[key, value] : request.items())
        if (!w111BlankEntry(value))
            out[key] = value;
    return out;
}

void W111PricingDetailListViewModel::buildReferenceLists(const W111Data &data)
{
    for (const char *name : kW111ListEnums) {
        const QString key = QString::fromLatin1(name);
        _refs.setEnums(key, data.enums.value(key));
        // This list does not come from the loaded data: it has one entry, with "ΝΑΙ" as
        // description and value.
        if (key == u"YesNo") {
            const QString yes = QStringLiteral("ΝΑΙ");
            _refs.setEnums(QStringLiteral("Deleted"), {Enum(yes, json::fromText(yes))});
        }
    }
    _refs.setLookups(QStringLiteral("Staff"), w111ListLookups(data.staff));
    _refs.setLookups(QStringLiteral("Doctors"), w111ListLookups(data.doctors));
    _refs.setLookups(QStringLiteral("Insurances"), w111ListLookups(data.insurances));
    _refs.setLookups(QStringLiteral("Clinics"), w111ListLookups(data.clinics));
    _refs.setLookups(QStringLiteral("Mailers"), w111ListLookups(data.mailers));
}

void W111PricingDetailListViewModel::applyPage(const PricingDetailResponse &page, const Json &request)
{
    _metrics = page.metrics;
    QList<Json> rows;
    rows.reserve(page.rows.size());
    for (const Json &row : page.rows)
        rows.append(normalizeRow(row));
    _rows = std::move(rows);

    const PageStats now = pageStats();
    const qint64 total = w111ListMetric(_metrics, "rowsTotal").value_or(0);
    // The reply's page number comes first, then the one asked for, then the present state. If page
    // 3 was requested and the metrics have no usable "page", the current page is 3 even if the
    // paging state changed during the wait.
    const qint64 current =
        w111ListMetric(_metrics, "page").value_or(w111RequestNumber(request, "page").value_or(now.currentPage));
    qint64 size =
        w111ListMetric(_metrics, "pageSize").value_or(w111RequestNumber(request, "pageSize").value_or(now.recordsPerPage));
    // A page size of 0 or less would divide by zero: the rows per page stand in.
    if (size <= 0)
        size = now.recordsPerPage > 0 ? now.recordsPerPage : 1;
    setPageStats(PageStats{current, pageCount(total, size), total, size});
}

QCoro::Task<Result<Unit>> W111PricingDetailListViewModel::_loadReference()
{
    if (_w111Data)
        co_return Result<Unit>(Ok<Unit>{});
    // The view model can be destroyed while the reply is awaited, so members may be touched only
    // after this pointer is checked. The error return before that check uses local data only.
    QPointer<W111PricingDetailListViewModel> self(this);
    Result<W111Data> data = co_await _repository->getW111Data();
    // An error leaves _w111Data empty, so the next load asks for the reference data again.
    if (data.isError())
        co_return Result<Unit>(data.error());
    if (!self)
        co_return Result<Unit>(Ok<Unit>{});
    _w111Data = data.value();
    buildReferenceLists(*_w111Data);
    co_return Result<Unit>(Ok<Unit>{});
}

QCoro::Task<Result<Unit>> W111PricingDetailListViewModel::_loadPage()
{
    // Built before the wait and kept as a local, so applyPage() sees the request that was really
    // sent.
    const Json request = buildListRequest();
    const std::optional<Result<PricingDetailResponse>> page = co_await newestReply(_repository->getPricingDetailList(request));
    // Without a reply to use, the load ends as a success and leaves rows, metrics and paging as
    // they were.
    if (!page)
        co_return Result<Unit>(Ok<Unit>{});
    if (page->isError()) {
        markFailed(page->error());
        co_return Result<Unit>(page->error());
    }
    applyPage(page->value(), request);
    co_return showLoaded();
}

QCoro::Task<Result<Unit>> W111PricingDetailListViewModel::_loadList()
{
    // Both steps are passed as callables, not as started tasks, so the helper decides when the
    // page request begins.
    return referenceThenPageKeepingRows([this] { return _loadReference(); }, [this] { return _loadPage(); });
}

#include "moc_w111_pricing_detail_list_view_model.cpp"
