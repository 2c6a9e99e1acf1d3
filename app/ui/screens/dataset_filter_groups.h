#pragma once

// Groups of tokens that the default filters of the dataset screens repeat,
// built from the typed factories; each call makes a new list.

#include "models/legacy/dataset/data_set_filter.h"

#include <initializer_list>

namespace legacy {

// column <> "ΝΑΙ" OR column IS NULL, in brackets unless asked otherwise.
inline QList<DataSetFilter> notDeletedGroup(const FilterColumn &column = FilterColumn("Deleted"), bool bracketed = true)
{
    QList<DataSetFilter> out;
    if (bracketed)
        out << DataSetFilter::connective(Connective::Open);
    out << DataSetFilter::compare(column, Comparison::NotEqual, QStringLiteral("ΝΑΙ"))
        << DataSetFilter::connective(Connective::Or) << DataSetFilter::isNull(column);
    if (bracketed)
        out << DataSetFilter::connective(Connective::Close);
    return out;
}

// ( c1 = me OR c2 = me OR … ): the user stands in one of the columns.
inline QList<DataSetFilter> anyColumnIsGroup(std::initializer_list<FilterColumn> columns, const QString &me)
{
    QList<DataSetFilter> out{DataSetFilter::connective(Connective::Open)};
    bool first = true;
    for (const FilterColumn &column : columns) {
        if (!first)
            out << DataSetFilter::connective(Connective::Or);
        first = false;
        out << DataSetFilter::compare(column, Comparison::Equal, me);
    }
    out << DataSetFilter::connective(Connective::Close);
    return out;
}

// ( column >= from AND column <= to ): a window of Greek days.
inline QList<DataSetFilter> dateWindowGroup(const FilterColumn &column, DataSetDateExpression from, DataSetDateExpression to)
{
    return {DataSetFilter::connective(Connective::Open), DataSetFilter::dateExpression(column, Comparison::AtLeast, from),
            DataSetFilter::connective(Connective::And), DataSetFilter::dateExpression(column, Comparison::AtMost, to),
            DataSetFilter::connective(Connective::Close)};
}

inline DataSetFilter filterAnd() { return DataSetFilter::connective(Connective::And); }
inline DataSetFilter filterOr() { return DataSetFilter::connective(Connective::Or); }
inline DataSetFilter filterOpen() { return DataSetFilter::connective(Connective::Open); }
inline DataSetFilter filterClose() { return DataSetFilter::connective(Connective::Close); }

} // namespace legacy
