#include "utils/json_document.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace {

// A member read whose object is still open; the hash of its key, taken once,
// finds the key again.
struct Member {
    std::string key;
    Json value;
    std::size_t hash;
};

std::size_t keyHash(std::string_view key) { return std::hash<std::string_view>()(key); }

// Where each key of an object under construction stands: open addressing
// over twice as many slots as the object will have members.
class KeyIndex {
public:
    explicit KeyIndex(std::size_t members)
    {
        std::size_t size = 16;
        while (size < 2 * members)
            size *= 2;
        _slots.assign(size, 0);
    }

    // The member of object with m's key, or nothing after noting that m is
    // the next to be added.
    Json *find(const Member &m, Json::object_t &object)
    {
        const std::size_t mask = _slots.size() - 1;
        for (std::size_t i = m.hash & mask;; i = (i + 1) & mask) {
            if (_slots[i] == 0) {
                _slots[i] = object.size() + 1;
                return nullptr;
            }
            auto &entry = *(object.begin() + std::ptrdiff_t(_slots[i] - 1));
            if (entry.first == m.key)
                return &entry.second;
        }
    }

private:
    std::vector<std::size_t> _slots; // a place in the object plus one; 0 is free
};

// Objects up to this size look for a repeated key only when a filter of the
// hashes seen says it may be there: rows have some tens of keys, and no index
// beats that. Past it the filter fills up, and each key gets looked for.
constexpr std::size_t kFilteredMembers = 64;

// The members from first on, moved into one object at once (growing an
// ordered object copies them), a repeated key keeping its first place and
// taking its last value; in time proportional to their number.
Json objectOf(std::vector<Member> &members, std::size_t first)
{
    Json out(Json::value_t::object);
    auto &object = out.get_ref<Json::object_t &>();
    object.reserve(members.size() - first);
    if (members.size() - first <= kFilteredMembers) {
        std::uint64_t seen[8] = {};
        for (std::size_t i = first; i < members.size(); ++i) {
            Member &m = members[i];
            const std::size_t bit = m.hash & 511;
            if (seen[bit / 64] & (std::uint64_t(1) << (bit % 64))) {
                const auto same = std::find_if(object.begin(), object.end(), [&m](const auto &e) { return e.first == m.key; });
                if (same != object.end()) {
                    same->second = std::move(m.value);
                    continue;
                }
            }
            seen[bit / 64] |= std::uint64_t(1) << (bit % 64);
            object.emplace_back(std::move(m.key), std::move(m.value));
        }
    } else {
        KeyIndex index(members.size() - first);
        for (std::size_t i = first; i < members.size(); ++i) {
            Member &m = members[i];
            if (Json *same = index.find(m, object))
                *same = std::move(m.value);
            else
                object.emplace_back(std::move(m.key), std::move(m.value));
        }
    }
    members.resize(first);
    return out;
}

// A text nested deeper than the bound is refused as the library refuses any
// malformed text, with its kind of exception.
[[noreturn]] void refuseDepth()
{
    throw Json::parse_error::create(101, 0, "nested deeper than " + std::to_string(json::kMaxDepth) + " levels", nullptr);
}

[[noreturn]] void refuseText(const QString &what, const Json::exception &e)
{
    json::formatFailure(QStringLiteral("%1 is not valid JSON: %2").arg(what, QString::fromUtf8(e.what())));
}

// The receiving end of the library's event reader. Members of the open objects
// wait, key and value, on one stack shared by every level; an object takes its
// own when it closes, in one allocation of the right size.
class OrderedTreeBuilder {
public:
    Json root;

    bool null() { return add(Json(nullptr)); }
    bool boolean(bool v) { return add(Json(v)); }
    bool number_integer(Json::number_integer_t v) { return add(Json(v)); }
    bool number_unsigned(Json::number_unsigned_t v) { return add(Json(v)); }
    bool number_float(Json::number_float_t v, const std::string &) { return add(Json(v)); }
    // The reader refills its buffer from empty for the next token.
    bool string(std::string &v) { return add(Json(std::move(v))); }
    bool binary(Json::binary_t &v) { return add(Json(std::move(v))); }

