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
