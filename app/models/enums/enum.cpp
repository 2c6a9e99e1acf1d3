/*
 * Reads, compares and prints enumeration items, and collects whole lists of them by name in the
 * order they first arrive.
 */
#include "models/enums/enum.h"

Enum Enum::fromJson(const Json &obj)
{
    Enum e;
    e.description = json::optText(obj, "description");
    // JSON null is an item without a value.
    if (const Json *v = json::find(obj, "value"); v && !v->is_null())
        e.value = *v;
    return e;
}

bool Enum::operator==(const Enum &other) const
{
    if (this == &other)
        return true;
    // Two items without a value differ even with equal descriptions, so the identity test must
    // come first.
    if (!value || !other.value)
        return false;
    return description == other.description && *value == *other.value;
}

QString Enum::valueText() const
{
    if (!value || value->is_null())
        return QString();
    return json::textForm(*value).value_or(QString());
}

QString Enum::toString() const
{
    const QString v = !value ? QStringLiteral("null") : json::textForm(*value).value_or(QStringLiteral("null"));
    return QStringLiteral("Enum(description: %1, value: %2)").arg(description.value_or(QStringLiteral("null")), v);
}

size_t qHash(const Enum &e, size_t seed)
{
    return qHashMulti(seed, e.description.value_or(QString()), e.value ? QString::fromStdString(e.value->dump()) : QString());
}

void EnumMap::insert(const QString &name, QList<Enum> items)
{
    // A repeated name replaces its items but keeps its first place, so _keys holds no duplicates.
    if (!_lists.contains(name))
        _keys.append(name);
    _lists.insert(name, std::move(items));
}