    bool start_object(std::size_t) { return open(Json::value_t::object); }
    bool key(std::string &k)
    {
        const std::size_t hash = keyHash(k);
        _members.push_back(Member{std::move(k), Json(), hash});
        return true;
    }
    bool end_object()
    {
        const std::size_t first = _open.back().firstMember;
        _open.pop_back();
        return add(objectOf(_members, first));
    }
    bool start_array(std::size_t) { return open(Json::value_t::array); }
    bool end_array()
    {
        Json done = std::move(_open.back().value);
        _open.pop_back();
        return add(std::move(done));
    }

    template <class Exception>
    bool parse_error(std::size_t, const std::string &, const Exception &e)
    {
        throw e;
    }

private:
    struct Level {
        Json value;
        std::size_t firstMember = 0;
    };

    bool open(Json::value_t type)
    {
        if (_open.size() >= std::size_t(json::kMaxDepth))
            refuseDepth();
        // An object is made when it closes; until then its level holds null.
        _open.push_back(Level{type == Json::value_t::array ? Json(type) : Json(), _members.size()});
        return true;
    }

    bool add(Json v)
    {
        if (_open.empty())
            root = std::move(v);
        else if (_open.back().value.is_array())
            _open.back().value.get_ref<Json::array_t &>().push_back(std::move(v));
        else
            _members.back().value = std::move(v);
        return true;
    }

    std::vector<Level> _open;
    std::vector<Member> _members;
};

// The library's own tree builder, within the bound: the tree of rows that are
// read by key only.
class BoundedUnorderedBuilder : public nlohmann::detail::json_sax_dom_parser<nlohmann::json> {
public:
    using json_sax_dom_parser::json_sax_dom_parser;

    bool start_object(std::size_t count) { return deeper() && json_sax_dom_parser::start_object(count); }
    bool end_object() { return shallower() && json_sax_dom_parser::end_object(); }
    bool start_array(std::size_t count) { return deeper() && json_sax_dom_parser::start_array(count); }
    bool end_array() { return shallower() && json_sax_dom_parser::end_array(); }

private:
    bool deeper()
    {
        if (++_depth > json::kMaxDepth)
            refuseDepth();
        return true;
    }
    bool shallower() { return --_depth >= 0; }

    int _depth = 0;
};


// The common shape of a reply read in one pass over the bytes: the library's
// reader goes through its input adapter and its token buffer one character at
// a time, which is most of what a register pays for a page. This reader takes
// only what the library takes and builds the same tree; on anything it does
// not take (not JSON, or what it leaves to the library: a byte order mark,
// nesting past the bound, a number that is out of range for a whole number or
// a double) it gives up, and the library reads the text again, with its own
// verdict and message.
class JsonDocumentFastReader {
public:
    JsonDocumentFastReader(const char *begin, const char *end) : _p(begin), _end(end) {}

    bool read(Json &out)
    {
        if (!value(out, 0))
            return false;
        skipSpace();
        return _p == _end;
    }

private:
    // It recurses, a level at a time, to the bound.
    static constexpr int kMaxDepth = json::kMaxDepth;

    const char *_p;
    const char *_end;
    // The members of the open objects, as in the builder below.
    std::vector<Member> _members;

    void skipSpace()
    {
        while (_p != _end && (*_p == ' ' || *_p == '\n' || *_p == '\r' || *_p == '\t'))
            ++_p;
    }

    enum class Next { Item, Closed, Fault };

    // What follows an item of a list or an object: a comma and another item,
    // or the closing bracket.
    Next afterItem(char closing)
    {
        skipSpace();
        if (_p == _end)
            return Next::Fault;
        if (*_p == ',') {
            ++_p;
            return Next::Item;
        }
        if (*_p != closing)
            return Next::Fault;
        ++_p;
        return Next::Closed;
    }

    bool isDigitAt() const { return _p != _end && *_p >= '0' && *_p <= '9'; }

