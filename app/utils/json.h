#pragma once

#include "utils/result.h"

#include "orv_json_bound.h"

#include <QByteArray>
#include <QString>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

// Key order is part of what the backend receives, so every body keeps it.
using Json = nlohmann::ordered_json;

namespace json {

inline QString qs(const std::string &s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }
inline std::string str(const QString &s) { return s.toStdString(); }

// How deeply any JSON the client reads may nest: deeper is not valid JSON.
inline constexpr int kMaxDepth = orv::kJsonMaxDepth;

[[noreturn]] inline void formatFailure(const QString &message) { throw OVFailure(FailureKind::Format, message); }

// Parses JSON text with the library's reader; anything that is not JSON is a
// format failure. (utils/json_document.h has the reader of large replies.)
Json parse(const char *begin, const char *end);
inline Json parse(const QByteArray &utf8) { return parse(utf8.constData(), utf8.constData() + utf8.size()); }

inline const Json *find(const Json &obj, std::string_view key)
{
    if (!obj.is_object())
        return nullptr;
    auto it = obj.find(key);
    return it == obj.end() ? nullptr : &*it;
}

inline bool absentOrNull(const Json &obj, std::string_view key)
{
    const Json *v = find(obj, key);
    return !v || v->is_null();
}

// Strict text: missing or null gives "", any other type than text fails.
inline QString text(const Json &obj, std::string_view key)
{
    const Json *v = find(obj, key);
    if (!v || v->is_null())
        return QString();
    if (!v->is_string())
        formatFailure(QStringLiteral("\"%1\" is not a text").arg(QString::fromUtf8(key.data(), qsizetype(key.size()))));
    return qs(v->get_ref<const std::string &>());
}

// Strict text that may be absent: missing or null gives nothing.
inline std::optional<QString> optText(const Json &obj, std::string_view key)
{
    const Json *v = find(obj, key);
    if (!v || v->is_null())
        return std::nullopt;
    return text(obj, key);
}

// Required text: missing, null or another type fails.
inline QString requiredText(const Json &obj, std::string_view key)
{
    const Json *v = find(obj, key);
    if (!v || !v->is_string())
        formatFailure(QStringLiteral("\"%1\" is missing or not a text").arg(QString::fromUtf8(key.data(), qsizetype(key.size()))));
    return qs(v->get_ref<const std::string &>());
}

// A whole number is kept exactly, as a signed 64-bit number (ids are), or
// refused: never cut, wrapped or clamped into another number.
[[noreturn]] inline void pastSixtyFourBits(std::string_view key)
{
    formatFailure(QStringLiteral("\"%1\" is a whole number past 64 bits").arg(QString::fromUtf8(key.data(), qsizetype(key.size()))));
}

// A JSON integer, exactly; nothing for any other value (a real number, a
// text). An integer past 2^63 - 1, which the library holds unsigned, fails.
// J is either tree type (Json, or the unordered nlohmann::json of rows).
template <typename J>
std::optional<qint64> exactInteger(const J &v, std::string_view key)
{
    if (!v.is_number_integer())
        return std::nullopt;
    if (!v.is_number_unsigned())
        return qint64(v.template get<std::int64_t>());
    const auto u = v.template get<std::uint64_t>();
    if (u > std::uint64_t(std::numeric_limits<qint64>::max()))
        pastSixtyFourBits(key);
    return qint64(u);
}

// What a text writes as a whole number: decimal digits with an optional sign,
// nothing else (blanks around are for the caller to trim or refuse).
enum class WholeText { NotWhole, Exact, PastSixtyFourBits };
inline WholeText readWholeText(QStringView text, qint64 &value)
{
    const qsizetype digits = !text.isEmpty() && (text.front() == u'+' || text.front() == u'-') ? 1 : 0;
    if (text.size() == digits)
        return WholeText::NotWhole;
    for (qsizetype i = digits; i < text.size(); ++i)
        if (text[i] < u'0' || text[i] > u'9')
            return WholeText::NotWhole;
    bool ok = false;
    const qint64 v = text.toLongLong(&ok);
    if (!ok)
        return WholeText::PastSixtyFourBits;
    value = v;
    return WholeText::Exact;
}

// The whole number a text writes, exactly; nothing when it writes none; one
// past 64 bits fails.
inline std::optional<qint64> exactIntegerText(QStringView text, std::string_view key)
{
    qint64 v = 0;
    switch (readWholeText(text, v)) {
    case WholeText::Exact:
        return v;
    case WholeText::PastSixtyFourBits:
        pastSixtyFourBits(key);
    case WholeText::NotWhole:
        break;
    }
    return std::nullopt;
}

// Required whole number: missing, null, a real number, a text or another type
// fails, and so does an integer past 64 bits.
inline qint64 requiredInt(const Json &obj, std::string_view key)
{
    const Json *v = find(obj, key);
    const std::optional<qint64> n = v ? exactInteger(*v, key) : std::nullopt;
    if (!n)
        formatFailure(QStringLiteral("\"%1\" is missing or not a whole number").arg(QString::fromUtf8(key.data(), qsizetype(key.size()))));
    return *n;
}

// The text form of any JSON value, as the tolerant readers use it: text as is,
// null as nothing, numbers and booleans as written.
inline std::optional<QString> textForm(const Json &v)
{
    if (v.is_null())
        return std::nullopt;
    if (v.is_string())
        return qs(v.get_ref<const std::string &>());
    return qs(v.dump());
}

// A field's text form; missing or null gives "".
inline QString textFormOf(const Json &obj, std::string_view key)
{
    const Json *v = find(obj, key);
    return v ? textForm(*v).value_or(QString()) : QString();
}

// Whether two records read the same: every key of either has the same text
// form in both (a key one lacks reads as ""), so a code typed as "5" over a
// stored 5 is no change.
inline bool sameTexts(const Json &a, const Json &b)
{
    if (!a.is_object() || !b.is_object())
        return a == b;
    for (const Json *one : {&a, &b})
        for (auto it = one->begin(); it != one->end(); ++it)
            if (textFormOf(a, it.key()) != textFormOf(b, it.key()))
                return false;
    return true;
}

inline const Json &expectObject(const Json &v, const QString &what = QStringLiteral("The reply"))
{
    if (!v.is_object())
        formatFailure(what + QStringLiteral(" is not a JSON object."));
    return v;
}

inline const Json &expectArray(const Json &v, const QString &what = QStringLiteral("The reply"))
{
    if (!v.is_array())
        formatFailure(what + QStringLiteral(" is not a JSON array."));
    return v;
}

// A list that may be missing or null (read as empty); any other non-list fails.
inline const Json &listOrEmpty(const Json &obj, std::string_view key)
{
    static const Json empty = Json::array();
    const Json *v = find(obj, key);
    if (!v || v->is_null())
        return empty;
    if (!v->is_array())
        formatFailure(QStringLiteral("\"%1\" is not a list").arg(QString::fromUtf8(key.data(), qsizetype(key.size()))));
    return *v;
}

inline Json fromText(const QString &s) { return Json(s.toStdString()); }
inline Json fromOptText(const std::optional<QString> &s) { return s ? Json(s->toStdString()) : Json(nullptr); }

} // namespace json
