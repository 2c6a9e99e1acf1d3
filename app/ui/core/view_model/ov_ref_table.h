#pragma once

#include "models/enums/enum.h"
#include "models/filter.h"
#include "models/grid/grid_bootstrap.h"
#include "utils/json.h"

#include <QHash>
#include <QString>
#include <QStringList>

// The reference lists of a grid's list view model, by list name: each list's
// distinct descriptions (the empty one first, then in ascending code-unit
// order, not by locale collation), description → code and code → description.
class OVRefTable {
public:
    // An empty item, then the items.
    void setEnums(const QString &name, const QList<Enum> &items);
    // An empty item, then one item per lookup: description = name, value = pk.
    void setLookups(const QString &name, const QList<GridLookup> &lookups);
    // The items as they are: descriptions trimmed; a later item with the same
    // description (or the same non-empty code) replaces the earlier one's entry.
    void setValues(const QString &name, const QList<Enum> &items);

    bool contains(const QString &name) const { return _items.contains(name); }
    // The descriptions of a list; empty for a name it does not hold.
    QStringList items(const QString &name) const { return _items.value(name); }
    // The items of a list as Enums (description and its code), in the order
    // of items; empty for a name it does not hold.
    QList<Enum> enums(const QString &name) const;
    // The description of a non-empty code, or nothing: no fallback to the
    // value itself.
    std::optional<QString> descriptionOf(const QString &name, const QString &code) const;
    // The code of a description, or nothing.
    std::optional<QString> valueOf(const QString &name, const QString &description) const;
    // The description that stands for a stored value: "" for an empty one;
    // the value without "%" when that already is a description; else the
    // description of the code, or the value itself.
    QString description(const QString &name, const QString &value) const;
    // Only the description a non-empty code stands for; "" for any other value.
    QString descriptionOfCode(const QString &name, const QString &code) const;

private:
    QHash<QString, QStringList> _items;
    QHash<QString, QHash<QString, QString>> _valueByDescription;
    QHash<QString, QHash<QString, QString>> _descriptionByValue;
};

// The request filter map with the applied rows laid over its "Filter" object:
// a blank row becomes null, a LIKE key gets "%" around it unless it holds one,
// a choice's description its code (an unknown text stays as typed), other
// text goes trimmed.
Json ovFilterWithRows(const Json &current, const FilterList &rows, const OVRefTable &ref,
                      bool (*isLikeKey)(const QString &key));