    bool value(Json &out, int depth)
    {
        skipSpace();
        if (_p == _end)
            return false;
        switch (*_p) {
        case '{':
            return depth < kMaxDepth && object(out, depth + 1);
        case '[':
            return depth < kMaxDepth && array(out, depth + 1);
        case '"': {
            std::string text;
            if (!string(text))
                return false;
            out = Json(std::move(text));
            return true;
        }
        case 't':
            return literal("true") && (out = Json(true), true);
        case 'f':
            return literal("false") && (out = Json(false), true);
        case 'n':
            return literal("null") && (out = Json(nullptr), true);
        default:
            return number(out);
        }
    }

    bool literal(std::string_view word)
    {
        if (std::size_t(_end - _p) < word.size() || std::string_view(_p, word.size()) != word)
            return false;
        _p += word.size();
        return true;
    }

    bool object(Json &out, int depth)
    {
        ++_p;
        const std::size_t first = _members.size();
        skipSpace();
        if (_p != _end && *_p == '}') {
            ++_p;
            out = Json(Json::value_t::object);
            return true;
        }
        for (;;) {
            skipSpace();
            if (_p == _end || *_p != '"')
                return false;
            std::string key;
            if (!string(key))
                return false;
            skipSpace();
            if (_p == _end || *_p != ':')
                return false;
            ++_p;
            Json v;
            if (!value(v, depth))
                return false;
            const std::size_t hash = keyHash(key);
            _members.push_back(Member{std::move(key), std::move(v), hash});
            const Next next = afterItem('}');
            if (next == Next::Fault)
                return false;
            if (next == Next::Closed)
                break;
        }
        out = objectOf(_members, first);
        return true;
    }

    bool array(Json &out, int depth)
    {
        ++_p;
        out = Json(Json::value_t::array);
        auto &items = out.get_ref<Json::array_t &>();
        skipSpace();
        if (_p != _end && *_p == ']') {
            ++_p;
            return true;
        }
        for (;;) {
            Json v;
            if (!value(v, depth))
                return false;
            items.push_back(std::move(v));
            const Next next = afterItem(']');
            if (next != Next::Item)
                return next == Next::Closed;
        }
    }

