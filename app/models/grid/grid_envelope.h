#pragma once

// The replies of the grid modules: one page of rows, its counters and the
// backend's messages. Reading is tolerant: what is missing, null or of another
// type becomes empty. The envelopes differ in small ways that the screens rely
// on (which message keys count, whether blank messages stay, whether a single
// object counts as one row), so each record names its own reading policies.

#include "utils/json.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <type_traits>

// One row of a grid: a JSON object of column values, as decoded.
using GridRow = Json;
using GridRows = QList<GridRow>;

// A map of texts that keeps the reply's order of keys.
class TextMap {
public:
    void insert(const QString &key, const QString &value);
    bool contains(const QString &key) const { return _values.contains(key); }
    // The value under the key; "" when there is none.
    QString value(const QString &key) const { return _values.value(key); }
    const QStringList &keys() const { return _keys; }
    qsizetype size() const { return _keys.size(); }
    bool isEmpty() const { return _keys.isEmpty(); }

private:
    QStringList _keys;
    QHash<QString, QString> _values;
};

namespace grid {

enum class RowsPolicy {
    Strict,         // object items only; anything else skipped
    Padded,         // one row per item, non-objects as empty rows
    PaddedOrSingle, // as Padded, and a single object is one row
};

enum class MessagesPolicy {
    KeyedBlanksKept,        // object items; "message", else "Message"; blanks stay
    LowerKeyBlanksDropped,  // object items; "message" only; blanks dropped
    TextsBlanksDropped,     // any item as text; an object gives its "message"
    TextsWithFallbacks,     // as above, an object tries four keys, else its JSON text
};

GridRows readRows(const Json *data, RowsPolicy policy);
QStringList readMessages(const Json *list, MessagesPolicy policy);
// Every value in its text form, null as "". Anything but an object is empty.
TextMap readTextMap(const Json *metrics);
// An absent or null "Metrics" is empty; an object is taken; anything else is a
// format failure.
Json readMetricsObject(const Json *metrics);

// The text form of a value, null (or absent) as "".
QString textOrEmpty(const Json *value);
// A text read as a whole number (white space around it allowed); one past 64
// bits is no number the tolerant readers can hold, and reads as nothing.
std::optional<qint64> parseInteger(const QString &text);

} // namespace grid

struct W12EnvelopeMessage {
    QString message;
    static W12EnvelopeMessage fromJson(const Json &obj);
};

struct W300EnvelopeMessage {
    QString message;
    static W300EnvelopeMessage fromJson(const Json &obj);
};

struct W57EnvelopeMessage {
    QString message;
    static W57EnvelopeMessage fromJson(const Json &obj);
};

class W12EnvelopeMetrics {
public:
    W12EnvelopeMetrics() : _metrics(Json::object()) {}
    // Takes the "Metrics" object itself.
    static W12EnvelopeMetrics fromJson(const Json &obj);

    // The value under the exact key when it is there (even null), else under
    // the first key equal to it without regard to case.
    std::optional<Json> valueFor(const QString &key) const;
    // That value read as a whole number, or the fallback.
    qint64 intValue(const QString &key, qint64 fallback = 0) const;

    qint64 rowsTotal() const { return intValue(QStringLiteral("rowsTotal"), 0); }
    qint64 page() const { return intValue(QStringLiteral("page"), 1); }
    qint64 pageSize() const { return intValue(QStringLiteral("pageSize"), 25); }

    const Json &raw() const { return _metrics; }

private:
    Json _metrics;
};

struct W300ReadMetrics {
    qint64 rowsTotal = 0;
    qint64 rowsReturned = 0;
    qint64 page = 1;
    qint64 pageSize = 25;
    qint64 executionMs = 0;
    qint64 smartMode = 0;

    // Takes the "Metrics" object itself; keys are matched exactly.
    static W300ReadMetrics fromJson(const Json &obj);
};

