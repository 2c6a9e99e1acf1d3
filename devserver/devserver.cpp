#include "devserver.h"

#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <stdexcept>

namespace devserver {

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
    all().emplace_back(name, registrar);
}

std::vector<std::pair<std::string, Registrar>> &RouteFamily::all()
{
    static std::vector<std::pair<std::string, Registrar>> families;
    return families;
}

void sendJson(httplib::Response &res, int status, const Json &body)
{
    res.status = status;
    res.set_content(body.dump(), "application/json; charset=utf-8");
}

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
                               std::to_string(limit) + " bytes."));
}

std::optional<Json> jsonBody(const httplib::Request &req, httplib::Response &res, Refusal refusal)
{
    if (req.body.size() > kBodyLimit) {
        sendTooLarge(res, req.body.size(), kBodyLimit, refusal);
        return std::nullopt;
    }
    Json body;
    try {
        body = Json::parse(req.body);
    } catch (const Json::exception &) {
        sendJson(res, 400, refusal("The body is not JSON."));
        return std::nullopt;
    }
    if (!body.is_object()) {
        sendJson(res, 400, refusal("The body is not a JSON object."));
        return std::nullopt;
    }
    return body;
}

std::string userEmail(const httplib::Request &req)
{
    return req.get_header_value("X-USER-EMAIL");
}

httplib::Params formBody(const httplib::Request &req)
{
    httplib::Params params;
    httplib::detail::parse_query_text(req.body, params);
    return params;
}

int compareVersions(const std::string &a, const std::string &b)
{
    std::istringstream sa(a), sb(b);
    std::string pa, pb;
    while (true) {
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
std::map<std::string, std::string> &uploads()
{
    static std::map<std::string, std::string> files;
    return files;
}
} // namespace

void rememberUpload(const std::string &link, std::string bytes)
{
    std::lock_guard lock(uploadsMutex());
    uploads()[link] = std::move(bytes);
}

std::optional<std::string> uploadedFile(const std::string &link)
{
    std::lock_guard lock(uploadsMutex());
    const auto it = uploads().find(link);
    if (it == uploads().end())
        return std::nullopt;
    return it->second;
}

} // namespace devserver
