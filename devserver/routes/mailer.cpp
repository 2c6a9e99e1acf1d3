// Mail-log grid (W57): list, one entry, create, update, and the screen's
// bootstrap. Updates need the write guard "UpdatePasskey": the value of the
// server's own ORV_MAILER_UPDATE_PASSKEY when that is set, else any
// seven-digit number.

#include "grid_table.h"

#include <cstdlib>

using namespace devserver;

namespace {

bool passkeyAccepted(const Json &body)
{
    const Json *key = grid::find(body, "UpdatePasskey");
    if (!key || !key->is_number_integer())
        return false;
    const long long value = key->get<long long>();
    if (const char *expected = std::getenv("ORV_MAILER_UPDATE_PASSKEY"); expected && *expected)
        return std::to_string(value) == expected;
    return value >= 1000000 && value <= 9999999;
}

} // namespace

DEVSERVER_ROUTES(mailer)
{
    struct State {
        std::mutex mutex;
        Json mails;
        Json bootstrap;
    };
    auto state = std::make_shared<State>();
    const Json data = ctx.loadData("mailer.json");
    state->mails = data.at("mails");
    state->bootstrap = data.at("bootstrap");

    server.Get("/screen/w57/data", [state](const httplib::Request &, httplib::Response &res) {
        std::lock_guard lock(state->mutex);
        sendJson(res, 200, envelope(state->bootstrap));
    });

    server.Post("/mailer/w57/list", [state](const httplib::Request &req, httplib::Response &res) {
        const auto body = jsonBody(req, res);
        if (!body)
            return;
        Json filters = grid::filtersOf(*body, {"page", "pageSize", "orderBy", "orderDir", "returnBodyTextLength", "ActiveUser", "mailer"});
        std::lock_guard lock(state->mutex);
        Json pool = Json::array();
        const std::string only = grid::text(body->value("mailer", Json()));
        const bool withDeleted = grid::text(body->value("deleted", Json())) == "ΝΑΙ";
        filters.erase("deleted");
        for (const Json &row : state->mails) {
            if (!only.empty() && grid::text(row.value("mailer", Json())) != only)
                continue;
            if (only.empty() && (grid::text(row.value("deleted", Json())) == "ΝΑΙ") != withDeleted)
                continue;
            Json shown = row;
            if (grid::integer(grid::find(*body, "returnBodyTextLength"), -1) == 0)
                shown["body"] = "";
            pool.push_back(shown);
        }
        const auto page = grid::select(pool, filters, body->value("orderBy", "sendDateTime"), grid::lower(body->value("orderDir", "DESC")) != "asc",
                                       grid::integer(grid::find(*body, "page"), 1), grid::integer(grid::find(*body, "pageSize"), 25));
        sendJson(res, 200, grid::envelope(page.rows, {{"rowsTotal", page.total}, {"page", page.page}, {"pageSize", page.pageSize}}));
    });

    server.Post("/mailer/w57/detail", [state](const httplib::Request &req, httplib::Response &res) {
        const auto body = jsonBody(req, res);
        if (!body)
            return;
        std::lock_guard lock(state->mutex);
        const Json row = grid::rowById(state->mails, "mailer", grid::text(body->value("mailer", Json())));
        if (row.is_null())
            sendJson(res, 200, grid::envelope(Json::array(), Json::object(), grid::errorList("Η εγγραφή δεν βρέθηκε.")));
        else
            sendJson(res, 200, grid::envelope(row, {{"rowsTotal", 1}})); // a single object, as the backend sends it
    });

    server.Post("/mailer/w57", [state](const httplib::Request &req, httplib::Response &res) {
        const auto body = jsonBody(req, res);
        if (!body)
            return;
        std::lock_guard lock(state->mutex);
        Json row = *body;
        row.erase("ActiveUser");
        row["mailer"] = grid::nextId(state->mails, "mailer");
        state->mails.push_back(row);
        sendJson(res, 200, grid::envelope(Json::array({row}), {{"rowsTotal", 1}}));
    });

    server.Post("/mailer/w57/update", [state](const httplib::Request &req, httplib::Response &res) {
        const auto body = jsonBody(req, res);
        if (!body)
            return;
        if (!passkeyAccepted(*body)) {
            sendJson(res, 200, grid::envelope(Json::array(), Json::object(), grid::errorList("Μη έγκυρο UpdatePasskey.")));
            return;
        }
        const std::string id = grid::text(body->value("mailer", Json()));
        std::lock_guard lock(state->mutex);
        for (Json &row : state->mails) {
            if (grid::text(row.value("mailer", Json())) != id)
                continue;
            for (const auto &[k, v] : body->items())
                if (k != "ActiveUser" && k != "UpdatePasskey" && k != "mailer")
                    row[k] = v;
            sendJson(res, 200, grid::envelope(Json::array({row}), {{"rowsTotal", 1}}));
            return;
        }
        sendJson(res, 200, grid::envelope(Json::array(), Json::object(), grid::errorList("Η εγγραφή δεν βρέθηκε.")));
    });
}
