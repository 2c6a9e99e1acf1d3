// Pricing-line grid (W111): list, one line, the four write modes, and the
// screen's bootstrap.

#include "grid_table.h"

using namespace devserver;

DEVSERVER_ROUTES(pricing_detail)
{
    struct State {
        std::mutex mutex;
        Json lines;
        Json bootstrap;
    };
    auto state = std::make_shared<State>();
    const Json data = ctx.loadData("pricing_detail.json");
    state->lines = data.at("lines");
    state->bootstrap = data.at("bootstrap");

    server.Get("/screen/w111/data", [state](const httplib::Request &, httplib::Response &res) {
        std::lock_guard lock(state->mutex);
        sendJson(res, 200, envelope(state->bootstrap));
    });

    server.Post("/pricingDetail/list", [state](const httplib::Request &req, httplib::Response &res) {
        const auto body = jsonBody(req, res);
        if (!body)
            return;
        const Json filters = grid::filtersOf(*body, {"page", "pageSize", "orderBy", "orderDir", "ActiveUser"});
        std::lock_guard lock(state->mutex);
        const auto page = grid::select(state->lines, filters, body->value("orderBy", "pricingDetailDate"),
                                       grid::lower(body->value("orderDir", "DESC")) != "asc",
                                       grid::integer(grid::find(*body, "page"), 1), grid::integer(grid::find(*body, "pageSize"), 25));
        sendJson(res, 200, grid::envelope(page.rows, {{"rowsTotal", page.total}, {"page", page.page}, {"pageSize", page.pageSize}}));
    });

    server.Post("/pricingDetail/detail", [state](const httplib::Request &req, httplib::Response &res) {
        const auto body = jsonBody(req, res);
        if (!body)
            return;
        std::lock_guard lock(state->mutex);
        const Json row = grid::rowById(state->lines, "pricingDetail", grid::text(body->value("pricingDetail", Json())));
        if (row.is_null())
            sendJson(res, 200, grid::envelope(Json::array(), Json::object(), grid::errorList("Η γραμμή χρέωσης δεν βρέθηκε.")));
        else
            sendJson(res, 200, grid::envelope(Json::array({row}), {{"rowsTotal", 1}}));
    });

    server.Post("/pricingDetail", [state](const httplib::Request &req, httplib::Response &res) {
        const auto body = jsonBody(req, res);
        if (!body)
            return;
        for (const char *key : {"pricingDetailPrice", "pricingDetailTotal"}) {
            if (body->contains(key) && !(*body)[key].is_number() && !(*body)[key].is_null() && (*body)[key] != "") {
                sendJson(res, 200, grid::envelope(Json::array(), Json::object(), grid::errorList(std::string("Μη αριθμητική τιμή στο ") + key + ".")));
                return;
            }
        }
        const std::string mode = grid::text(body->value("mode", Json()));
        std::lock_guard lock(state->mutex);
        if (mode == "INSERT") {
            Json row = *body;
            row.erase("mode");
            row.erase("ActiveUser");
            row["pricingDetail"] = grid::nextId(state->lines, "pricingDetail");
            row["deleted"] = nullptr;
            state->lines.push_back(row);
            sendJson(res, 200, grid::envelope(Json::array({row}), {{"rowsTotal", 1}, {"pricingDetail", row["pricingDetail"]}}));
            return;
        }
        if (mode != "UPDATE" && mode != "SOFT_DELETE" && mode != "UNDO_SOFT_DELETE") {
            sendJson(res, 200, grid::envelope(Json::array(), Json::object(), grid::errorList("Μη έγκυρη ενέργεια: " + mode)));
            return;
        }
        const std::string id = grid::text(body->value("pricingDetail", Json()));
        for (Json &row : state->lines) {
            if (grid::text(row.value("pricingDetail", Json())) != id)
                continue;
            if (mode == "UPDATE") {
                for (const auto &[k, v] : body->items())
                    if (k != "mode" && k != "ActiveUser" && k != "pricingDetail")
                        row[k] = v;
            } else {
                row["deleted"] = mode == "SOFT_DELETE" ? Json("ΝΑΙ") : Json();
            }
            sendJson(res, 200, grid::envelope(Json::array({row}), {{"rowsTotal", 1}, {"pricingDetail", row["pricingDetail"]}}));
            return;
        }
        sendJson(res, 200, grid::envelope(Json::array(), Json::object(), grid::errorList("Η γραμμή χρέωσης δεν βρέθηκε.")));
    });
}
