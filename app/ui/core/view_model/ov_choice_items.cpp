/*
 * Finds drop-down items by their stored value and builds item lists that start with an empty
 * choice.
 */
#include "ui/core/view_model/ov_choice_items.h"

std::optional<Enum> ovItemForValue(const QList<Enum> &items, const QString &value)
{
    if (value.isEmpty())
        return std::nullopt;
    for (const Enum &e : items)
        if (e.valueText() == value)
            return e;
    return std::nullopt;
}

QList<Enum> ovWithEmptyFirst(const QList<Enum> &items)
{
    // An empty item anywhere in the list counts, and it stays where it is instead of moving to the
    // front.
    for (const Enum &e : items)
        if (e.valueText().isEmpty())
            return items;
    QList<Enum> out{Enum(QString(), json::fromText(QString()))};
    out.append(items);
    return out;
}

QList<Enum> ovEmptyThen(const QList<Enum> &items)
{
    QList<Enum> out;
    out.reserve(items.size() + 1);
    out.append(Enum(QString(), json::fromText(QString())));
    out.append(items);
    return out;
}

QList<Enum> ovGridLookupItems(const QList<GridLookup> &lookups)
{
    QList<Enum> out;
    out.reserve(lookups.size() + 1);
    out.append(Enum(QString(), json::fromText(QString())));
    // The name becomes the description and the pk the value, so two lookups give three items.
    for (const GridLookup &l : lookups)
        out.append(Enum(l.name, json::fromText(l.pk)));
    return out;
}
