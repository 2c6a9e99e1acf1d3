#pragma once

// Shared pieces of the development backend. Each endpoint family lives in
// routes/<family>.cpp and registers itself with DEVSERVER_ROUTES(<family>).

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace devserver {

using Json = nlohmann::ordered_json;

class IdLedger;

// What every route family may read: where the sample data is and how the
// server was started.
struct Context {
    std::filesystem::path dataDir;
    std::string listenHost = "127.0.0.1";
    int port = 8080;
    // Requests whose "X-VERSION" is older than this get 412 (empty: never).
    std::string minVersion;
    // The development identity provider signs this account in without asking
    // (empty: it shows a page listing the accounts).
    std::string autoAccount;
    // Lifetime of the tokens it issues, in seconds.
    int tokenLifetime = 3600;
    // The ids handed out, kept across restarts in the state folder (id_ledger.h).
    std::shared_ptr<IdLedger> ids;

    std::string baseUrl() const { return "http://" + listenHost + ":" + std::to_string(port); }

    // Reads data/<name> as JSON; a missing or broken file stops the server at
    // start, so read data files while registering, not per request.
    Json loadData(const std::string &name) const;
};

using Registrar = void (*)(httplib::Server &, Context &);

struct RouteFamily {
    RouteFamily(const char *name, Registrar registrar);
    static std::vector<std::pair<std::string, Registrar>> &all();
};

// Replies with a JSON body.
void sendJson(httplib::Response &res, int status, const Json &body);
// The backend's usual envelope: {"responseEntity": entity, "error": null}.
Json envelope(Json entity);
// {"responseEntity": null, "error": {"errorMessage": message}}.
Json errorEnvelope(const std::string &message);
// A value as the sample data compares it: a string as it is, null as "",
// anything else as its JSON text.
std::string textOf(const Json &value);
// The field key of obj as textOf gives it; "" when obj is no object or lacks it.
std::string textField(const Json &obj, const char *key);
// In an enumeration's items {description, value}: the description of the item
// with that value, and the value of the item with that description ("" when
// none matches).
std::string enumDescription(const Json &items, const std::string &value);
std::string enumValue(const Json &items, const std::string &description);
// The largest request bodies taken: a JSON or form body, and a multipart
// upload, which carries a file of up to the client's 32 MB. A body over the
// upload limit is thrown away as it arrives and answered 413 (main.cpp); a
// JSON body over its own limit is answered 413 before it is parsed.
constexpr std::size_t kBodyLimit = std::size_t(1) << 20;
constexpr std::size_t kUploadLimit = std::size_t(40) << 20;
// The deepest nesting of arrays and objects a request may send: the client's
// deepest body is a few levels, and a deeper one would cost the server its
// stack when it is copied or written out.
constexpr int kDepthLimit = 64;
// The most keys one object of a request may have: the client's widest body
// has a few dozen, and each key of an ordered object is compared with every
// key before it as it is read.
constexpr int kKeysLimit = 1000;
// A route family's error reply with a message and the status it goes with;
// errorEnvelope is the usual one. A status from 500 is the server's own
// fault, and the reply says so where its shape has a code or a status
// (serverFault), never the code of a refused request.
using Refusal = Json (*)(const std::string &message, int status);
inline bool serverFault(int status) { return status >= 500; }
// The code of an error item: a refused request's, or a server fault's.
inline const char *errorCode(int status, const char *refused) { return serverFault(status) ? "E_SERVER" : refused; }
// The error reply of the routes at these paths, declared by their family when
// it registers them: jsonBody and the server's own refusals (a body over the
// upload limit) answer in it. A path nobody declared answers errorEnvelope.
void refuseAs(Refusal refusal, std::initializer_list<const char *> paths);
Refusal refusalFor(const std::string &path);
// Answers 413 for a body of that many bytes, saying its size and the limit.
void sendTooLarge(httplib::Response &res, std::size_t bytes, std::size_t limit, Refusal refusal);

// Every JSON a request carries (its body, a part of a multipart form) is read
// here: text nested deeper than kDepthLimit, an object of more keys than
// kKeysLimit, or no JSON, gives nothing and why in Greek, after one read of
// the text that builds nothing.
std::optional<Json> parseRequestJson(const std::string &text, std::string &why);
// The request body as a JSON object; otherwise answers (413 for a body over
// kBodyLimit, else 400) with the refusal of its path (refuseAs) and gives nothing.
std::optional<Json> jsonBody(const httplib::Request &req, httplib::Response &res);
// A refused write or lookup: 400 with the refusal of the request's path.
void sendRefused(const httplib::Request &req, httplib::Response &res, const std::string &message);
// A request the server failed to answer (a route threw): 500 with the
// refusal of its path, saying that the fault is the server's.
void sendServerFault(const httplib::Request &req, httplib::Response &res, const std::string &what);

// Paging as a list request asks for it. Page numbers run from 1 to kPageLimit
// (a page below 1 is the first); a size of 0 or less is the list's own, one
// above its largest is its largest.
constexpr long long kPageLimit = 1000000000;
struct PageAsked {
    long long page = 1;
    long long size = 0;
    std::string refusal; // why the paging is refused, naming the key; "" when taken
};
// The paging of the keys pageKey and sizeKey of a body (missing, null or ""
// gives the first page of the default size): each a whole number, as a JSON
// integer or as its text.
PageAsked pageAsked(const Json &body, const char *pageKey, const char *sizeKey, long long defaultSize, long long largestSize);
// The same from two texts (headers, query values).
PageAsked pageAsked(const std::string &page, const std::string &size, const char *pageKey, const char *sizeKey, long long defaultSize,
                    long long largestSize);
// The rows [first, second) of a page among total rows: past the last row the
// page is empty, however far past.
std::pair<std::size_t, std::size_t> pageRows(const PageAsked &paging, std::size_t total);
// How many pages total rows make at the page's size.
long long pageCount(const PageAsked &paging, std::size_t total);
// Whether the paging is refused; the refusal is then sent, as sendRefused does.
bool pagingRefused(const httplib::Request &req, httplib::Response &res, const PageAsked &paging);
// The first key of an object whose value is not text (nor null), or "" when
// every one is: the families whose every value travels as text refuse it.
std::string keyNotText(const Json &obj);
// The first key of an object whose value is a list or an object, or "".
std::string keyNotScalar(const Json &obj);
// A value as a message shows it: its first most bytes, never half a letter.
std::string shownText(const std::string &text, std::size_t most = 40);
// "«key»: <value> is not text" and the like, naming a key refused for its type.
std::string wrongTypeMessage(const std::string &key, const char *expected);
// The signed-in staff member's e-mail as the client stamps it.
std::string userEmail(const httplib::Request &req);

// Files uploaded during the run, by the document link they were given, so
// that fetching that link returns the file's own bytes.
void rememberUpload(const std::string &link, std::string bytes);
std::optional<std::string> uploadedFile(const std::string &link);
// Parses an application/x-www-form-urlencoded body.
httplib::Params formBody(const httplib::Request &req);

// Compares dotted version texts numerically ("2.2.9" < "2.2.30").
int compareVersions(const std::string &a, const std::string &b);

} // namespace devserver

#define DEVSERVER_ROUTES(family)                                                                   \
    static void devserverRoutes_##family(httplib::Server &server, devserver::Context &ctx);         \
    static const devserver::RouteFamily devserverFamily_##family(#family, &devserverRoutes_##family); \
    static void devserverRoutes_##family([[maybe_unused]] httplib::Server &server,                   \
                                         [[maybe_unused]] devserver::Context &ctx)

namespace devserver {
// The e-mail of the account whose (unexpired) access token from the development
// identity provider is in "Authorization: Bearer …", for the form submissions
// that must carry one.
std::optional<std::string> bearerAccount(const httplib::Request &req);
}
