/*
 * Reads the common parts of a grid reply: rows from "Data", message lists, and metrics. The
 * callers choose a RowsPolicy or MessagesPolicy, which decides whether odd items are dropped,
 * padded or turned into text. The envelope types at the end build on these helpers and on intOr
 * for numbers. Missing parts give empty results or fallbacks, but metrics read through
 * readMetricsObject must be an object if present.
 */
#include "models/grid/grid_envelope.h"

#include <QRegularExpression>

// Keeps keys in the order they were first inserted. Inserting a=1, b=2, a=3 leaves the keys a, b
// with a now 3. The test has to come before the insert into _values, or no key would ever look
// new.
void TextMap::insert(const QString &key, const QString &value)
{
    if (!_values.contains(key))
        _keys.append(key);
    _values.insert(key, value);
}

namespace grid {

// Folds a missing member and a value without a text form into the same empty string, so callers
// cannot tell them apart.
QString textOrEmpty(const Json *value)
{
    if (!value)
        return QString();
    return json::textForm(*value).value_or(QString());
}

// Surrounding spaces are allowed, so " 25 " gives 25, but any result other than Exact gives no
// value. The condition is evaluated before v is copied, so v is already filled by then.
std::optional<qint64> parseInteger(const QString &text)
{
    qint64 v = 0;
    return json::readWholeText(text.trimmed(), v) == json::WholeText::Exact ? std::optional<qint64>(v) : std::nullopt;
}

} // namespace grid

namespace {

// The rows of "Data", copied from a tree the caller keeps or moved out of one
// it gives up (J is const Json or Json).
template <typename J>
GridRows gridRowsOf(J *data, grid::RowsPolicy policy)
{
    GridRows rows;
    if (!data)
        return rows;
    // A lone object counts as one row under PaddedOrSingle only; the other policies give no rows
    // for it.
    if (data->is_object()) {
        if (policy == grid::RowsPolicy::PaddedOrSingle)
            rows.append(std::move(*data));
        return rows;
    }
    if (!data->is_array())
        return rows;
    rows.reserve(qsizetype(data->size()));
    // For [{a}, null, {b}], Strict gives two rows, while the other policies give three with an
    // empty object in the middle, so row positions still match the list. When J is const,
    // std::move yields a const value that can only be copied, which leaves the caller's tree
    // intact.
    for (auto &item : *data) {
        if (item.is_object())
            rows.append(std::move(item));
        else if (policy != grid::RowsPolicy::Strict)
            rows.append(Json::object());
    }
    return rows;
}

// A member of an object, as const as the object.
template <typename J>
J *gridMemberOf(J &obj, const char *key)
{
    if (!obj.is_object())
        return nullptr;
    const auto it = obj.find(key);
    // Points at the member inside obj itself, not at a copy, which is what lets takeRows move the
    // rows out.
    return it == obj.end() ? nullptr : &*it;
}

} // namespace

namespace grid {

GridRows readRows(const Json *data, RowsPolicy policy) { return gridRowsOf(data, policy); }
// Empties the rows out of the reply, so "Data" must not be read from it afterwards. Use readRows
// when the tree is still needed.
GridRows takeRows(Json &reply, RowsPolicy policy) { return gridRowsOf(gridMemberOf(reply, "Data"), policy); }

namespace {

bool blank(const QString &s) { return s.trimmed().isEmpty(); }

const Json *present(const Json &obj, const char *key)
{
    const Json *v = json::find(obj, key);
    return v && !v->is_null() ? v : nullptr;
}

// "message" wins whenever it is present and not null, even if blank: {"message": "", "Message":
// "x"} gives an empty text.
QString keyedMessage(const Json &obj)
{
    if (const Json *m = present(obj, "message"))
        return textOrEmpty(m);
    return textOrEmpty(json::find(obj, "Message"));
}

// Called for the two Texts policies only. An empty result means the item has nothing to show, and
// readMessages then drops it.
QString textItem(const Json &item, MessagesPolicy policy)
{
    if (item.is_null())
        return QString();
    if (item.is_string())
        return json::qs(item.get_ref<const std::string &>());
    if (item.is_object()) {
        if (policy == MessagesPolicy::TextsBlanksDropped)
            return textOrEmpty(json::find(item, "message"));
        // Unlike keyedMessage, a blank text does not end the search: {"message": " ",
        // "description": "Late"} gives "Late".
        for (const char *key : {"message", "Message", "description", "Description"}) {
            const QString text = textOrEmpty(json::find(item, key));
            if (!blank(text))
                return text;
        }
        // The last resort is the object's own JSON, which is never blank, so no object is lost
        // under this policy.
        return json::qs(item.dump());
    }
    return json::textForm(item).value_or(QString());
}

} // namespace

QStringList readMessages(const Json *list, MessagesPolicy policy)
{
    QStringList out;
    if (!list || !list->is_array())
        return out;
    for (const Json &item : *list) {
        switch (policy) {
        case MessagesPolicy::KeyedBlanksKept:
            // No blank test here: an object without text still adds an empty entry, so the count
            // of objects is kept.
            if (item.is_object())
                out.append(keyedMessage(item));
            break;
        case MessagesPolicy::LowerKeyBlanksDropped:
            if (item.is_object()) {
                // Only the lower-case key is read, so {"Message": "x"} is dropped under this
                // policy.
                const QString text = textOrEmpty(json::find(item, "message"));
                if (!blank(text))
                    out.append(text);
            }
            break;
        case MessagesPolicy::TextsBlanksDropped:
        case MessagesPolicy::TextsWithFallbacks: {
            const QString text = textItem(item, policy);
            if (!blank(text))
                out.append(text);
            break;
        }
        }
    }
    return out;
}

TextMap readTextMap(const Json *metrics)
{
    TextMap map;
    if (!metrics || !metrics->is_object())
        return map;
    // A value without a text form keeps its key, with an empty text.
    for (const auto &[key, value] : metrics->items())
        map.insert(json::qs(key), json::textForm(value).value_or(QString()));
    return map;
}

// Absent or null metrics are accepted as empty, but a list or a plain value is a format failure.
// The result is a copy.
Json readMetricsObject(const Json *metrics)
{
    if (!metrics || metrics->is_null())
        return Json::object();
    if (!metrics->is_object())
        json::formatFailure(QStringLiteral("\"Metrics\" is not a JSON object."));
    return *metrics;
}

} // namespace grid

