// Medical-note grid (W4): list, one note, writes, soft delete and restore,
// the screen's bootstrap, and the link of a new note document.

#include "grid_table.h"

using namespace devserver;

namespace {

bool deleted(const Json &row) { return grid::text(row.value("deleted", Json())) == "ΝΑΙ"; }

// The notes the list's "deletedMode" asks for: ACTIVE (default), DELETED or ALL.
Json byDeletedMode(const Json &notes, const std::string &mode)
{
    Json out = Json::array();
    for (const Json &row : notes)
        if (mode == "ALL" || (mode == "DELETED") == deleted(row))
            out.push_back(row);
    return out;
}

} // namespace

DEVSERVER_ROUTES(mednote)
{
    struct State {
        std::mutex mutex;
        Json notes;
        Json bootstrap;
        int links = 0;
    };
    auto state = std::make_shared<State>();
    const Json data = ctx.loadData("mednotes.json");
    state->notes = data.at("notes");
    state->bootstrap = data.at("bootstrap");

    server.Get("/screen/w4/data", [state](const httplib::Request &, httplib::Response &res) {
        std::lock_guard lock(state->mutex);
        sendJson(res, 200, envelope(state->bootstrap));
    });

    server.Post("/mednote/w4/list", [state](const httplib::Request &req, httplib::Response &res) {
        const auto body = jsonBody(req, res);
        if (!body)
            return;
        const Json filters = grid::filtersOf(*body, {"page", "pageSize", "orderBy", "orderDir", "deletedMode", "activeUser", "ActiveUser"});
        std::lock_guard lock(state->mutex);
        const Json pool = byDeletedMode(state->notes, grid::text(body->value("deletedMode", Json("ACTIVE"))));
        const auto page = grid::select(pool, filters, body->value("orderBy", "mednote"), grid::lower(body->value("orderDir", "DESC")) != "asc",
                                       grid::integer(grid::find(*body, "page"), 1), grid::integer(grid::find(*body, "pageSize"), 25));
        sendJson(res, 200, grid::envelope(page.rows, {{"totalRows", page.total}, {"page", page.page}, {"pageSize", page.pageSize}}));
    });

    server.Post("/mednote/w4/detail", [state](const httplib::Request &req, httplib::Response &res) {
        const auto body = jsonBody(req, res);
        if (!body)
            return;
        std::lock_guard lock(state->mutex);
        const Json row = grid::rowById(state->notes, "mednote", grid::text(body->value("mednote", Json())));
        if (row.is_null())
            sendJson(res, 200, grid::envelope(Json::array(), Json::object(), grid::errorList("Το σημείωμα δεν βρέθηκε.")));
        else
            sendJson(res, 200, grid::envelope(Json::array({row}), {{"totalRows", 1}}));
    });

    // Every write: the operation named in the body, the note in the reply's first row.
    auto write = [state](const std::string &expected) {
        return [state, expected](const httplib::Request &req, httplib::Response &res) {
            const auto body = jsonBody(req, res);
            if (!body)
                return;
            const std::string operation = grid::text(body->value("operation", Json()));
            if (operation != expected) {
                sendJson(res, 200, grid::envelope(Json::array(), Json::object(), grid::errorList("Μη έγκυρη ενέργεια: " + operation)));
                return;
            }
            std::lock_guard lock(state->mutex);
            if (operation == "INSERT") {
                Json row = *body;
                row.erase("operation");
                row.erase("activeUser");
                row["mednote"] = grid::nextId(state->notes, "mednote");
                row["deleted"] = nullptr;
                state->notes.push_back(row);
                sendJson(res, 200, grid::envelope(Json::array({row}), {{"totalRows", 1}}));
                return;
            }
            const std::string id = grid::text(body->value("mednote", Json()));
            for (Json &row : state->notes) {
                if (grid::text(row.value("mednote", Json())) != id)
                    continue;
                if (operation == "UPDATE") {
                    for (const auto &[k, v] : body->items())
                        if (k != "operation" && k != "activeUser" && k != "mednote")
                            row[k] = v;
                } else {
                    row["deleted"] = operation == "SOFT_DELETE" ? Json("ΝΑΙ") : Json();
                }
                sendJson(res, 200, grid::envelope(Json::array({row}), {{"totalRows", 1}}));
                return;
            }
            sendJson(res, 200, grid::envelope(Json::array(), Json::object(), grid::errorList("Το σημείωμα δεν βρέθηκε.")));
        };
    };
    server.Post("/mednote/w4", write("INSERT"));
    server.Post("/mednote/w4/update", write("UPDATE"));
    server.Post("/mednote/w4/soft-delete", write("SOFT_DELETE"));
    server.Post("/mednote/w4/restore", write("UNDO_SOFT_DELETE"));

    // The reply is the new document's link, as plain text.
    server.Post("/mednote/n32/createMednoteLink", [state, base = ctx.baseUrl()](const httplib::Request &req, httplib::Response &res) {
        const std::string name = req.get_param_value("filename");
        if (name.empty()) {
            res.status = 400;
            res.set_content("filename is required", "text/plain; charset=utf-8");
            return;
        }
        std::lock_guard lock(state->mutex);
        const int n = ++state->links;
        res.status = 200;
        res.set_content(base + "/docs/mednote/" + std::to_string(n) + "/" + httplib::detail::encode_query_param(name),
                        "text/plain; charset=utf-8");
    });
}
