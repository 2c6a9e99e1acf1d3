/*
 * Turns reference lists into three maps per list name and uses them to translate between the
 * descriptions a grid shows and the codes a request sends. setEnums() and setLookups() put an
 * empty item first and end in setValues(), which trims, indexes and sorts. The lookups read these
 * maps side by side, so all three must be replaced together. ovFilterWithRows() relies on
 * valueOf() for the rows that hold a choice.
 */
#include "ui/core/view_model/ov_ref_table.h"

#include "ui/core/view_model/ov_choice_items.h"

#include <algorithm>

void OVRefTable::setEnums(const QString &name, const QList<Enum> &items)
{
    setValues(name, ovEmptyThen(items));
}

void OVRefTable::setLookups(const QString &name, const QList<GridLookup> &lookups)
{
    QList<Enum> all;
    all.reserve(lookups.size() + 1);
    all.append(Enum(QString(), json::fromText(QString())));
    for (const GridLookup &l : lookups)
        all.append(Enum(l.name, json::fromText(l.pk)));
    setValues(name, all);
}

void OVRefTable::setValues(const QString &name, const QList<Enum> &items)
{
    QHash<QString, QString> byDescription;
    QHash<QString, QString> byValue;
    QStringList descriptions;
    for (const Enum &item : items) {
        const QString description = item.description.value_or(QString()).trimmed();
        const QString code = item.valueText();
        // Items ("Open", "1") and ("Open", "2") give one description with code "2", while both
        // codes still lead back to "Open".
        if (!byDescription.contains(description))
            descriptions << description;
        byDescription.insert(description, code);
        if (!code.isEmpty())
            byValue.insert(code, description);
    }
    // QString's operator< compares UTF-16 code units: the order the backend's
    // users expect, independent of the machine's locale.
    std::sort(descriptions.begin(), descriptions.end(), [](const QString &a, const QString &b) {
        if (a.isEmpty() != b.isEmpty())
            return a.isEmpty();
        return a < b;
    });
    _items.insert(name, descriptions);
    _valueByDescription.insert(name, byDescription);
    _descriptionByValue.insert(name, byValue);
}

std::optional<QString> OVRefTable::valueOf(const QString &name, const QString &description) const
{
    const auto list = _valueByDescription.constFind(name);
    if (list == _valueByDescription.constEnd())
        return std::nullopt;
    // The stored keys are trimmed, so the description must come trimmed too; ovFilterWithRows()
    // does that before it asks.
    const auto it = list->constFind(description);
    if (it == list->constEnd())
        return std::nullopt;
    return *it;
}

QList<Enum> OVRefTable::enums(const QString &name) const
{
    QList<Enum> out;
    const QHash<QString, QString> byDescription = _valueByDescription.value(name);
    for (const QString &d : _items.value(name))
        out.append(Enum(d, json::fromText(byDescription.value(d))));
    return out;
}

std::optional<QString> OVRefTable::descriptionOf(const QString &name, const QString &code) const
{
    if (code.isEmpty())
        return std::nullopt;
    const auto list = _descriptionByValue.constFind(name);
    if (list == _descriptionByValue.constEnd())
        return std::nullopt;
    const auto it = list->constFind(code);
    if (it == list->constEnd())
        return std::nullopt;
    return *it;
}

QString OVRefTable::description(const QString &name, const QString &value) const
{
    if (value.isEmpty())
        return QString();
    // With "Open" listed, "%Open%" gives "Open". An unknown "%x%" comes back with its percent
    // signs, since the fallback is value, not bare.
    QString bare = value;
    bare.remove(QLatin1Char('%'));
    if (_items.value(name).contains(bare))
        return bare;
    return _descriptionByValue.value(name).value(value, value);
}

QString OVRefTable::descriptionOfCode(const QString &name, const QString &code) const
{
    if (code.isEmpty())
        return QString();
    return _descriptionByValue.value(name).value(code);
}

Json ovFilterWithRows(const Json &current, const FilterList &rows, const OVRefTable &ref,
                      bool (*isLikeKey)(const QString &key))
{
    const Json *stored = json::find(current, "Filter");
    // Starts from the stored keys, so those that no row names are kept; a "Filter" that is missing
    // or not an object starts empty.
    Json inner = stored && stored->is_object() ? *stored : Json::object();
    for (const auto &row : rows) {
        const QString text = row->value.value_or(QString()).trimmed();
        const std::string key = json::str(row->key);
        if (text.isEmpty()) {
            // Written as null instead of being skipped, so a value stored earlier under this key
            // does not stay in force.
            inner[key] = nullptr;
        } else if (isLikeKey(row->key)) {
            // Tested before the Select case, so a LIKE key sends text even for a choice: "ab"
            // becomes "%ab%", "ab%" stays.
            inner[key] = json::str(text.contains(QLatin1Char('%')) ? text : QLatin1Char('%') + text + QLatin1Char('%'));
        } else if (row->kind() == Filter::Kind::Select) {
            const auto code = ref.valueOf(std::static_pointer_cast<SelectFilter>(row)->refDataKey, text);
            // Tests whether a code was found, not whether it has text: a listed description with
            // an empty code sends "".
            inner[key] = json::str(code ? *code : text);
        } else {
            inner[key] = json::str(text);
        }
    }
    Json out = current;
    out["Filter"] = inner;
    return out;
}
