/*
 * Gives the server's routes their common ground: reading request bodies and paging fields, writing
 * JSON replies, and looking up shared tables. A body goes through jsonBody, which checks its size,
 * has parseRequestJson measure its shape before building it, and accepts an object only. A refusal
 * is worded in Greek and wrapped by the function registered for the request's path, so refuseAs
 * must have run for a path before refusalFor can find its form. Paging values from a query or a
 * body meet in one routine, whose result pageRows and pageCount turn into row ranges. Route
 * families, refusal forms and uploaded files live in function-local statics shared by the whole
 * process.
 */
#include "devserver.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <stdexcept>

namespace devserver {

// Both failures, a file that does not open and one that does not parse, leave as a
// std::runtime_error naming the path, so a caller needs to catch one type.
Json Context::loadData(const std::string &name) const
{
    const auto path = dataDir / name;
    std::ifstream in(path);
    if (!in)
        throw std::runtime_error("cannot open " + path.string());
    try {
        return Json::parse(in);
    } catch (const Json::exception &e) {
        throw std::runtime_error(path.string() + ": " + e.what());
    }
}

RouteFamily::RouteFamily(const char *name, Registrar registrar)
{
    // Constructing the object is the registration itself; families are kept in the order they were
    // constructed.
    all().emplace_back(name, registrar);
}

std::vector<std::pair<std::string, Registrar>> &RouteFamily::all()
{
    // Built on first use, so a RouteFamily constructed during static initialisation in another
    // source file finds the list ready whatever order the files initialise in.
    static std::vector<std::pair<std::string, Registrar>> families;
    return families;
}

void sendJson(httplib::Response &res, int status, const Json &body)
{
    res.status = status;
    res.set_content(body.dump(), "application/json; charset=utf-8");
}

// Null gives "", a string its content without quotes, anything else its JSON text: 5 becomes "5",
// true becomes "true".
std::string textOf(const Json &value)
{
    if (value.is_null())
        return {};
    return value.is_string() ? value.get<std::string>() : value.dump();
}

std::string textField(const Json &obj, const char *key)
{
    if (!obj.is_object())
        return {};
    const auto it = obj.find(key);
    return it == obj.end() ? std::string() : textOf(*it);
}

namespace {
// Linear search where the first match wins; both sides are compared as text, so a stored number 2
// matches "2". An item lacking the key reads as "" and so matches an empty wanted value.
std::string matchingField(const Json &items, const char *key, const std::string &wanted, const char *field)
{
    for (const Json &item : items)
        if (textField(item, key) == wanted)
            return textField(item, field);
    return {};
}
} // namespace

std::string enumDescription(const Json &items, const std::string &value)
{
    return matchingField(items, "value", value, "description");
}

std::string enumValue(const Json &items, const std::string &description)
{
    return matchingField(items, "description", description, "value");
}

Json envelope(Json entity)
{
    return Json{{"responseEntity", std::move(entity)}, {"error", nullptr}};
}

Json errorEnvelope(const std::string &message)
{
    return Json{{"responseEntity", nullptr}, {"error", {{"errorMessage", message}}}};
}

void sendTooLarge(httplib::Response &res, std::size_t bytes, std::size_t limit, Refusal refusal)
{
    sendJson(res, 413, refusal("Το αίτημα είναι πολύ μεγάλο: " + std::to_string(bytes) + " bytes, ενώ το όριο είναι " +
                                   std::to_string(limit) + " bytes.",
                               413));
}

namespace {
// No lock guards this map, so registrations have to be finished before several threads look paths
// up.
std::map<std::string, Refusal> &refusals()
{
    static std::map<std::string, Refusal> byPath;
    return byPath;
}

// The form for paths without their own entry; it ignores the status, which then appears only in
// the HTTP reply.
Json usualRefusal(const std::string &message, int) { return errorEnvelope(message); }

// One walk of a request's JSON that builds nothing and stops at the first
// array or object nested past kDepthLimit, or the first key of an object past
// kKeysLimit: what it refuses costs one read of the text up to that point.
// (A parser callback would do the same while building, but nlohmann's walks
// the enclosing list at the end of every object in it, so a list of n objects
// cost the square of n before its depth was even seen; and every key of an
// ordered object is compared with those before it.)
class RequestJsonShape : public nlohmann::json_sax<Json> {
public:
    enum class Shape { fine, tooDeep, tooWide, broken };
    Shape shape = Shape::fine;

    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t &) override { return true; }
    bool string(string_t &) override { return true; }
    bool binary(binary_t &) override { return true; }
    bool start_object(std::size_t) override { return open(); }
    bool key(string_t &) override
    {
        // The innermost open object's counter is at the back, and a key can only be met inside an
        // object, so the vector is not empty here. Repeated keys count each time they are written.
        if (++_keys.back() <= std::size_t(kKeysLimit))
            return true;
        shape = Shape::tooWide;
        return false;
    }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(); }
    bool end_array() override { return close(); }
    bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &) override
    {
        shape = Shape::broken;
        return false;
    }

