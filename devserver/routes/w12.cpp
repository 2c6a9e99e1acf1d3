// ER visits grid (W12): list, one visit, store, and the screen's bootstrap.

#include "grid_table.h"

using namespace devserver;

DEVSERVER_ROUTES(w12)
{
    struct State {
        std::mutex mutex;
        Json visits;
        Json bootstrap;
    };
    auto state = std::make_shared<State>();
    const Json data = ctx.loadData("w12.json");
    state->visits = data.at("visits");
    state->bootstrap = data.at("bootstrap");

    server.Get("/screen/w12/data", [state](const httplib::Request &, httplib::Response &res) {
        std::lock_guard lock(state->mutex);
        sendJson(res, 200, envelope(state->bootstrap));
    });

    server.Post("/er/w12/list", [state](const httplib::Request &req, httplib::Response &res) {
        const auto body = jsonBody(req, res);
        if (!body)
            return;
        const Json filters = grid::filtersOf(*body, {"Page", "PageSize", "OrderBy", "OrderDir", "ActiveUser"});
        std::lock_guard lock(state->mutex);
        const auto page = grid::select(state->visits, filters, body->value("OrderBy", "ERDate"),
                                       grid::lower(body->value("OrderDir", "DESC")) != "asc",
                                       grid::integer(grid::find(*body, "Page"), 1), grid::integer(grid::find(*body, "PageSize"), 25));
        sendJson(res, 200, grid::envelope(page.rows, {{"rowsTotal", page.total}, {"page", page.page}, {"pageSize", page.pageSize}}));
    });

    server.Post("/er/w12/detail", [state](const httplib::Request &req, httplib::Response &res) {
        const auto body = jsonBody(req, res);
        if (!body)
            return;
        std::lock_guard lock(state->mutex);
        const Json row = grid::rowById(state->visits, "ER", grid::text(body->value("ER", Json())));
        if (row.is_null()) {
            sendJson(res, 200, grid::envelope(Json::array(), Json::object(), grid::errorList("Η επίσκεψη δεν βρέθηκε.")));
            return;
        }
        sendJson(res, 200, grid::envelope(Json::array({row}), {{"rowsTotal", 1}}));
    });

    server.Post("/er/w12", [state](const httplib::Request &req, httplib::Response &res) {
        const auto body = jsonBody(req, res);
        if (!body)
            return;
        std::lock_guard lock(state->mutex);
        Json stored = *body;
        stored.erase("ActiveUser");
        const Json *id = grid::find(*body, "ER");
        if (id && !grid::text(*id).empty()) {
            for (Json &row : state->visits) {
                if (grid::text(row.value("ER", Json())) == grid::text(*id)) {
                    for (const auto &[k, v] : stored.items())
                        row[k] = v;
                    sendJson(res, 200, grid::envelope(Json::array({{{"er", row["ER"]}, {"action", "UPDATE"}}}), {{"targetER", row["ER"]}}));
                    return;
                }
            }
            sendJson(res, 200, grid::envelope(Json::array(), Json::object(), grid::errorList("Η επίσκεψη δεν βρέθηκε.")));
            return;
        }
        stored["ER"] = grid::nextId(state->visits, "ER");
        state->visits.push_back(stored);
        sendJson(res, 200, grid::envelope(Json::array({{{"er", stored["ER"]}, {"action", "INSERT"}}}), {{"targetER", stored["ER"]}}));
    });
}
