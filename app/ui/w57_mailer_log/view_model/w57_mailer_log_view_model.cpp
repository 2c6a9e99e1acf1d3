/*
 * Turns the mail-log list's filter, page and sort order into server requests, and the replies into
 * rows of text. applyFilter writes the panel's entries into the "Filter" object, _buildListRequest
 * joins that object with the page and order, and _loadPage sends the result and stores the reply.
 * The load command hands over two steps, the reference lists and then the page, because a choice
 * in the panel has a code once its list is there.
 */
#include "ui/w57_mailer_log/view_model/w57_mailer_log_view_model.h"

#include "ui/core/view_model/ov_choice_items.h"

#include "repositories/mailer_repository.h"
#include "ui/core/view_model/ov_envelope_messages.h"
#include "utils/clock.h"
#include "utils/utils.h"

#include <QDateTime>

#include <algorithm>

namespace {

// A blank entry, then the items with a description and a value.
QList<Enum> w57EnumEntries(const QList<Enum> &items)
{
    QList<Enum> out{Enum(QString(), json::fromText(QString()))};
    // An item needs both sides, because the lists are searched both ways: description to value in
    // applyFilter, value to description in getRefDataDescription.
    for (const Enum &e : items)
        if (!e.description.value_or(QString()).trimmed().isEmpty() && !e.valueText().trimmed().isEmpty())
            out << e;
    return out;
}

// The value is the same text as the description, so the comparisons with "ΝΑΙ" in applyFilter and
// _buildListRequest hold for what was picked as well as for what was stored.
QList<Enum> w57DeletedEntries()
{
    const QString yes = QStringLiteral("ΝΑΙ");
    return {Enum(QString(), std::nullopt), Enum(yes, json::fromText(yes))};
}

// A row with every value as text: null as "", others in their text form.
Json w57TextRow(const Json &row)
{
    // A row that is not an object becomes an empty object, so the stored list still has one entry
    // per row of the reply.
    Json out = Json::object();
    if (!row.is_object())
        return out;
    for (const auto &[key, value] : row.items())
        out[key] = json::str(json::textForm(value).value_or(QString()));
    return out;
}

// Metrics arrive as text; one that does not parse as an integer gives the fallback, so a reply
// without paging figures still leaves usable ones.
qint64 w57MetricOr(const TextMap &metrics, const char *key, qint64 fallback)
{
    return grid::parseInteger(metrics.value(QString::fromLatin1(key))).value_or(fallback);
}

} // namespace

W57MailerLogViewModel::W57MailerLogViewModel(std::shared_ptr<MailerRepository> repository, QObject *parent)
    : OVRegisterListViewModel(parent), loadList(new Command0<Unit>([this] { return _loadList(); }, this)),
      _repository(std::move(repository))
{
    // The page size is set first, so that the default filter carries it.
    setPageStats(pageStats().copyWith(std::nullopt, std::nullopt, std::nullopt, kRowsPerPage));
    // The call runs inside the constructor and therefore uses this class's getDefaultFilter.
    setDefaultFilter(std::make_shared<Json>(getDefaultFilter()));
}

W57MailerLogViewModel::~W57MailerLogViewModel() = default;

// Membership decides how applyFilter treats a key: a listed one is sent as a "%" pattern, whatever
// kind of filter it comes from.
const QStringList &W57MailerLogViewModel::likeKeys()
{
    static const QStringList keys{"subject",           "fromAddress",  "toAddress",          "cc",
                                  "bcc",               "displayName",  "mailerTable",        "spreadsheetName",
                                  "functionCalledBy",  "replyToName",  "replyTo",            "errorText",
                                  "staffCalledByName", "operatorName", "noReplyDescription", "mailerTypeDescription",
                                  "sendSuccessDescription"};
    return keys;
}

bool W57MailerLogViewModel::supportsLikeField(const QString &key) { return likeKeys().contains(key); }