namespace {

// The fallback also covers text that is not a whole number, such as "abc". Going through text lets
// 25 and "25" read alike.
qint64 intOr(const Json *value, qint64 fallback)
{
    if (!value || value->is_null())
        return fallback;
    return grid::parseInteger(grid::textOrEmpty(value)).value_or(fallback);
}

} // namespace

W12EnvelopeMessage W12EnvelopeMessage::fromJson(const Json &obj) { return {grid::keyedMessage(obj)}; }
W300EnvelopeMessage W300EnvelopeMessage::fromJson(const Json &obj) { return {grid::keyedMessage(obj)}; }
// Reads "message" alone; unlike the two types above, it does not turn to "Message".
W57EnvelopeMessage W57EnvelopeMessage::fromJson(const Json &obj) { return {grid::textOrEmpty(json::find(obj, "message"))}; }

W12EnvelopeMetrics W12EnvelopeMetrics::fromJson(const Json &obj)
{
    W12EnvelopeMetrics m;
    m._metrics = grid::readMetricsObject(&obj);
    return m;
}

// The exact spelling is tried first, so it wins if keys differ only in case. Otherwise the first
// key equal without regard to case is used: "rowsTotal" finds "RowsTotal". A null value is still
// returned as found, and intValue turns it into the fallback.
std::optional<Json> W12EnvelopeMetrics::valueFor(const QString &key) const
{
    const std::string exact = json::str(key);
    if (const Json *v = json::find(_metrics, exact))
        return *v;
    const QString wanted = key.toLower();
    for (const auto &[k, v] : _metrics.items())
        if (json::qs(k).toLower() == wanted)
            return v;
    return std::nullopt;
}

qint64 W12EnvelopeMetrics::intValue(const QString &key, qint64 fallback) const
{
    const std::optional<Json> v = valueFor(key);
    return v ? intOr(&*v, fallback) : fallback;
}

W300ReadMetrics W300ReadMetrics::fromJson(const Json &obj)
{
    W300ReadMetrics m;
    m.rowsTotal = intOr(json::find(obj, "rowsTotal"), 0);
    m.rowsReturned = intOr(json::find(obj, "rowsReturned"), 0);
    // Page and page size fall back to 1 and 25 rather than 0. These keys are looked up by this
    // spelling, without the case-blind search of W12EnvelopeMetrics.
    m.page = intOr(json::find(obj, "page"), 1);
    m.pageSize = intOr(json::find(obj, "pageSize"), 25);
    m.executionMs = intOr(json::find(obj, "executionMs"), 0);
    m.smartMode = intOr(json::find(obj, "smartMode"), 0);
    return m;
}

W300WriteData W300WriteData::fromJson(const Json &obj)
{
    return {grid::textOrEmpty(json::find(obj, "Hosp")), grid::textOrEmpty(json::find(obj, "IsInsert"))};
}

W300WriteEnvelope W300WriteEnvelope::fromJson(const Json &obj)
{
    using grid::MessagesPolicy;
    // Called for its check alone, with the result discarded: "Metrics" of the wrong type fails
    // before anything else is read.
    grid::readMetricsObject(json::find(obj, "Metrics"));
    W300WriteEnvelope e;
    // "Data" that is absent or not an object is no failure; e.data then stays as it was created.
    if (const Json *data = json::find(obj, "Data"); data && data->is_object())
        e.data = W300WriteData::fromJson(*data);
    e.errors = grid::messagesOf<W300EnvelopeMessage>(obj, "Errors", MessagesPolicy::KeyedBlanksKept);
    e.warnings = grid::messagesOf<W300EnvelopeMessage>(obj, "Warnings", MessagesPolicy::KeyedBlanksKept);
    e.info = grid::messagesOf<W300EnvelopeMessage>(obj, "Info", MessagesPolicy::KeyedBlanksKept);
    return e;
}
