#pragma once

#include "models/enums/enum.h"
#include "models/grid/grid_bootstrap.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

// The item of a drop-down that stores value; none for an empty value or one
// that no item holds (with two items of one value, the first).
std::optional<Enum> ovItemForValue(const QList<Enum> &items, const QString &value);

// An editor's drop-down lists by list name, as its view model offers them
// to the page (getItems, getItemForValue, refDataRevision).
class OVChoiceLists {
public:
    void insert(const QString &list, QList<Enum> items)
    {
        _lists.insert(list, std::move(items));
        ++_revision;
    }
    // Moves with every list put in: a page gives its drop-downs new items only
    // then, not on each keystroke.
    int revision() const { return _revision; }
    // The items of a list; none for a list not (yet) held.
    QList<Enum> items(const QString &list) const { return _lists.value(list); }
    std::optional<Enum> itemForValue(const QString &list, const QString &value) const
    {
        return ovItemForValue(_lists.value(list), value);
    }

private:
    QHash<QString, QList<Enum>> _lists;
    int _revision = 0;
};

// The empty item in front, unless an item already stores the empty value.
QList<Enum> ovWithEmptyFirst(const QList<Enum> &items);
// The empty item, then the items as they are.
QList<Enum> ovEmptyThen(const QList<Enum> &items);

// How ovNameIdItems makes its list.
enum class OVNameIds {
    // Every record: description = name, value = pk as text ("" when missing).
    All,
    // The empty item first, then every record as with All.
    EmptyFirst,
    // The empty item first, then only the records with a name and a pk, the
    // name trimmed: an item without either cannot be chosen or shown.
    EmptyFirstNamed,
    // Every record; a missing name stays without a description and a missing
    // pk without a value.
    KeepGaps,
    // Every record; a missing name is shown as "", a missing pk has no value.
    NoValueWithoutPk,
};

// A lookup list (records with an optional name and pk, as the clinics, staff
// and doctors lists) as drop-down items.
template <typename Record>
QList<Enum> ovNameIdItems(const QList<Record> &records, OVNameIds how = OVNameIds::All)
{
    QList<Enum> out;
    out.reserve(records.size() + 1);
    if (how == OVNameIds::EmptyFirst || how == OVNameIds::EmptyFirstNamed)
        out.append(Enum(QString(), json::fromText(QString())));
    for (const Record &r : records) {
        const QString pk = r.pk ? QString::number(*r.pk) : QString();
        switch (how) {
        case OVNameIds::All:
        case OVNameIds::EmptyFirst:
            out.append(Enum(r.name.value_or(QString()), json::fromText(pk)));
            break;
        case OVNameIds::EmptyFirstNamed: {
            const QString name = r.name.value_or(QString()).trimmed();
            if (!name.isEmpty() && !pk.trimmed().isEmpty())
                out.append(Enum(name, json::fromText(pk)));
            break;
        }
        case OVNameIds::KeepGaps:
        case OVNameIds::NoValueWithoutPk: {
            const std::optional<QString> name = how == OVNameIds::KeepGaps ? r.name : r.name.value_or(QString());
            std::optional<Json> value;
            if (r.pk)
                value = json::fromText(pk);
            out.append(Enum(name, value));
            break;
        }
        }
    }
    return out;
}

// A grid bootstrap's lookup list ({pk, name} as texts) as drop-down items,
// the empty item first; every record is kept as it came.
QList<Enum> ovGridLookupItems(const QList<GridLookup> &lookups);
template <typename Lookup>
QList<Enum> ovGridLookupItems(const QList<Lookup> &lookups)
{
    return ovGridLookupItems(QList<GridLookup>(lookups.cbegin(), lookups.cend()));
}