private:
    bool open()
    {
        // Tested before pushing, so exactly kDepthLimit open levels pass and the next one stops
        // the walk.
        if (_keys.size() >= std::size_t(kDepthLimit)) {
            shape = Shape::tooDeep;
            return false;
        }
        // Arrays push a counter too, though it stays 0: the vector's size is then the nesting
        // depth, and close can pop without knowing which kind ended.
        _keys.push_back(0);
        return true;
    }
    bool close()
    {
        _keys.pop_back();
        return true;
    }

    std::vector<std::size_t> _keys; // the keys read so far of each array or object open
};
} // namespace

void refuseAs(Refusal refusal, std::initializer_list<const char *> paths)
{
    for (const char *path : paths)
        refusals()[path] = refusal;
}

Refusal refusalFor(const std::string &path)
{
    // Paths are matched exactly, with no prefixes or patterns.
    const auto it = refusals().find(path);
    return it == refusals().end() ? usualRefusal : it->second;
}

std::optional<Json> parseRequestJson(const std::string &text, std::string &why)
{
    // The parser itself keeps no stack of its own calls, but the value it
    // builds is copied and written out recursively: its shape is read first,
    // and only a value within the limits is built.
    RequestJsonShape shape;
    // The returned bool is not needed: a walk that stops early has already recorded its reason in
    // shape.
    Json::sax_parse(text, &shape);
    switch (shape.shape) {
    case RequestJsonShape::Shape::tooDeep:
        why = "Το JSON του αιτήματος φωλιάζει πίνακες και αντικείμενα βαθύτερα από " + std::to_string(kDepthLimit) + " επίπεδα.";
        return std::nullopt;
    case RequestJsonShape::Shape::tooWide:
        why = "Ένα αντικείμενο του JSON του αιτήματος έχει περισσότερα από " + std::to_string(kKeysLimit) + " κλειδιά.";
        return std::nullopt;
    case RequestJsonShape::Shape::broken:
        // Leaves the switch for the shared "not JSON" message below, as does an exception from the
        // real parse.
        break;
    case RequestJsonShape::Shape::fine:
        try {
            return Json::parse(text);
        } catch (const Json::exception &) {
        }
        break;
    }
    why = "Το σώμα του αιτήματος δεν είναι JSON.";
    return std::nullopt;
}

// An empty result means the reply has already been written, so the caller just returns. Size is
// checked first, so an oversized body costs no parsing.
std::optional<Json> jsonBody(const httplib::Request &req, httplib::Response &res)
{
    const Refusal refusal = refusalFor(req.path);
    if (req.body.size() > kBodyLimit) {
        sendTooLarge(res, req.body.size(), kBodyLimit, refusal);
        return std::nullopt;
    }
    std::string why;
    std::optional<Json> body = parseRequestJson(req.body, why);
    if (!body) {
        sendJson(res, 400, refusal(why, 400));
        return std::nullopt;
    }
    // Valid JSON such as [1] or 5 is turned away here, so callers can look fields up by key.
    if (!body->is_object()) {
        sendJson(res, 400, refusal("Το σώμα του αιτήματος δεν είναι αντικείμενο JSON (object).", 400));
        return std::nullopt;
    }
    return body;
}

void sendRefused(const httplib::Request &req, httplib::Response &res, const std::string &message)
{
    sendJson(res, 400, refusalFor(req.path)(message, 400));
}

