#pragma once

#include "models/filter.h"
#include "models/list_field.h"

#include <QList>

#include <cstddef>
#include <memory>

// A register's tables written as literals: its grid columns as {title, field}
// rows and its filter rows (Greek labels, Latin keys).
template <std::size_t N>
QList<ListField> ovListFields(const char *const (&table)[N][2])
{
    QList<ListField> out;
    out.reserve(qsizetype(N));
    for (const auto &c : table)
        out.append(ListField(QString::fromUtf8(c[0]), QString::fromLatin1(c[1])));
    return out;
}

inline std::shared_ptr<Filter> ovTextRow(const char *key, const char *label)
{
    return std::make_shared<TextFilter>(QString::fromLatin1(key), QString::fromUtf8(label));
}

inline std::shared_ptr<Filter> ovDateRow(const char *key, const char *label)
{
    return std::make_shared<DateFilter>(QString::fromLatin1(key), QString::fromUtf8(label));
}

// A choice row over the reference list of that name (the row's key by default).
inline std::shared_ptr<Filter> ovSelectRow(const char *key, const char *label, const char *list = nullptr)
{
    return std::make_shared<SelectFilter>(QString::fromLatin1(key), QString::fromUtf8(label),
                                          QString::fromLatin1(list ? list : key));
}