namespace grid {

// The rows of "Data" moved out of a reply's own tree, by the same policy.
GridRows takeRows(Json &reply, RowsPolicy policy);

// What an envelope keeps of "Metrics": every value as text (tolerant), or the
// object itself for the metrics records, where a "Metrics" that is no object
// fails the reply.
inline void readMetrics(const Json *metrics, TextMap &out) { out = readTextMap(metrics); }
inline void readMetrics(const Json *metrics, W12EnvelopeMetrics &out) { out = W12EnvelopeMetrics::fromJson(readMetricsObject(metrics)); }
inline void readMetrics(const Json *metrics, W300ReadMetrics &out) { out = W300ReadMetrics::fromJson(readMetricsObject(metrics)); }

// The messages under key, each text made into a Message.
template <typename Message>
QList<Message> messagesOf(const Json &obj, const char *key, MessagesPolicy policy)
{
    QStringList texts = readMessages(json::find(obj, key), policy);
    if constexpr (std::is_same_v<Message, QString>) {
        return texts;
    } else {
        QList<Message> out;
        out.reserve(texts.size());
        for (QString &text : texts)
            out.append(Message{std::move(text)});
        return out;
    }
}

// One page of a grid module's reply, read by the module's own policies. Self
// is the module's envelope, so each keeps its own name.
template <typename Self, typename Message, typename Metrics, RowsPolicy Rows, MessagesPolicy Messages>
struct Envelope {
    GridRows rows;
    Metrics metrics;
    QList<Message> errors;
    QList<Message> warnings;
    QList<Message> info;

    bool hasErrors() const { return !errors.isEmpty(); }

    static Self fromJson(const Json &obj) { return read(obj, readRows(json::find(obj, "Data"), Rows)); }
    // The same from a reply's own tree, whose rows move out of it.
    static Self fromJson(Json &&obj) { return read(obj, takeRows(obj, Rows)); }

private:
    static Self read(const Json &obj, GridRows rows)
    {
        Self e;
        e.rows = std::move(rows);
        readMetrics(json::find(obj, "Metrics"), e.metrics);
        e.errors = messagesOf<Message>(obj, "Errors", Messages);
        e.warnings = messagesOf<Message>(obj, "Warnings", Messages);
        e.info = messagesOf<Message>(obj, "Info", Messages);
        return e;
    }
};

} // namespace grid

struct W12Envelope
    : grid::Envelope<W12Envelope, W12EnvelopeMessage, W12EnvelopeMetrics, grid::RowsPolicy::Strict, grid::MessagesPolicy::KeyedBlanksKept> {};
struct W300ReadEnvelope
    : grid::Envelope<W300ReadEnvelope, W300EnvelopeMessage, W300ReadMetrics, grid::RowsPolicy::Strict, grid::MessagesPolicy::KeyedBlanksKept> {};
struct W57Envelope
    : grid::Envelope<W57Envelope, W57EnvelopeMessage, TextMap, grid::RowsPolicy::PaddedOrSingle, grid::MessagesPolicy::LowerKeyBlanksDropped> {};

// The envelopes whose messages are plain texts.
struct W4Envelope : grid::Envelope<W4Envelope, QString, TextMap, grid::RowsPolicy::Padded, grid::MessagesPolicy::TextsBlanksDropped> {};
struct PricingResponse
    : grid::Envelope<PricingResponse, QString, TextMap, grid::RowsPolicy::Padded, grid::MessagesPolicy::TextsWithFallbacks> {};
struct PricingDetailResponse
    : grid::Envelope<PricingDetailResponse, QString, TextMap, grid::RowsPolicy::Padded, grid::MessagesPolicy::TextsWithFallbacks> {};

// What the backend did with a hospitalization update.
struct W300WriteData {
    QString hosp;
    // "1" when the backend inserted instead of updating.
    QString isInsert;

    static W300WriteData fromJson(const Json &obj);
};

struct W300WriteEnvelope {
    std::optional<W300WriteData> data;
    QList<W300EnvelopeMessage> errors;
    QList<W300EnvelopeMessage> warnings;
    QList<W300EnvelopeMessage> info;

    static W300WriteEnvelope fromJson(const Json &obj);
};
