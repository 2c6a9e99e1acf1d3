#pragma once

#include "models/enums/enum.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The pricing register's reference lists, by lookup key: for each, the
// distinct descriptions a drop-down offers and the two ways between a
// description and its code.
class W11RefTable {
public:
    // Replaces the list of key. Descriptions are trimmed; a later item with the
    // same description (or, for a non-empty code, the same code) wins; the
    // descriptions are offered empty first, the others in code-unit order.
    void setList(const QString &key, const QList<Enum> &items);
    bool has(const QString &key) const { return _descriptions.contains(key); }

    // The descriptions of key, the leading empty one included; empty for an
    // unknown key.
    QStringList descriptions(const QString &key) const { return _descriptions.value(key); }
    // The code a description stands for, when the list has that description.
    std::optional<QString> valueFor(const QString &key, const QString &description) const;
    // What a stored value shows as: "" for "", the value without "%" when that
    // already is a description, the description of a known code, else the
    // value itself.
    QString descriptionOf(const QString &key, const QString &value) const;

    // Items of a name list: every name trimmed, blank ones dropped, each name
    // once at its first place, the name as its own code; an empty item first.
    static QList<Enum> namesAsItems(const QList<std::optional<QString>> &names);
    // An empty item followed by the given ones.
    static QList<Enum> withEmptyFirst(QList<Enum> items);
    // An item's code as text ("" when it has none).
    static QString codeOf(const Enum &item);

private:
    QHash<QString, QStringList> _descriptions;
    QHash<QString, QHash<QString, QString>> _valueByDescription;
    QHash<QString, QHash<QString, QString>> _descriptionByValue;
};
