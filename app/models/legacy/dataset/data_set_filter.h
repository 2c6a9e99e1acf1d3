#pragma once

// One token of a dataset filter. The backend splices a token's operator,
// column and as-is value into its query text, so each of them comes from a
// fixed set or a description, never from text typed by a user: connectives and
// comparisons are enums, a column is a string literal of a screen or a column
// of a loaded description, and an as-is value is one of the date expressions.
// User text only ever travels as a bound `value`.

#include "utils/json.h"

#include <QString>

#include <cstddef>
#include <optional>
#include <type_traits>

namespace legacy {

struct DataSetColumn;

// "(", ")", "AND", "OR", and the condition that is always false.
enum class Connective { Open, Close, And, Or, AlwaysFalse };
// "=", "<>", ">=", "<=", ">".
enum class Comparison { Equal, NotEqual, AtLeast, AtMost, Greater };

// The moments a date-expression token may compare with, computed by the
// backend (the Greek day is the calendar day in 'GTB Standard Time').
enum class DataSetDateExpression {
    ServerToday,         // the server's own date, without time
    GreekDayStart,       // 00:00 of the Greek day
    GreekDayEnd,         // 23:59:59 of the Greek day
    GreekDayStartMinus5, // 00:00 five Greek days ago
    GreekDayEndPlus1,    // 23:59:59 of the next Greek day
    GreekDayEndPlus5,    // 23:59:59 of the fifth Greek day ahead
    GreekNow,            // the Greek date and time now
    GreekNowMinus10,     // the Greek date and time ten days ago
};

QString connectiveText(Connective connective);
QString comparisonText(Comparison comparison);
// The SQL Server expression the backend evaluates for a moment.
QString dateExpressionText(DataSetDateExpression moment);

// A column a token may name: a screen's string literal (checked at compile
// time) or the header of a column of a loaded description.
class FilterColumn {
public:
    template <std::size_t N>
    consteval FilterColumn(const char (&literal)[N]) : _literal(literal)
    {
        if (N <= 1)
            throw "a filter column is never empty";
    }
    explicit FilterColumn(const DataSetColumn &column);

    QString text() const;
    bool operator==(const FilterColumn &other) const { return text() == other.text(); }

private:
    const char *_literal = nullptr;
    QString _header;
};

class DataSetFilter {
public:
    static DataSetFilter connective(Connective op);
    static DataSetFilter compare(const FilterColumn &column, Comparison op, const QString &value);
    // The search box's token: the typed text, unchanged.
    static DataSetFilter like(const FilterColumn &column, const QString &value);
    static DataSetFilter isNull(const FilterColumn &column);
    static DataSetFilter dateExpression(const FilterColumn &column, Comparison op, DataSetDateExpression moment);
    // A value the user entered in the filter dialog for a column.
    static DataSetFilter field(const FilterColumn &column, const QString &value);

    // All eight keys, in the protocol's order.
    Json toJson() const;

    QString column() const { return _column ? _column->text() : QString(); }
    const QString &value() const { return _value; }
    bool useLike() const { return _useLike; }
    std::optional<Connective> connectiveOperator() const { return _operator; }

    bool operator==(const DataSetFilter &other) const;

private:
    DataSetFilter() = default;

    std::optional<Connective> _operator;
    std::optional<FilterColumn> _column;
    QString _value;
    bool _useLike = false;
    bool _useIsNull = false;
    std::optional<DataSetDateExpression> _moment;
    std::optional<Comparison> _withOperator;
};

// A list of tokens as the "filters" of a request.
Json filtersJson(const QList<DataSetFilter> &filters);

// Free text never becomes a column, an operator or an as-is value.
static_assert(!std::is_constructible_v<FilterColumn, QString>);
static_assert(!std::is_convertible_v<QString, FilterColumn>);
static_assert(!std::is_constructible_v<FilterColumn, const char *>);
static_assert(!std::is_convertible_v<QString, Connective>);
static_assert(!std::is_convertible_v<QString, Comparison>);
static_assert(!std::is_convertible_v<QString, DataSetDateExpression>);
static_assert(!std::is_default_constructible_v<DataSetFilter>);

} // namespace legacy
