#pragma once

#include "utils/json.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// One item of a backend enumeration: what the user sees and the code stored.
struct Enum {
    std::optional<QString> description;
    // Any JSON value, as a rule a text or an integer; absent for "no choice"
    // entries made by some screens.
    std::optional<Json> value;

    Enum() = default;
    Enum(std::optional<QString> description, std::optional<Json> value)
        : description(std::move(description)), value(std::move(value)) {}
    // An item without a value, made without an empty JSON temporary (g++ 12
    // warns, wrongly, that destroying one reads an uninitialised member).
    Enum(std::optional<QString> description, std::nullopt_t) : description(std::move(description)) {}

    // "description" must be a text or null; "value" is taken unchanged.
    static Enum fromJson(const Json &obj);

    // Equal descriptions and equal values; an item without a value equals only
    // itself.
    bool operator==(const Enum &other) const;

    // "Enum(description: …, value: …)"
    QString toString() const;
    // The value's text form: a text as is, other values as written, "" when absent.
    QString valueText() const;
};

size_t qHash(const Enum &e, size_t seed = 0);

// The reply of a multi-enumeration lookup: each enumeration's items, keeping
// the reply's order of names.
class EnumMap {
public:
    void insert(const QString &name, QList<Enum> items);
    bool contains(const QString &name) const { return _lists.contains(name); }
    // The items of a name; empty when the reply did not hold it.
    QList<Enum> value(const QString &name) const { return _lists.value(name); }
    const QStringList &keys() const { return _keys; }
    qsizetype size() const { return _keys.size(); }

private:
    QStringList _keys;
    QHash<QString, QList<Enum>> _lists;
};
