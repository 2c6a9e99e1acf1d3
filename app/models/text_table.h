#pragma once

// The older entity families send and receive flat objects of texts. Each such
// record keeps one table of key and member, in wire order, and both reading and
// writing go through it, so a key can never be read under one spelling and
// written under another.

#include "utils/json.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace wire {

[[noreturn]] inline void notAText(std::string_view key)
{
    json::formatFailure(QStringLiteral("\"%1\" is not a text").arg(QString::fromUtf8(key.data(), qsizetype(key.size()))));
}

// How a member that is not set is written.
enum class Unset { Null, EmptyText };

inline QString textOf(const QString &v) { return v; }
inline QString textOf(const std::optional<QString> &v) { return v.value_or(QString()); }

// T is QString (a reply field, "" when missing) or std::optional<QString> (a
// field that a caller may leave unset).
template <typename R, typename T = std::optional<QString>>
class TextTable {
public:
    using Member = T R::*;
    struct Field {
        const char *key;
        Member member;
    };

    TextTable(std::initializer_list<Field> fields) : _fields(fields)
    {
        _index.reserve(_fields.size() * 2);
        for (std::size_t i = 0; i < _fields.size(); ++i)
            _index.emplace(std::string_view(_fields[i].key), i);
    }

    // Strict reading: every field is "" unless its key holds a text; a missing
    // key and null read as ""; any other JSON type fails the whole reading.
    // Walks the object once, so a wide row costs one pass over its keys.
    void read(const Json &obj, R &record) const
    {
        static const QString empty(QLatin1String(""));
        for (const Field &f : _fields)
            record.*f.member = empty;
        if (!obj.is_object())
            return;
        for (auto it = obj.begin(); it != obj.end(); ++it) {
            const std::string &key = it.key();
            const auto found = _index.find(std::string_view(key));
            if (found == _index.end())
                continue;
            const Json &v = it.value();
            if (v.is_null())
                continue;
            if (!v.is_string())
                notAText(key);
            record.*_fields[found->second].member = json::qs(v.template get_ref<const std::string &>());
        }
    }

    R read(const Json &obj) const
    {
        R record{};
        read(obj, record);
        return record;
    }

    // Every key, in table order.
    Json write(const R &record, Unset unset = Unset::Null) const
    {
        Json out = Json::object();
        for (const Field &f : _fields)
            out[f.key] = value(record.*f.member, unset);
        return out;
    }

    // "Name(key: value, …)" for diagnostics; "null" for an unset member.
    QString describe(const R &record, const char *name) const
    {
        QStringList parts;
        for (const Field &f : _fields)
            parts << QString::fromUtf8(f.key) + QStringLiteral(": ") + shown(record.*f.member);
        return QString::fromUtf8(name) + QLatin1Char('(') + parts.join(QStringLiteral(", ")) + QLatin1Char(')');
    }

    const std::vector<Field> &fields() const { return _fields; }

private:
    static Json value(const QString &v, Unset) { return json::fromText(v); }
    static Json value(const std::optional<QString> &v, Unset unset)
    {
        if (v)
            return json::fromText(*v);
        return unset == Unset::Null ? Json(nullptr) : Json("");
    }
    static QString shown(const QString &v) { return v; }
    static QString shown(const std::optional<QString> &v) { return v ? *v : QStringLiteral("null"); }

    std::vector<Field> _fields;
    std::unordered_map<std::string_view, std::size_t> _index;
};

// ---- strict readers of the parts around the flat records ----------------------

// An object under key: missing or null reads as an empty object; any other
// non-object fails.
inline const Json &objectOrEmpty(const Json &obj, std::string_view key)
{
    static const Json empty = Json::object();
    const Json *v = json::find(obj, key);
    if (!v || v->is_null())
        return empty;
    if (!v->is_object())
        json::formatFailure(QStringLiteral("\"%1\" is not an object").arg(QString::fromUtf8(key.data(), qsizetype(key.size()))));
    return *v;
}

// A list of objects under key, each read by read(object): missing or null is
// an empty list; a non-list or an element that is not an object fails.
template <typename T, typename F>
QList<T> objectList(const Json &obj, std::string_view key, F read)
{
    const Json &list = json::listOrEmpty(obj, key);
    QList<T> out;
    out.reserve(qsizetype(list.size()));
    for (const Json &item : list) {
        if (!item.is_object())
            json::formatFailure(QStringLiteral("An element of \"%1\" is not an object").arg(QString::fromUtf8(key.data(), qsizetype(key.size()))));
        out.append(read(item));
    }
    return out;
}

// A list of texts under key: missing or null is empty; anything but texts fails.
inline QStringList textList(const Json &obj, std::string_view key)
{
    const Json &list = json::listOrEmpty(obj, key);
    QStringList out;
    out.reserve(qsizetype(list.size()));
    for (const Json &item : list) {
        if (!item.is_string())
            json::formatFailure(QStringLiteral("An element of \"%1\" is not a text").arg(QString::fromUtf8(key.data(), qsizetype(key.size()))));
        out.append(json::qs(item.get_ref<const std::string &>()));
    }
    return out;
}

// "Data" as a list of objects, or as one object (missing or null reads as an
// empty one).
template <typename Row>
void readData(const Json &obj, QList<Row> &out)
{
    out = objectList<Row>(obj, "Data", [](const Json &row) { return Row::fromJson(row); });
}

template <typename Row>
void readData(const Json &obj, Row &out)
{
    out = Row::fromJson(objectOrEmpty(obj, "Data"));
}

// A reply of the entity families (an EntityReply): it must be an object, and
// its parts are read in wire order, so the first part of a wrong type names
// the failure.
template <typename Reply>
Reply readReply(const Json &obj)
{
    const auto items = [&obj](auto &out, std::string_view key) {
        using Item = typename std::decay_t<decltype(out)>::value_type;
        out = objectList<Item>(obj, key, [](const Json &item) { return Item::fromJson(item); });
    };
    json::expectObject(obj);
    Reply r;
    readData(obj, r.data);
    items(r.errors, "Errors");
    items(r.warnings, "Warnings");
    items(r.info, "Info");
    r.metrics = decltype(r.metrics)::fromJson(objectOrEmpty(obj, "Metrics"));
    return r;
}

// Checks that each key holds a text, or is missing or null, without keeping it.
inline void expectTexts(const Json &obj, std::initializer_list<const char *> keys)
{
    for (const char *key : keys) {
        const Json *v = json::find(obj, key);
        if (v && !v->is_null() && !v->is_string())
            notAText(key);
    }
}

} // namespace wire
