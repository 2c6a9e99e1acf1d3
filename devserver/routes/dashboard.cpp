// The dashboard's panels: GET /screen/dashboard/v2/data (the clinic's figures),
// GET /screen/dashboard/v2/dutyRoaster?date=yyyy-MM-dd (the figures plus who is
// on duty that day; the roster turns with the day so that each day differs)
// and GET /screen/userdashboard/data?user=<e-mail> (a staff member's figures).
// Every reply is {"responseEntity": {"entity": …}, "error": null}.

#include "devserver.h"

#include <regex>

namespace {

devserver::Json entityEnvelope(devserver::Json entity)
{
    return devserver::envelope({{"entity", std::move(entity)}});
}

// Days since 1970-01-01 of a "yyyy-MM-dd" text, or -1.
long dayNumber(const std::string &date)
{
    static const std::regex pattern(R"((\d{4})-(\d{2})-(\d{2}))");
    std::smatch m;
    if (!std::regex_match(date, m, pattern))
        return -1;
    int y = std::stoi(m[1]), mo = std::stoi(m[2]);
    const int d = std::stoi(m[3]);
    if (mo < 1 || mo > 12 || d < 1 || d > 31)
        return -1;
    // Days from civil (proleptic Gregorian).
    y -= mo <= 2;
    const long era = (y >= 0 ? y : y - 399) / 400;
    const long yoe = y - era * 400;
    const long doy = (153 * (mo + (mo > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

} // namespace

DEVSERVER_ROUTES(dashboard)
{
    const auto data = std::make_shared<devserver::Json>(ctx.loadData("dashboard.json"));

    server.Get("/screen/dashboard/v2/data", [data](const httplib::Request &, httplib::Response &res) {
        devserver::sendJson(res, 200, entityEnvelope(data->at("panel")));
    });

    server.Get("/screen/dashboard/v2/dutyRoaster", [data](const httplib::Request &req, httplib::Response &res) {
        const std::string date = req.get_param_value("date");
        const long day = dayNumber(date);
        if (day < 0) {
            devserver::sendJson(res, 200, devserver::errorEnvelope("Μη έγκυρη ημερομηνία: " + date));
            return;
        }
        devserver::Json entity = data->at("panel");
        const auto &duties = data->at("clinicDuties");
        devserver::Json duty = duties.at(size_t(day % long(duties.size())));
        duty["date"] = date;
        entity["clinicDuty"] = duty;
        // The same people, starting from another one each day.
        const auto &all = data->at("dutyRoasters");
        devserver::Json roster = devserver::Json::array();
        for (size_t i = 0; i < all.size(); ++i)
            roster.push_back(all.at((size_t(day) + i) % all.size()));
        entity["dutyRoasters"] = roster;
        devserver::sendJson(res, 200, entityEnvelope(entity));
    });

    server.Get("/screen/userdashboard/data", [data](const httplib::Request &req, httplib::Response &res) {
        const std::string user = req.get_param_value("user");
        if (user.empty()) {
            devserver::sendJson(res, 200, devserver::errorEnvelope("Δεν δόθηκε χρήστης."));
            return;
        }
        const auto &users = data->at("users");
        const auto it = users.find(user);
        devserver::sendJson(res, 200, entityEnvelope(it != users.end() ? *it : users.at("default")));
    });
}
