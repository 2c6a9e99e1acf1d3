/*
 * Holds reference lists by key and translates between descriptions and codes. setList fills three
 * hashes for a key in one go, and the lookups read them without changing them. The static helpers
 * prepare item lists for setList, with an empty item in front.
 */
#include "ui/w11_pricing/view_model/w11_ref_table.h"

#include <QSet>

#include <algorithm>

QString W11RefTable::codeOf(const Enum &item)
{
    return item.valueText();
}

QList<Enum> W11RefTable::withEmptyFirst(QList<Enum> items)
{
    items.prepend(Enum(QString(QLatin1String("")), Json("")));
    return items;
}

QList<Enum> W11RefTable::namesAsItems(const QList<std::optional<QString>> &names)
{
    QList<Enum> items;
    QSet<QString> seen;
    for (const std::optional<QString> &name : names) {
        const QString n = name.value_or(QString()).trimmed();
        if (n.isEmpty() || seen.contains(n))
            continue;
        seen.insert(n);
        items.append(Enum(n, json::fromText(n)));
    }
    return withEmptyFirst(std::move(items));
}

void W11RefTable::setList(const QString &key, const QList<Enum> &items)
{
    QHash<QString, QString> byDescription;
    QHash<QString, QString> byValue;
    QStringList others;
    QSet<QString> seen;
    for (const Enum &item : items) {
        const QString description = item.description.value_or(QString()).trimmed();
        const QString value = codeOf(item);
        // For items "Ann" with code 1 and "Ann" with code 2, the description leads to 2, yet both
        // codes lead back to "Ann".
        byDescription.insert(description, value);
        if (!value.isEmpty())
            byValue.insert(value, description);
        if (!description.isEmpty() && !seen.contains(description)) {
            seen.insert(description);
            others.append(description);
        }
    }
    // QString's < compares UTF-16 code units, as the order asks.
    std::sort(others.begin(), others.end());
    // Empty descriptions were left out above, so the list starts with exactly one empty entry
    // whether or not the items had one.
    others.prepend(QString(QLatin1String("")));
    _descriptions.insert(key, others);
    _valueByDescription.insert(key, byDescription);
    _descriptionByValue.insert(key, byValue);
}

std::optional<QString> W11RefTable::valueFor(const QString &key, const QString &description) const
{
    const auto list = _valueByDescription.constFind(key);
    if (list == _valueByDescription.constEnd())
        return std::nullopt;
    const auto it = list->constFind(description);
    // Nothing means the description is unknown; a known description without a code gives ""
    // instead. The text must match the trimmed description exactly.
    if (it == list->constEnd())
        return std::nullopt;
    return *it;
}

QString W11RefTable::descriptionOf(const QString &key, const QString &value) const
{
    if (value.isEmpty())
        return QString();
    QString bare = value;
    bare.remove(QLatin1Char('%'));
    // Descriptions are tried before codes: "%Ann%" gives "Ann" if that is listed. The code lookup
    // below uses the value with its percent signs.
    if (_descriptions.value(key).contains(bare))
        return bare;
    const auto list = _descriptionByValue.constFind(key);
    if (list != _descriptionByValue.constEnd()) {
        const auto it = list->constFind(value);
        if (it != list->constEnd())
            return *it;
    }
    return value;
}
