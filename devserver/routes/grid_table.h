#pragma once

// An in-memory table behind the grid modules' endpoints: filtering, sorting,
// paging and writes over sample rows, and the grid reply envelope. Shared by
// the grid route families; each keeps its own table and mutex.

#include "devserver.h"

#include <algorithm>
#include <cctype>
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

inline std::u32string folded(const std::string &s);

// UTF-8 text with Latin and Greek letters in lower case (see folded): every
// text match of the development backend ignores case, as users expect.
inline std::string lower(const std::string &s)
{
    std::string out;
    out.reserve(s.size());
    for (const char32_t cp : folded(s)) {
        if (cp < 0x80) {
            out += char(cp);
        } else if (cp < 0x800) {
            out += char(0xC0 | (cp >> 6));
            out += char(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += char(0xE0 | (cp >> 12));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        } else {
            out += char(0xF0 | (cp >> 18));
            out += char(0x80 | ((cp >> 12) & 0x3F));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

// Whether text holds part, without regard to case.
inline bool holds(const std::string &text, const std::string &part) { return lower(text).find(lower(part)) != std::string::npos; }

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

inline Json errorList(const std::string &message) { return Json::array({Json{{"code", "DEV"}, {"message", message}}}); }

struct Page {
    Json rows = Json::array();
    long long total = 0;
    long long page = 1;
    long long pageSize = 25;
};

// Rows whose columns contain every filter value (case-insensitive text
// match; an equal id-like value also matches), sorted and cut to one page.
inline Page select(const Json &rows, const Json &filters, const std::string &orderBy, bool descending, long long page,
                   long long pageSize)
{
    std::vector<Json> hits;
    for (const Json &row : rows) {
        bool keep = true;
        for (const auto &[key, wanted] : filters.items()) {
            const Json *have = find(row, key);
            if (!have)
                continue; // a filter the sample rows do not carry
            const std::string w = lower(text(wanted));
            if (!w.empty() && lower(text(*have)).find(w) == std::string::npos) {
                keep = false;
                break;
            }
        }
        if (keep)
            hits.push_back(row);
    }
    if (!orderBy.empty()) {
        std::stable_sort(hits.begin(), hits.end(), [&](const Json &a, const Json &b) {
            const Json *x = find(a, orderBy);
            const Json *y = find(b, orderBy);
            const bool less = (x && y && x->is_number() && y->is_number()) ? (*x < *y)
                                                                          : text(x ? *x : Json()) < text(y ? *y : Json());
            const bool greater = (x && y && x->is_number() && y->is_number()) ? (*y < *x)
                                                                             : text(y ? *y : Json()) < text(x ? *x : Json());
            return descending ? greater : less;
        });
    }
    Page out;
    out.page = std::max(1LL, page);
    out.pageSize = pageSize > 0 ? std::min(pageSize, 500LL) : 25;
    out.total = (long long)hits.size();
    const long long from = (out.page - 1) * out.pageSize;
    for (long long i = from; i < out.total && i < from + out.pageSize; ++i)
        out.rows.push_back(hits[size_t(i)]);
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

// UTF-8 text as code points, lower-cased for Latin and Greek letters (the
// accented Greek capitals included), for LIKE and containment.
inline std::u32string folded(const std::string &s)
{
    std::u32string out;
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = (unsigned char)s[i];
        char32_t cp = c;
        int extra = 0;
        if (c >= 0xF0) { cp = c & 0x07; extra = 3; }
        else if (c >= 0xE0) { cp = c & 0x0F; extra = 2; }
        else if (c >= 0xC0) { cp = c & 0x1F; extra = 1; }
        ++i;
        for (int k = 0; k < extra && i < s.size(); ++k, ++i)
            cp = (cp << 6) | ((unsigned char)s[i] & 0x3F);
        if (cp >= U'A' && cp <= U'Z')
            cp += 0x20;
        else if (cp >= 0x391 && cp <= 0x3A9 && cp != 0x3A2)
            cp += 0x20;
        else if (cp == 0x386)
            cp = 0x3AC;
        else if (cp >= 0x388 && cp <= 0x38A)
            cp += 0x25;
        else if (cp == 0x38C)
            cp = 0x3CC;
        else if (cp == 0x38E || cp == 0x38F)
            cp += 0x3F;
        else if (cp == 0x3C2) // final sigma
            cp = 0x3C3;
        out.push_back(cp);
    }
    return out;
}

// SQL LIKE with "%" as the only wildcard, over folded texts.
inline bool like(const std::u32string &text, const std::u32string &pattern)
{
    size_t t = 0, p = 0, star = std::u32string::npos, mark = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == U'%') {
            star = p++;
            mark = t;
        } else if (p < pattern.size() && pattern[p] == text[t]) {
            ++p;
            ++t;
        } else if (star != std::u32string::npos) {
            p = star + 1;
            t = ++mark;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == U'%')
        ++p;
    return p == pattern.size();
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