Json W57MailerLogViewModel::getDefaultFilter()
{
    const QDateTime now = Clock::now();
    const QString format = QStringLiteral("dd/MM/yyyy");
    Json map = Json::object();
    map["orderBy"] = "sendDateTime";
    map["orderDir"] = "DESC";
    map["page"] = json::str(QString::number(pageStats().currentPage));
    map["pageSize"] = json::str(QString::number(pageStats().recordsPerPage));
    // 777600 seconds are nine days, so on the 20th the range runs from the 11th to the 20th.
    map["Filter"] = Json{{"sendDateFrom", json::str(Utils::formatDateTime(now.addSecs(-777600), format))},
                         {"sendDateTo", json::str(Utils::formatDateTime(now, format))}};
    return map;
}



void W57MailerLogViewModel::refreshList()
{
    const QString orderBy = currentOrderBy(), orderDir = currentOrderDir();
    // These entries keep the filter map in step with the list. _buildListRequest reads page, size
    // and order from their own sources, so changing them in the map alone does not change the
    // request.
    replaceFilter([&](Json &map) {
        map["page"] = json::str(QString::number(pageStats().currentPage));
        map["pageSize"] = json::str(QString::number(pageStats().recordsPerPage));
        map["orderBy"] = json::str(orderBy);
        map["orderDir"] = json::str(orderDir);
    });
    startLoad(loadList);
}



Json W57MailerLogViewModel::_buildListRequest()
{
    Json request = Json::object();
    request["page"] = pageStats().currentPage;
    request["pageSize"] = pageStats().recordsPerPage;
    request["orderBy"] = json::str(currentOrderBy());
    request["orderDir"] = json::str(currentOrderDir());
    request["returnBodyTextLength"] = 0;
    const Json *inner = json::find(*filter(), "Filter");
    if (!inner || !inner->is_object())
        return request;
    // An entry asked for by its id is looked up alone.
    const QString mailer = json::textFormOf(*inner, "mailer").trimmed();
    // The other filters are dropped here, so an entry older than the date range can still be found
    // by its id; page and order stay in the request.
    if (!mailer.isEmpty()) {
        request["mailer"] = json::str(mailer);
        return request;
    }
    // Null and blank entries are left out instead of being sent as empty conditions, and "deleted"
    // goes out just for "ΝΑΙ".
    for (const auto &[key, value] : inner->items()) {
        if (value.is_null())
            continue;
        const QString text = json::textForm(value).value_or(QString()).trimmed();
        if (text.isEmpty() || (key == "deleted" && text != u"ΝΑΙ"))
            continue;
        request[key] = json::str(text);
    }
    return request;
}

void W57MailerLogViewModel::applyFilter(const FilterList &filters)
{
    const Json *current = json::find(*filter(), "Filter");
    // Works on a copy of the current conditions: a key missing from filters keeps its value, while
    // one that comes with blank text is set to null and so drops out of the request.
    Json inner = current && current->is_object() ? *current : Json::object();
    for (const auto &f : filters) {
        const QString text = f->value.value_or(QString()).trimmed();
        Json value(nullptr);
        if (text.isEmpty()) {
            value = nullptr;
        } else if (f->key == u"deleted") {
            value = text == u"ΝΑΙ" ? json::fromText(text) : Json(nullptr);
        } else if (supportsLikeField(f->key)) {
            // A "%" typed by the user is respected: "offer" becomes "%offer%", but "offer%" stays
            // as it is and matches from the start.
            value = json::fromText(text.contains(QLatin1Char('%')) ? text : QLatin1Char('%') + text + QLatin1Char('%'));
        } else if (f->kind() == Filter::Kind::Select) {
            // Without its list (not loaded yet) a description has no code: a
            // typed text must never be sent where a code is expected.
            const QString code =
                _ref.valueOf(std::static_pointer_cast<SelectFilter>(f)->refDataKey, text).value_or(QString());
            value = code.isEmpty() ? Json(nullptr) : json::fromText(code);
        } else {
            value = json::fromText(text);
        }
        inner[f->key.toStdString()] = std::move(value);
    }
    // The page goes back to the first because the old page number may lie beyond the end of the
    // new result.
    replaceFilter([&inner](Json &map) { map["Filter"] = inner; });
    firstPage();
}