    // One well-formed UTF-8 sequence (RFC 3629, as the library checks it).
    bool utf8Sequence()
    {
        const auto *s = reinterpret_cast<const unsigned char *>(_p);
        const std::size_t left = std::size_t(_end - _p);
        const auto follows = [s, left](std::size_t i, unsigned lo = 0x80, unsigned hi = 0xBF) {
            return i < left && s[i] >= lo && s[i] <= hi;
        };
        const unsigned c = s[0];
        std::size_t n = 0;
        if (c >= 0xC2 && c <= 0xDF)
            n = follows(1) ? 2 : 0;
        else if (c == 0xE0)
            n = follows(1, 0xA0) && follows(2) ? 3 : 0;
        else if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF)
            n = follows(1) && follows(2) ? 3 : 0;
        else if (c == 0xED)
            n = follows(1, 0x80, 0x9F) && follows(2) ? 3 : 0;
        else if (c == 0xF0)
            n = follows(1, 0x90) && follows(2) && follows(3) ? 4 : 0;
        else if (c >= 0xF1 && c <= 0xF3)
            n = follows(1) && follows(2) && follows(3) ? 4 : 0;
        else if (c == 0xF4)
            n = follows(1, 0x80, 0x8F) && follows(2) && follows(3) ? 4 : 0;
        _p += n;
        return n != 0;
    }

    bool hex4(char32_t &cp)
    {
        if (_end - _p < 4)
            return false;
        cp = 0;
        for (int i = 0; i < 4; ++i) {
            const char h = *_p++;
            cp <<= 4;
            if (h >= '0' && h <= '9')
                cp |= char32_t(h - '0');
            else if (h >= 'a' && h <= 'f')
                cp |= char32_t(h - 'a' + 10);
            else if (h >= 'A' && h <= 'F')
                cp |= char32_t(h - 'A' + 10);
            else
                return false;
        }
        return true;
    }

    static void appendUtf8(std::string &out, char32_t cp)
    {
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

    bool escape(std::string &out)
    {
        if (_p == _end)
            return false;
        const char e = *_p++;
        switch (e) {
        case '"': out += '"'; return true;
        case '\\': out += '\\'; return true;
        case '/': out += '/'; return true;
        case 'b': out += '\b'; return true;
        case 'f': out += '\f'; return true;
        case 'n': out += '\n'; return true;
        case 'r': out += '\r'; return true;
        case 't': out += '\t'; return true;
        case 'u': break;
        default: return false;
        }
        char32_t cp = 0;
        if (!hex4(cp) || (cp >= 0xDC00 && cp <= 0xDFFF))
            return false;
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            char32_t low = 0;
            if (_end - _p < 2 || _p[0] != '\\' || _p[1] != 'u')
                return false;
            _p += 2;
            if (!hex4(low) || low < 0xDC00 || low > 0xDFFF)
                return false;
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        }
        appendUtf8(out, cp);
        return true;
    }

    // A text from its opening quote; the plain stretches between escapes are
    // copied whole.
    bool string(std::string &out)
    {
        ++_p;
        const char *plain = _p;
        while (_p != _end) {
            const auto c = static_cast<unsigned char>(*_p);
            if (c == '"') {
                out.append(plain, _p);
                ++_p;
                return true;
            }
            if (c == '\\') {
                out.append(plain, _p);
                ++_p;
                if (!escape(out))
                    return false;
                plain = _p;
            } else if (c < 0x20) {
                return false;
            } else if (c < 0x80) {
                ++_p;
            } else if (!utf8Sequence()) {
                return false;
            }
        }
        return false;
    }

    // The library's types: a whole number without a sign is unsigned, with one
    // signed; with a fraction or an exponent a double.
    bool number(Json &out)
    {
        const char *start = _p;
        const bool negative = *_p == '-';
        if (negative)
            ++_p;
        if (!isDigitAt())
            return false;
        if (*_p == '0')
            ++_p;
        else
            while (isDigitAt())
                ++_p;
        bool whole = true;
        if (_p != _end && *_p == '.') {
            whole = false;
            ++_p;
            if (!isDigitAt())
                return false;
            while (isDigitAt())
                ++_p;
        }
        if (_p != _end && (*_p == 'e' || *_p == 'E')) {
            whole = false;
            ++_p;
            if (_p != _end && (*_p == '+' || *_p == '-'))
                ++_p;
            if (!isDigitAt())
                return false;
            while (isDigitAt())
                ++_p;
        }
        if (whole) {
            std::uint64_t v = 0;
            for (const char *d = start + (negative ? 1 : 0); d != _p; ++d) {
                const unsigned digit = unsigned(*d - '0');
                if (v > (UINT64_MAX - digit) / 10)
                    return false;
                v = v * 10 + digit;
            }
            if (!negative) {
                out = Json(Json::number_unsigned_t(v));
                return true;
            }
            if (v > std::uint64_t(INT64_MAX) + 1)
                return false;
            out = Json(Json::number_integer_t(v == std::uint64_t(INT64_MAX) + 1 ? INT64_MIN : -std::int64_t(v)));
            return true;
        }
        double d = 0;
        const auto [end, error] = std::from_chars(start, _p, d);
        if (error != std::errc() || end != _p || !std::isfinite(d))
            return false;
        out = Json(Json::number_float_t(d));
        return true;
    }
};

} // namespace

namespace json {

Json parse(const char *begin, const char *end)
{
    OrderedTreeBuilder builder;
    try {
        Json::sax_parse(begin, end, &builder);
    } catch (const Json::exception &e) {
        refuseText(QStringLiteral("The reply"), e);
    }
    return std::move(builder.root);
}

Json parseDocument(const char *begin, const char *end)
{
    Json read;
    if (JsonDocumentFastReader(begin, end).read(read))
        return read;
    return parse(begin, end);
}

nlohmann::json parseUnordered(const char *begin, const char *end, const QString &what)
{
    nlohmann::json read;
    BoundedUnorderedBuilder builder(read);
    try {
        nlohmann::json::sax_parse(begin, end, &builder);
    } catch (const nlohmann::json::exception &e) {
        refuseText(what, e);
    }
    return read;
}

} // namespace json
