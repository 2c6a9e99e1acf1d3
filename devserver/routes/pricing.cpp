// Pricing grid (W11): list, one record, store, and the screen's bootstrap.

#include "grid_table.h"

#include <cstdio>

using namespace devserver;

namespace {

double amount(const Json &row, const char *key)
{
    const Json *v = grid::find(row, key);
    return v && v->is_number() ? v->get<double>() : 0.0;
}

std::string money(double v)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    return buf;
}

} // namespace

DEVSERVER_ROUTES(pricing)
{
    struct State {
        std::mutex mutex;
        Json records;
        Json bootstrap;
    };
    auto state = std::make_shared<State>();
    const Json data = ctx.loadData("pricing.json");
    state->records = data.at("records");
    state->bootstrap = data.at("bootstrap");

    server.Get("/screen/w11/data", [state](const httplib::Request &, httplib::Response &res) {
        std::lock_guard lock(state->mutex);
        sendJson(res, 200, envelope(state->bootstrap));
    });

    server.Post("/pricing/list", [state](const httplib::Request &req, httplib::Response &res) {
        const auto body = jsonBody(req, res);
        if (!body)
            return;
        const Json filter = body->contains("Filter") && (*body)["Filter"].is_object() ? (*body)["Filter"] : Json::object();
        std::lock_guard lock(state->mutex);
        const auto page = grid::select(state->records, grid::filtersOf(filter, {}), body->value("OrderBy", "PricingDate"),
                                       grid::lower(body->value("OrderDir", "DESC")) != "asc",
                                       grid::integer(grid::find(*body, "Page"), 1), grid::integer(grid::find(*body, "PageSize"), 25));
        double total = 0, discount = 0, payments = 0, credit = 0;
        for (const Json &row : page.rows) {
            total += amount(row, "PricingTotalAmount");
            discount += amount(row, "PricingDiscountAmount");
            payments += amount(row, "PricingTotalPayments");
            credit += amount(row, "PricingCreditNoteTotals");
        }
        sendJson(res, 200, grid::envelope(page.rows, {{"rowsTotal", page.total}, {"page", page.page}, {"pageSize", page.pageSize},
                                                      {"grandTotalAmount", money(total)}, {"grandDiscountAmount", money(discount)},
                                                      {"grandTotalPayments", money(payments)}, {"grandCreditNoteTotals", money(credit)}}));
    });

    server.Post("/pricing/detail", [state](const httplib::Request &req, httplib::Response &res) {
        const auto body = jsonBody(req, res);
        if (!body)
            return;
        const Json filter = body->value("Filter", Json::object());
        std::lock_guard lock(state->mutex);
        for (const char *key : {"Pricing", "PricingHosp", "PricingER"}) {
            if (!filter.is_object() || !filter.contains(key))
                continue;
            const Json row = grid::rowById(state->records, key, grid::text(filter[key]));
            if (!row.is_null()) {
                sendJson(res, 200, grid::envelope(Json::array({row}), {{"rowsTotal", 1}}));
                return;
            }
        }
        // No record yet: an empty page, as for a hospitalization not priced so far.
        sendJson(res, 200, grid::envelope(Json::array(), {{"rowsTotal", 0}}));
    });

    server.Post("/pricing", [state](const httplib::Request &req, httplib::Response &res) {
        const auto body = jsonBody(req, res);
        if (!body)
            return;
        const Json match = body->value("Match", Json::object());
        const Json fields = body->value("Data", Json::object());
        if (!fields.is_object()) {
            sendJson(res, 200, grid::envelope(Json::array(), Json::object(), grid::errorList("Λείπουν τα στοιχεία της εγγραφής.")));
            return;
        }
        std::lock_guard lock(state->mutex);
        Json *target = nullptr;
        for (Json &row : state->records) {
            if (match.contains("Pricing") && grid::text(row["Pricing"]) == grid::text(match["Pricing"]))
                target = &row;
            else if (!match.contains("Pricing") && match.contains("PricingHosp") && grid::text(row["PricingHosp"]) == grid::text(match["PricingHosp"]))
                target = &row;
            if (target)
                break;
        }
        if (!target) {
            state->records.push_back(Json{{"Pricing", grid::nextId(state->records, "Pricing")}});
            target = &state->records.back();
        }
        for (const auto &[k, v] : fields.items())
            if (k != "Pricing" && !(v.is_string() && v.get<std::string>().empty() && target->contains(k)))
                (*target)[k] = v;
        sendJson(res, 200, grid::envelope(Json::array({*target}), {{"rowsTotal", 1}}));
    });
}
