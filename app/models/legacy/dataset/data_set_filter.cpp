/*
 * Builds the filter tokens of a legacy data set and writes them as JSON. A filter list is a flat
 * run of tokens: connectives such as brackets and AND, and conditions on a column. Each builder
 * starts from a default DataSetFilter and sets just the parts its kind needs; toJson then writes
 * the same eight keys for every kind, and filtersJson keeps the tokens in order.
 */
#include "models/legacy/dataset/data_set_filter.h"

#include "models/legacy/dataset/screen_model.h"

#include <array>
#include <utility>

namespace legacy {

namespace {

// The Greek day and time, from the server's clock read as UTC and moved into
// the Greek zone; a day start is a date-time at midnight, not a bare date.
#define ORV_GREEK_NOW "(SYSUTCDATETIME() AT TIME ZONE 'UTC' AT TIME ZONE 'GTB Standard Time')"
// The cast back to DATETIME is needed because SQL Server's DATEADD takes no SECOND step on a DATE.
// A day end is the next midnight less one second: on 10 March, GreekDayEndPlus1 adds two days and
// takes off a second, giving 11 March 23:59:59.
#define ORV_GREEK_DAY_START "CAST(CAST(" ORV_GREEK_NOW " AS DATE) AS DATETIME)"

// The texts beside the enum, in its order.
constexpr std::array<std::pair<DataSetDateExpression, const char *>, 8> kDataSetDateTexts{{
    {DataSetDateExpression::ServerToday, "CAST(GETDATE() AS DATE)"},
    {DataSetDateExpression::GreekDayStart, ORV_GREEK_DAY_START},
    {DataSetDateExpression::GreekDayEnd, "DATEADD(SECOND, -1, DATEADD(DAY, 1, " ORV_GREEK_DAY_START "))"},
    {DataSetDateExpression::GreekDayStartMinus5, "DATEADD(DAY, -5, " ORV_GREEK_DAY_START ")"},
    {DataSetDateExpression::GreekDayEndPlus1, "DATEADD(SECOND, -1, DATEADD(DAY, 2, " ORV_GREEK_DAY_START "))"},
    {DataSetDateExpression::GreekDayEndPlus5, "DATEADD(SECOND, -1, DATEADD(DAY, 6, " ORV_GREEK_DAY_START "))"},
    {DataSetDateExpression::GreekNow, "CAST(" ORV_GREEK_NOW " AS DATETIME)"},
    {DataSetDateExpression::GreekNowMinus10, "DATEADD(DAY, -10, CAST(" ORV_GREEK_NOW " AS DATETIME))"},
}};

#undef ORV_GREEK_DAY_START
#undef ORV_GREEK_NOW

// dateExpressionText uses the enum value as the index, so a row out of place would quietly give
// another moment's SQL; this stops the build instead. A row left out is caught too, since the
// array's last entry would then hold the enum value 0.
static_assert([] {
    for (std::size_t i = 0; i < kDataSetDateTexts.size(); ++i)
        if (static_cast<std::size_t>(kDataSetDateTexts[i].first) != i)
            return false;
    return true;
}(), "the date texts follow the enum's order");

} // namespace

QString connectiveText(Connective connective)
{
    switch (connective) {
    case Connective::Open: return QStringLiteral("(");
    case Connective::Close: return QStringLiteral(")");
    case Connective::And: return QStringLiteral("AND");
    case Connective::Or: return QStringLiteral("OR");
    case Connective::AlwaysFalse: return QStringLiteral("1 = 0");
    }
    // The switch has no default, so a compiler can warn of an enumerator without a text; this
    // return is for a value outside the enum.
    return {};
}

QString comparisonText(Comparison comparison)
{
    switch (comparison) {
    case Comparison::Equal: return QStringLiteral("=");
    case Comparison::NotEqual: return QStringLiteral("<>");
    case Comparison::AtLeast: return QStringLiteral(">=");
    case Comparison::AtMost: return QStringLiteral("<=");
    case Comparison::Greater: return QStringLiteral(">");
    }
    return {};
}

QString dateExpressionText(DataSetDateExpression moment)
{
    return QString::fromUtf8(kDataSetDateTexts[static_cast<std::size_t>(moment)].second);
}

FilterColumn::FilterColumn(const DataSetColumn &column) : _header(column.header) {}

QString FilterColumn::text() const
{
    // A literal, when set, wins over the column's header.
    return _literal ? QString::fromUtf8(_literal) : _header;
}

DataSetFilter DataSetFilter::connective(Connective op)
{
    DataSetFilter f;
    f._operator = op;
    return f;
}

DataSetFilter DataSetFilter::compare(const FilterColumn &column, Comparison op, const QString &value)
{
    DataSetFilter f;
    f._column = column;
    f._withOperator = op;
    f._value = value;
    return f;
}

// The value goes in as given: no wildcard is added here.
DataSetFilter DataSetFilter::like(const FilterColumn &column, const QString &value)
{
    DataSetFilter f;
    f._column = column;
    f._value = value;
    f._useLike = true;
    return f;
}

DataSetFilter DataSetFilter::isNull(const FilterColumn &column)
{
    DataSetFilter f;
    f._column = column;
    f._useIsNull = true;
    return f;
}

DataSetFilter DataSetFilter::dateExpression(const FilterColumn &column, Comparison op, DataSetDateExpression moment)
{
    DataSetFilter f;
    f._column = column;
    f._withOperator = op;
    f._moment = moment;
    f._value = dateExpressionText(moment);
    return f;
}

// Unlike compare, this sets no comparison, so "withOperator" is written from an empty text.
DataSetFilter DataSetFilter::field(const FilterColumn &column, const QString &value)
{
    DataSetFilter f;
    f._column = column;
    f._value = value;
    return f;
}

Json DataSetFilter::toJson() const
{
    Json out = Json::object();
    out["operator"] = json::str(_operator ? connectiveText(*_operator) : QString());
    out["column"] = json::str(column());
    out["value"] = json::str(_value);
    out["useLike"] = _useLike;
    out["useIsNull"] = _useIsNull;
    // No token of the client asks for "is not null".
    out["useIsNotNull"] = false;
    // Of the builders here only dateExpression sets a moment: its value is an SQL expression, not
    // a plain text.
    out["valueAsIs"] = _moment.has_value();
    out["withOperator"] = json::str(_withOperator ? comparisonText(*_withOperator) : QString());
    return out;
}

// Two filters are equal when they would be written alike. A compare holding the very SQL text of a
// dateExpression still differs from it, through "valueAsIs".
bool DataSetFilter::operator==(const DataSetFilter &other) const
{
    return toJson() == other.toJson();
}

Json filtersJson(const QList<DataSetFilter> &filters)
{
    Json out = Json::array();
    for (const DataSetFilter &f : filters)
        out.push_back(f.toJson());
    return out;
}

} // namespace legacy
