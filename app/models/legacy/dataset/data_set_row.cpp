/*
 * Turns one JSON object into typed values, one per field of a screen's table, and answers lookups
 * by field name. Both read() overloads share one template: it finds a field's value, converts it
 * by the field's kind or takes the default, and appends it, so a value sits at the same index as
 * its field. The lookups depend on that shared index. A row keeps a pointer to its table, not a
 * copy, so the table must outlive the row. A failure leaves through json::formatFailure, so no
 * half-read row comes back.
 */
#include "models/legacy/dataset/data_set_row.h"

#include "utils/utils.h"

#include <QRegularExpression>

#include <cmath>

namespace legacy {

namespace {

[[noreturn]] void dataSetRowFailure(const RowField &field, const char *what)
{
    json::formatFailure(QStringLiteral("The row's \"%1\" %2").arg(QString::fromUtf8(field.key), QString::fromUtf8(what)));
}

template <typename J>
const J *dataSetRowValue(const RowField &field, const J &object)
{
    auto v = object.find(field.key);
    // Absent and null become one case for the caller: nullptr. The pointer returned otherwise aims
    // into the object, so it holds only while the object lives unchanged.
    if ((v == object.end() || v->is_null()) && field.secondKey)
        v = object.find(field.secondKey);
    return v != object.end() && !v->is_null() ? &*v : nullptr;
}

DataSetRow::Value dataSetRowDefault(const RowField &field)
{
    switch (field.kind) {
    case RowKind::Integer:
    case RowKind::Count:
        // toLongLong() gives 0 for text that is no number, so the usual "" default of an Integer
        // or Count field becomes 0.
        return QString::fromUtf8(field.defaultText).toLongLong();
    case RowKind::Real:
        return QString::fromUtf8(field.defaultText).toDouble();
    default:
        // A Digits field that was not sent keeps its default as a text, while one that was read
        // holds a qint64; integer() handles both.
        return QString::fromUtf8(field.defaultText);
    }
}

// A number keeps the digits it was sent with: an integer is written exactly,
// never passed through a narrower type.
template <typename J>
QString dataSetRowNumberText(const J &v)
{
    return json::qs(v.dump());
}

// A whole number kept exactly (a JSON integer, or a text of decimal digits
// where texts count); nothing when the value is none; one past 64 bits fails
// the row rather than become another key.
template <typename J>
std::optional<qint64> dataSetRowWhole(const RowField &field, const J &v, bool orText)
{
    if (v.is_number_integer())
        return json::exactInteger(v, field.key);
    if (orText && v.is_string())
        return json::exactIntegerText(json::qs(v.template get_ref<const std::string &>()).trimmed(), field.key);
    return std::nullopt;
}

template <typename J>
DataSetRow::Value dataSetRowConvert(const RowField &field, const J &v)
{
    switch (field.kind) {
    case RowKind::Key: {
        // Texts do not count here: a key sent as "12" fails the row, while an Integer field reads
        // the same text as 12.
        const std::optional<qint64> key = dataSetRowWhole(field, v, false);
        if (!key)
            dataSetRowFailure(field, "is not an integer");
        return *key;
    }
    case RowKind::Text:
        if (v.is_string())
            return json::qs(v.template get_ref<const std::string &>());
        if (v.is_number())
            return dataSetRowNumberText(v);
        dataSetRowFailure(field, "is not a text");
    case RowKind::Integer: {
        // A real never counts as whole here, even without a fraction: 3.0 gives the default, where
        // a Count field gives 3.
        const std::optional<qint64> n = dataSetRowWhole(field, v, true);
        return n ? DataSetRow::Value(*n) : dataSetRowDefault(field);
    }
    case RowKind::Count: {
        if (v.is_number_float()) {
            const double d = v.template get<double>();
            // Below this limit, just under 2^53, a double still tells neighbouring whole numbers
            // apart, so the cast is exact: 12.0 gives 12, 12.5 fails.
            if (std::isfinite(d) && d == std::trunc(d) && std::abs(d) < 9.0e15)
                return qint64(d);
            dataSetRowFailure(field, "is not a whole number");
        }
        const std::optional<qint64> n = dataSetRowWhole(field, v, true);
        if (!n)
            dataSetRowFailure(field, "is not a whole number");
        return *n;
    }
    case RowKind::Real:
        if (!v.is_number())
            dataSetRowFailure(field, "is not a number");
        return v.template get<double>();
    case RowKind::AnyText:
        // dump() would put quotes round a text, so a text is taken directly; true becomes "true".
        return v.is_string() ? json::qs(v.template get_ref<const std::string &>()) : json::qs(v.dump());
    case RowKind::Digits: {
        // A negative integer or a real leaves this empty, and the pattern below needs at least one
        // digit, so both fail.
        const QString digits = v.is_string() ? json::qs(v.template get_ref<const std::string &>())
                               : v.is_number_unsigned() ? dataSetRowNumberText(v)
                                                        : QString();
        static const QRegularExpression allDigits(QStringLiteral("^[0-9]+$"));
        if (!allDigits.match(digits).hasMatch())
            dataSetRowFailure(field, "is not a number in decimal digits");
        return *json::exactIntegerText(digits, field.key);
    }
    }
    return QString();
}

} // namespace

RowFieldTable::RowFieldTable(std::initializer_list<RowField> fields) : _fields(fields)
{
    for (std::size_t i = 0; i < _fields.size(); ++i) {
        // Names are added in field order, so an index found here also fits the fields and a row's
        // values. A name listed twice resolves to its first field.
        _names << QString::fromUtf8(_fields[i].name);
        if (_keyIndex < 0 && _fields[i].kind == RowKind::Key)
            _keyIndex = int(i);
    }
}

int RowFieldTable::indexOf(const QString &name) const
{
    return int(_names.indexOf(name));
}

DataSetRow DataSetRow::read(const RowFieldTable &table, const Json &object)
{
    return readFrom(table, object);
}

DataSetRow DataSetRow::read(const RowFieldTable &table, const nlohmann::json &object)
{
    return readFrom(table, object);
}

template <typename J>
DataSetRow DataSetRow::readFrom(const RowFieldTable &table, const J &object)
{
    if (!object.is_object())
        json::formatFailure(QStringLiteral("A row is not a JSON object."));
    DataSetRow row;
    row._table = &table;
    row._values.reserve(table.fields().size());
    for (const RowField &field : table.fields()) {
        const J *v = dataSetRowValue(field, object);
        if (!v) {
            // A Key fails even when not marked required, so its slot never holds a default and
            // key() can count on a qint64.
            if (field.required || field.kind == RowKind::Key)
                dataSetRowFailure(field, "is missing");
            row._values.push_back(dataSetRowDefault(field));
            continue;
        }
        row._values.push_back(dataSetRowConvert(field, *v));
    }
    return row;
}

QString DataSetRow::text(const QString &name) const
{
    // A default-constructed row has no table, so it treats each name as unknown.
    const int i = _table ? _table->indexOf(name) : -1;
    if (i < 0)
        return {};
    const Value &v = _values[std::size_t(i)];
    if (const auto *s = std::get_if<QString>(&v))
        return *s;
    if (const auto *n = std::get_if<qint64>(&v))
        return QString::number(*n);
    return Utils::formatReal(std::get<double>(v));
}

qint64 DataSetRow::integer(const QString &name) const
{
    const int i = _table ? _table->indexOf(name) : -1;
    if (i < 0)
        return 0;
    const Value &v = _values[std::size_t(i)];
    if (const auto *n = std::get_if<qint64>(&v))
        return *n;
    // Text is parsed, and a real is first written out as text; what does not parse as a whole
    // number gives 0.
    return text(name).toLongLong();
}

double DataSetRow::real(const QString &name) const
{
    const int i = _table ? _table->indexOf(name) : -1;
    if (i < 0)
        return 0;
    const Value &v = _values[std::size_t(i)];
    if (const auto *d = std::get_if<double>(&v))
        return *d;
    if (const auto *n = std::get_if<qint64>(&v))
        return double(*n);
    return std::get<QString>(v).toDouble();
}

void DataSetRow::setText(const QString &name, const QString &text)
{
    const int i = _table ? _table->indexOf(name) : -1;
    // The slot takes a text whatever its kind, so integer() and real() parse it from then on. A
    // Key is left alone because key() would throw on a text.
    if (i >= 0 && _table->fields()[std::size_t(i)].kind != RowKind::Key)
        _values[std::size_t(i)] = text;
}

qint64 DataSetRow::key() const
{
    if (!_table || _table->keyIndex() < 0)
        return 0;
    return std::get<qint64>(_values[std::size_t(_table->keyIndex())]);
}

} // namespace legacy
