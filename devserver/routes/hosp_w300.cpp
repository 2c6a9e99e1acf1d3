// Hospitalization grid (W300): list, one hospitalization, update.

#include "grid_table.h"

using namespace devserver;

DEVSERVER_ROUTES(hosp_w300)
{
    struct State {
        std::mutex mutex;
        Json hosps;
    };
    auto state = std::make_shared<State>();
    state->hosps = ctx.loadData("hosp_w300.json").at("hosps");

    server.Post("/hosp/w300/list", [state](const httplib::Request &req, httplib::Response &res) {
        const auto body = jsonBody(req, res);
        if (!body)
            return;
        const Json filters = grid::filtersOf(*body, {"Page", "PageSize", "OrderBy", "OrderDir", "ActiveUser"});
        std::lock_guard lock(state->mutex);
        const auto page = grid::select(state->hosps, filters, body->value("OrderBy", "HospAdmitionDate"),
                                       grid::lower(body->value("OrderDir", "DESC")) != "asc",
                                       grid::integer(grid::find(*body, "Page"), 1), grid::integer(grid::find(*body, "PageSize"), 25));
        sendJson(res, 200, grid::envelope(page.rows, {{"rowsTotal", page.total}, {"rowsReturned", page.rows.size()},
                                                      {"page", page.page}, {"pageSize", page.pageSize},
                                                      {"executionMs", 3}, {"smartMode", 0}}));
    });

    server.Post("/hosp/w300/detail", [state](const httplib::Request &req, httplib::Response &res) {
        const auto body = jsonBody(req, res);
        if (!body)
            return;
        std::lock_guard lock(state->mutex);
        const Json row = grid::rowById(state->hosps, "Hosp", grid::text(body->value("Hosp", Json())));
        if (row.is_null()) {
            sendJson(res, 200, grid::envelope(Json::array(), Json::object(), grid::errorList("Η νοσηλεία δεν βρέθηκε.")));
            return;
        }
        sendJson(res, 200, grid::envelope(Json::array({row}), {{"rowsTotal", 1}, {"rowsReturned", 1}, {"page", 1}, {"pageSize", 1}}));
    });

    server.Post("/hosp/w300/update", [state](const httplib::Request &req, httplib::Response &res) {
        const auto body = jsonBody(req, res);
        if (!body)
            return;
        const std::string id = grid::text(body->value("Hosp", Json()));
        std::lock_guard lock(state->mutex);
        for (Json &row : state->hosps) {
            if (grid::text(row.value("Hosp", Json())) != id)
                continue;
            for (const auto &[k, v] : body->items())
                if (k != "ActiveUser" && k != "Hosp")
                    row[k] = v;
            const Json data = {{"Hosp", row["Hosp"]}, {"HospNpsCode", row["HospNpsCode"]}, {"IsInsert", "0"},
                               {"IsUpdate", "1"}, {"TempHospNpsCode", nullptr}, {"TempNps", nullptr}};
            sendJson(res, 200, Json{{"Data", data}, {"Errors", Json::array()}, {"Warnings", Json::array()}, {"Info", Json::array()}});
            return;
        }
        sendJson(res, 200, Json{{"Data", nullptr}, {"Errors", grid::errorList("Η νοσηλεία δεν βρέθηκε.")}, {"Warnings", Json::array()}, {"Info", Json::array()}});
    });
}