QStringList W57MailerLogViewModel::getRefDataItems(const QString &refDataKey) { return _ref.items(refDataKey); }

// Accepts what applyFilter stored, in either form. "%ΝΑΙ%" loses its signs and is returned if it
// is a description of the list; otherwise the untouched value is looked up as a code, and an
// unknown one gives "".
QString W57MailerLogViewModel::getRefDataDescription(const QString &refDataKey, const QString &value)
{
    if (value.isEmpty())
        return QString();
    QString bare = value;
    bare.remove(QLatin1Char('%'));
    if (_ref.items(refDataKey).contains(bare))
        return bare;
    return _ref.descriptionOf(refDataKey, value).value_or(QString());
}

QCoro::Task<Result<Unit>> W57MailerLogViewModel::_loadBootstrap()
{
    if (_bootstrapLoaded)
        co_return Result<Unit>(Ok<Unit>{});
    Result<W57Data> data = co_await _repository->getW57Data();
    if (data.isError())
        co_return Result<Unit>(data.error());
    _ref.setValues(QStringLiteral("YesNo"), w57EnumEntries(data.value().yesNo));
    _ref.setValues(QStringLiteral("MailerType"), w57EnumEntries(data.value().mailerType));
    _ref.setValues(QStringLiteral("MailerSendSuccess"), w57EnumEntries(data.value().mailerSendSuccess));
    _ref.setValues(QStringLiteral("Deleted"), w57DeletedEntries());
    _ref.setValues(QStringLiteral("Staff"), ovNameIdItems(data.value().staff, OVNameIds::EmptyFirstNamed));
    // Set after all five lists are filled, so a failed read leaves it false and the next load
    // tries again.
    _bootstrapLoaded = true;
    co_return Result<Unit>(Ok<Unit>{});
}

QCoro::Task<Result<Unit>> W57MailerLogViewModel::_loadList()
{
    // In the failure handler _bootstrapLoaded tells which step broke: once it is true the
    // reference lists are usable, so their state returns to idle and the failure counts against
    // the list alone.
    return loadReferenceThenPage([this] { return _loadBootstrap(); }, [this] { return _loadPage(); },
                                 [this](const Error &error) {
                                     // What the data layer lets through still ends the load.
                                     setRefDataState(_bootstrapLoaded ? RefDataState::idle : RefDataState::error);
                                     return failList(error);
                                 });
}

QCoro::Task<Result<Unit>> W57MailerLogViewModel::_loadPage()
{
    const Json request = _buildListRequest();
    const std::optional<Result<W57Envelope>> reply = co_await newestReply(_repository->getW57List(request));
    // Without a reply to use, the load ends as a success and leaves rows, messages and metrics as
    // they are.
    if (!reply)
        co_return Result<Unit>(Ok<Unit>{});
    if (reply->isError())
        co_return failList(reply->error());
    const W57Envelope &envelope = reply->value();
    const QStringList errors = ovEnvelope::messages(envelope.errors);
    // A reply that arrived but reports errors counts as a failed load, with one message per line.
    // The page's data is replaced below this check, so rows from such a reply are not taken over.
    if (!errors.isEmpty())
        co_return failList(Error(FailureKind::Format, errors.join(QLatin1Char('\n'))));
    _warnings = ovEnvelope::messages(envelope.warnings);
    _info = ovEnvelope::messages(envelope.info);
    _metrics = envelope.metrics;
    QList<Json> rows;
    rows.reserve(envelope.rows.size());
    for (const Json &row : envelope.rows)
        rows << w57TextRow(row);
    _rows = std::move(rows);

    const PageStats now = pageStats();
    // The server's figures win over the requested ones. Without "rowsTotal" the total is the
    // number of rows received, so 25 rows count as 25 in all.
    setPageFromReply(w57MetricOr(_metrics, "rowsTotal", _rows.size()), w57MetricOr(_metrics, "page", now.currentPage),
                     w57MetricOr(_metrics, "pageSize", now.recordsPerPage));
    co_return showLoaded();
}

#include "moc_w57_mailer_log_view_model.cpp"
