#pragma once

// An in-memory table behind the grid modules' endpoints: filtering, sorting,
// paging and writes over sample rows, and the grid reply envelope. Shared by
// the grid route families; each keeps its own table and mutex.

#include "devserver.h"
#include "text_match.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <set>
#include <string>

namespace devserver::grid {

// The text form of a value: text as is, null as "", others as written.
inline std::string text(const Json &v)
{
    if (v.is_null())
        return {};
    if (v.is_string())
        return v.get<std::string>();
    return v.dump();
}

// A whole number from a JSON number or text; the fallback otherwise.
inline long long integer(const Json *v, long long fallback)
{
    if (!v || v->is_null())
        return fallback;
    if (v->is_number_integer())
        return v->get<long long>();
    try {
        size_t used = 0;
        const std::string s = text(*v);
        const long long n = std::stoll(s, &used);
        return used == s.size() ? n : fallback;
    } catch (...) {
        return fallback;
    }
}

// Whether a sort direction ("ASC", "desc", …) asks for the largest first;
// anything but "asc" does.
inline bool descending(const std::string &direction) { return foldText(direction) != "asc"; }

inline const Json *find(const Json &obj, const std::string &key)
{
    if (!obj.is_object())
        return nullptr;
    auto it = obj.find(key);
    return it == obj.end() ? nullptr : &*it;
}

// The envelope the grid modules read.
inline Json envelope(Json data, Json metrics = Json::object(), Json errors = Json::array())
{
    return Json{{"Header", {{"server", "orvanta-devserver"}}},
                {"Data", std::move(data)},
                {"Metrics", std::move(metrics)},
                {"Errors", std::move(errors)},
                {"Warnings", Json::array()},
                {"Info", Json::array()}};
}

inline Json errorList(const std::string &message, int status = 400)
{
    return Json::array({Json{{"code", errorCode(status, "DEV")}, {"message", message}}});
}

// A refused request as the grid modules read one: no rows, the message in "Errors".
inline Json refused(const std::string &message, int status) { return envelope(Json::array(), Json::object(), errorList(message, status)); }

// A row as a write leaves it: the row as stored (none for a new one) with
// the keys the write sends, but those of the request itself (its operation,
// its user, the row's id).
inline Json written(const Json *stored, const Json &body, const std::set<std::string> &requestKeys)
{
    Json row = stored ? *stored : Json::object();
    for (const auto &[k, v] : body.items())
        if (!requestKeys.count(k))
            row[k] = v;
    return row;
}

// A request value as text, or the fallback when the body lacks it (of any type).
inline std::string textOr(const Json &body, const std::string &key, const std::string &fallback)
{
    const Json *v = find(body, key);
    return v && !v->is_null() ? text(*v) : fallback;
}

struct Page {
    Json rows = Json::array();
    long long total = 0;
    long long page = 1;
    long long pageSize = 25;
};

// Rows whose columns contain every filter value (text matched as
// text_match.h compares it), sorted and cut to the page asked (pageAsked).
// Only the page's rows are copied, and each row's sort value is read once.
inline Page select(const Json &rows, const Json &filters, const std::string &orderBy, bool descending, const PageAsked &paging)
{
    struct Hit {
        const Json *row;
        const Json *number; // the sort value when it is a number
        std::string text;   // else its text
    };
    std::vector<Hit> hits;
    for (const Json &row : rows) {
        bool keep = true;
        for (const auto &[key, wanted] : filters.items()) {
            const Json *have = find(row, key);
            if (!have)
                continue; // a filter the sample rows do not carry
            if (!holdsText(text(*have), text(wanted))) {
                keep = false;
                break;
            }
        }
        if (!keep)
            continue;
        const Json *value = orderBy.empty() ? nullptr : find(row, orderBy);
        const bool number = value && value->is_number();
        hits.push_back({&row, number ? value : nullptr, number || !value ? std::string() : text(*value)});
    }
    if (!orderBy.empty()) {
        // Numbers by value when both are numbers, else by text.
        const auto less = [](const Hit &a, const Hit &b) {
            if (a.number && b.number)
                return *a.number < *b.number;
            return (a.number ? text(*a.number) : a.text) < (b.number ? text(*b.number) : b.text);
        };
        std::stable_sort(hits.begin(), hits.end(), [&](const Hit &a, const Hit &b) { return descending ? less(b, a) : less(a, b); });
    }
    Page out;
    out.page = paging.page;
    out.pageSize = paging.size;
    out.total = (long long)hits.size();
    const auto [first, last] = pageRows(paging, hits.size());
    for (std::size_t i = first; i < last; ++i)
        out.rows.push_back(*hits[i].row);
    return out;
}

// The top-level entries of a body that are filters, not paging or identity.
inline Json filtersOf(const Json &body, const std::set<std::string> &reserved)
{
    Json filters = Json::object();
    for (const auto &[key, value] : body.items())
        if (!reserved.count(key) && !value.is_null() && !value.is_object() && !value.is_array())
            filters[key] = value;
    return filters;
}

inline Json rowById(const Json &rows, const std::string &idKey, const std::string &id)
{
    for (const Json &row : rows)
        if (const Json *v = find(row, idKey); v && text(*v) == id)
            return row;
    return nullptr;
}

inline long long nextId(const Json &rows, const std::string &idKey)
{
    long long top = 0;
    for (const Json &row : rows)
        top = std::max(top, integer(find(row, idKey), 0));
    return top + 1;
}

// "dd/MM/yyyy" as "yyyy-MM-dd"; "" when it is not that form.
inline std::string isoFromUiDate(const std::string &ui)
{
    int d = 0, m = 0, y = 0;
    if (ui.size() != 10 || std::sscanf(ui.c_str(), "%2d/%2d/%4d", &d, &m, &y) != 3)
        return {};
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, d);
    return buf;
}

} // namespace devserver::grid