void sendServerFault(const httplib::Request &req, httplib::Response &res, const std::string &what)
{
    sendJson(res, 500, refusalFor(req.path)("Σφάλμα του server: " + what, 500));
}

namespace {
// A paging value as a request writes it: its text, "" when not given.
struct PagingValue {
    std::string text;
    bool number = true; // false for a JSON value no whole number is written as (a fraction, a flag, a list)
};

PagingValue pagingValue(const Json *value)
{
    // An absent field and an explicit null both become empty text, which paging treats as not
    // given.
    if (!value || value->is_null())
        return {};
    if (value->is_string())
        return {value->get<std::string>()};
    // 3 gives "3" with number true; 1.5 gives "1.5" with number false, keeping the text for the
    // refusal message.
    return {value->dump(), value->is_number_integer()};
}

// The whole number a paging value writes, or nothing.
std::optional<long long> pagingNumber(const PagingValue &value)
{
    const std::string &text = value.text;
    // The length of the sign, hence the index of the first digit: 1 for "-5", 0 for "5". A text no
    // longer than this is empty or a lone sign.
    const std::size_t digits = text.empty() || (text[0] != '-' && text[0] != '+') ? 0 : 1;
    if (!value.number || text.size() == digits || text.size() > 19 + digits ||
        !std::all_of(text.begin() + long(digits), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    // strtoll leaves errno alone on success, so an old ERANGE must be cleared first. The check is
    // still needed after the 19-digit cap, since 9999999999999999999 has 19 digits and exceeds a
    // long long.
    errno = 0;
    const long long n = std::strtoll(text.c_str(), nullptr, 10);
    return errno == ERANGE ? std::nullopt : std::optional(n);
}

// The page is judged before the size, and the first bad value fills refusal and ends the work, so
// callers must test refusal before using the numbers.
PageAsked paging(const PagingValue &page, const PagingValue &size, const char *pageKey, const char *sizeKey, long long defaultSize,
                 long long largestSize)
{
    PageAsked out;
    out.size = defaultSize;
    if (!page.text.empty()) {
        const std::optional<long long> n = pagingNumber(page);
        if (!n || *n > kPageLimit) {
            out.refusal = std::string("Μη έγκυρη σελίδα \"") + pageKey + "\": " + shownText(page.text) +
                          " (δεκτός ένας ακέραιος από 1 έως " + std::to_string(kPageLimit) + ").";
            return out;
        }
        // Zero and negative pages become page 1, while a page above kPageLimit was refused just
        // above.
        out.page = std::max(1LL, *n);
    }
    if (!size.text.empty()) {
        const std::optional<long long> n = pagingNumber(size);
        if (!n) {
            out.refusal = std::string("Μη έγκυρο μέγεθος σελίδας \"") + sizeKey + "\": " + shownText(size.text) + " (δεκτός ένας ακέραιος).";
            return out;
        }
        // With a default of 20 and a largest of 100, 0 gives 20 and 500 gives 100.
        out.size = *n <= 0 ? defaultSize : std::min(*n, largestSize);
    }
    return out;
}
} // namespace

PageAsked pageAsked(const std::string &page, const std::string &size, const char *pageKey, const char *sizeKey, long long defaultSize,
                    long long largestSize)
{
    return paging({page}, {size}, pageKey, sizeKey, defaultSize, largestSize);
}

// A body that is not an object counts as giving neither value, so the defaults apply.
PageAsked pageAsked(const Json &body, const char *pageKey, const char *sizeKey, long long defaultSize, long long largestSize)
{
    const auto field = [&body](const char *key) -> const Json * {
        if (!body.is_object())
            return nullptr;
        const auto it = body.find(key);
        return it == body.end() ? nullptr : &*it;
    };
    return paging(pagingValue(field(pageKey)), pagingValue(field(sizeKey)), pageKey, sizeKey, defaultSize, largestSize);
}

// Returns a half-open range. For 45 rows of size 20, page 3 gives 40 to 45; page 4 has 3 pages
// before it, more than 45 / 20 = 2, and gives the empty range 45 to 45.
std::pair<std::size_t, std::size_t> pageRows(const PageAsked &paging, std::size_t total)
{
    // At least 1, because the size divides below.
    const auto size = std::size_t(std::max(1LL, paging.size));
    const auto before = std::size_t(std::max(1LL, paging.page) - 1);
    // Counted by division, so that no page number overflows into a row.
    const std::size_t first = before > total / size ? total : std::min(total, before * size);
    return {first, first + std::min(size, total - first)};
}

long long pageCount(const PageAsked &paging, std::size_t total)
{
    const auto size = std::size_t(std::max(1LL, paging.size));
    // Rounds up: 45 rows of size 20 make 3 pages, 40 make 2, and none make 0.
    return (long long)(total / size + (total % size ? 1 : 0));
}

// True means the 400 reply is already written and the handler must stop.
bool pagingRefused(const httplib::Request &req, httplib::Response &res, const PageAsked &paging)
{
    if (paging.refusal.empty())
        return false;
    sendRefused(req, res, paging.refusal);
    return true;
}

// Returns the first key whose value is neither a string nor null, or "" when there is none.
std::string keyNotText(const Json &obj)
{
    for (const auto &[key, value] : obj.items())
        if (!value.is_string() && !value.is_null())
            return key;
    return {};
}

std::string keyNotScalar(const Json &obj)
{
    // Structured means an array or an object; numbers, flags, strings and null pass.
    for (const auto &[key, value] : obj.items())
        if (value.is_structured())
            return key;
    return {};
}

std::string shownText(const std::string &text, std::size_t most)
{
    std::size_t end = std::min(text.size(), most);
    // A byte of the form 10xxxxxx continues a UTF-8 character, so the cut moves back until it
    // falls before a whole one. Cutting "αβ" (4 bytes) at 3 keeps "α". A split character would
    // make dump throw when the message is sent.
    while (end > 0 && end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

std::string wrongTypeMessage(const std::string &key, const char *expected)
{
    return "Το πεδίο \"" + key + "\" πρέπει να είναι " + expected + ".";
}

std::string userEmail(const httplib::Request &req)
{
    return req.get_header_value("X-USER-EMAIL");
}

httplib::Params formBody(const httplib::Request &req)
{
    httplib::Params params;
    // Reads the body as URL-encoded pairs without looking at the content type. The parser is in
    // cpp-httplib's detail namespace, so a library upgrade may change it.
    httplib::detail::parse_query_text(req.body, params);
    return params;
}

// Compares part by part as numbers, a missing part counting as 0: "1.10" is above "1.9", and "1.2"
// equals "1.2.0".
int compareVersions(const std::string &a, const std::string &b)
{
    std::istringstream sa(a), sb(b);
    std::string pa, pb;
    while (true) {
        // Both texts are read in every round, before any test, so that their parts stay aligned.
        const bool ha = static_cast<bool>(std::getline(sa, pa, '.'));
        const bool hb = static_cast<bool>(std::getline(sb, pb, '.'));
        if (!ha && !hb)
            return 0;
        const long na = ha ? std::strtol(pa.c_str(), nullptr, 10) : 0;
        const long nb = hb ? std::strtol(pb.c_str(), nullptr, 10) : 0;
        if (na != nb)
            return na < nb ? -1 : 1;
    }
}

} // namespace devserver

namespace devserver {

namespace {
std::mutex &uploadsMutex()
{
    static std::mutex m;
    return m;
}
// To be touched only with uploadsMutex held, as both functions below do. Nothing is removed, so
// the bytes stay in memory for the whole run.
std::map<std::string, std::string> &uploads()
{
    static std::map<std::string, std::string> files;
    return files;
}
} // namespace

void rememberUpload(const std::string &link, std::string bytes)
{
    std::lock_guard lock(uploadsMutex());
    // Storing under a known link replaces the earlier bytes.
    uploads()[link] = std::move(bytes);
}

std::optional<std::string> uploadedFile(const std::string &link)
{
    std::lock_guard lock(uploadsMutex());
    const auto it = uploads().find(link);
    if (it == uploads().end())
        return std::nullopt;
    // The copy is made while the lock is still held, so a later upload to the same link cannot
    // change what the caller got.
    return it->second;
}

} // namespace devserver
