// The short lookup lists and enumerations that the screens' choices offer.

#include "devserver.h"

#include <sstream>

using namespace devserver;

DEVSERVER_ROUTES(lookups)
{
    const auto data = std::make_shared<Json>(ctx.loadData("patients.json"));
    auto list = [&server, data](const char *path, const char *key) {
        server.Get(path, [data, key](const httplib::Request &, httplib::Response &res) { sendJson(res, 200, data->at(key)); });
    };
    list("/city/for_dropdown", "cities");
    list("/doctor/for_dropdown", "doctors");
    list("/insurance/for_dropdown", "insurances");
    list("/insurer/for_dropdown", "insurers");

    // One enumeration ("/enums/Gender") is a list; several ("/enums/A,B") a map
    // of lists in the order asked.
    server.Get(R"(/enums/([^/]+))", [data](const httplib::Request &req, httplib::Response &res) {
        const std::string names = req.matches[1];
        const Json &enums = data->at("enums");
        if (names.find(',') == std::string::npos) {
            sendJson(res, 200, enums.contains(names) ? enums.at(names) : Json::array());
            return;
        }
        Json out = Json::object();
        std::stringstream in(names);
        std::string name;
        while (std::getline(in, name, ','))
            if (enums.contains(name))
                out[name] = enums.at(name);
        sendJson(res, 200, out);
    });
}
