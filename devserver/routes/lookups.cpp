// The short lookup lists and enumerations that the screens' choices offer.
// Their names are those of the sample staff, doctors and hospitalizations, so
// that a signed-in doctor finds himself in the doctors' lists.

#include "devserver.h"

#include <sstream>

using namespace devserver;

namespace {

// {pk, name} of each entry, without the sample's own marks.
Json dropdown(const Json &entries)
{
    Json out = Json::array();
    for (const Json &e : entries)
        out.push_back({{"pk", e.at("pk")}, {"name", e.at("name")}});
    return out;
}

Json attendingOnly(const Json &staff)
{
    Json out = Json::array();
    for (const Json &e : staff)
        if (e.value("attending", false))
            out.push_back(e);
    return out;
}

} // namespace

DEVSERVER_ROUTES(lookups)
{
    const Json data = ctx.loadData("lookups.json");
    auto list = [&server](const char *path, Json entries) {
        auto body = std::make_shared<const Json>(dropdown(entries));
        server.Get(path, [body](const httplib::Request &, httplib::Response &res) { sendJson(res, 200, *body); });
    };
    list("/city/for_dropdown", data.at("cities"));
    list("/clinic/for_dropdown", data.at("clinics"));
    list("/insurance/for_dropdown", data.at("insurances"));
    list("/insurer/for_dropdown", data.at("insurers"));
    // A real backend answers one of each pair; both are served here.
    list("/institution/for_dropdown", data.at("institutions"));
    list("/institutions/for_dropdown", data.at("institutions"));
    list("/specialty/for_dropdown", data.at("specialties"));
    list("/specialties/for_dropdown", data.at("specialties"));

    // The doctors' drop-down names the outside doctors and the clinic's own.
    Json doctors = data.at("doctors");
    for (const char *key : {"familyDoctors", "staffDoctors"})
        for (const Json &e : data.at(key))
            doctors.push_back(e);
    list("/doctor/for_dropdown", doctors);
    list("/staff/all_doctors", data.at("staffDoctors"));
    list("/staff/attending_doctors", attendingOnly(data.at("staffDoctors")));

    // One enumeration ("/enums/Gender") is a list; several ("/enums/A,B") a map
    // of lists in the order asked.
    auto enums = std::make_shared<const Json>(data.at("enums"));
    server.Get(R"(/enums/([^/]+))", [enums](const httplib::Request &req, httplib::Response &res) {
        const std::string names = req.matches[1];
        if (names.find(',') == std::string::npos) {
            sendJson(res, 200, enums->contains(names) ? enums->at(names) : Json::array());
            return;
        }
        Json out = Json::object();
        std::stringstream in(names);
        std::string name;
        while (std::getline(in, name, ','))
            if (enums->contains(name))
                out[name] = enums->at(name);
        sendJson(res, 200, out);
    });
}
