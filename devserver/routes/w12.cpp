// ER visits grid (W12): list, one visit, store, and the screen's bootstrap,
// over the clinic's visits: a visit stored here is the one the admission
// wizard finds and admits.

#include "clinic.h"
#include "grid_table.h"

#include <QDate>
#include <QString>

using namespace devserver;

namespace {

// Answers the ER visits grid from one shared Clinic, whose mutex each route holds while it reads
// or changes the clinic's data. A list request has its paging checked, then the stored visits
// filtered by w12DevMatches, turned into rows by visitRow, and sorted and cut by grid::select. A
// store runs its checks on the body first and only then adds or changes a visit. An unknown visit
// is answered with status 200 and an error list in the envelope.
std::string w12DevText(const Json &v) { return grid::text(v); }

// The list's filter keys against a row: dates as "dd/MM/yyyy" bounds, codes
// equal to the row's code, texts as LIKE patterns or contained text.
bool w12DevMatches(const Json &row, const Json &body)
{
    // A filter that is absent or empty does not narrow the list; those given must all match. Both
    // sides are compared as texts.
    static const std::pair<const char *, const char *> codes[] = {
        {"ER", "er"}, {"ERClinic", "clinic"}, {"ERDoctor", "doctor"}, {"ERFamilyDoctor", "familyDoctor"},
        {"ERInsurance", "insurance"}, {"ERHosp", "hosp"}, {"ERMatchStatus", "erMatchStatus"}, {"EROutcome", "erOutcome"}};
    for (const auto &[filterKey, rowKey] : codes)
        if (const Json *v = grid::find(body, filterKey); v && !w12DevText(*v).empty())
            if (w12DevText(*v) != w12DevText(row.value(rowKey, Json())))
                return false;
    const std::string day = isoDay(w12DevText(row.value("erDate", Json())));
    for (const char *bound : {"DateFrom", "DateTo"}) {
        const Json *v = grid::find(body, bound);
        const std::string limit = v ? isoDay(w12DevText(*v)) : std::string();
        // The fifth letter tells the bounds apart: 'F' in DateFrom, 'T' in DateTo. Both bounds are
        // inclusive, since a day equal to the limit passes. An empty day sorts before any limit,
        // so it fails DateFrom but passes DateTo.
        if (!limit.empty() && (bound[4] == 'F' ? day < limit : day > limit))
            return false;
    }
    for (const auto &[filterKey, rowKey] : {std::pair{"ERPatientName", "erPatientName"}, std::pair{"ERAMKA", "erAmka"}}) {
        const Json *v = grid::find(body, filterKey);
        const std::string wanted = v ? w12DevText(*v) : std::string();
        if (wanted.empty())
            continue;
        const std::string have = w12DevText(row.value(rowKey, Json()));
        // A "%" makes the pattern cover the whole text: "ΝΙΚ%" misses "Ελένη Νικολάου", while
        // plain "ΝΙΚ" finds it anywhere inside.
        if (!(wanted.find('%') != std::string::npos ? likeText(have, wanted) : holdsText(have, wanted)))
            return false;
    }
    return true;
}

// The screen's choices: the visit enumerations and the clinic's lists, with
// every hospitalization a visit may be linked to.
Json w12DevBootstrap(const Clinic &clinic)
{
    Json boot = Json::object();
    boot["enums"] = clinic.erEnums;
    boot["clinics"] = clinic.lookups.at("clinics");
    boot["staff"] = clinic.lookups.at("staffDoctors");
    // A copy, so that appending the family doctors leaves the clinic's own list as it was.
    Json family = clinic.lookups.at("doctors");
    for (const Json &e : clinic.lookups.at("familyDoctors"))
        family.push_back(e);
    boot["familyDoctors"] = family;
    boot["insurances"] = clinic.lookups.at("insurances");
    Json hosps = Json::array();
    for (const Json &h : clinic.hosps)
        if (!clinic.isDeleted(h)) {
            const Json row = clinic.hospRow(h);
            // std::stoll throws on a text that does not start with a number, so each stay needs a
            // numeric Hosp.
            hosps.push_back({{"pk", std::stoll(textField(h, "Hosp"))}, {"name", textField(row, "HospNpsCode") + " " + textField(row, "PatientName")}});
        }
    boot["hosps"] = hosps;
    return boot;
}

} // namespace

DEVSERVER_ROUTES(w12)
{
    // The handlers outlive this function and keep referring to this Clinic, so it must live as
    // long as they can be called.
    Clinic &clinic = Clinic::of(ctx);

    refuseAs(grid::refused, {"/er/w12/list", "/er/w12/detail", "/er/w12"});

    server.Get("/screen/w12/data", [&clinic](const httplib::Request &, httplib::Response &res) {
        std::lock_guard lock(clinic.mutex);
        sendJson(res, 200, envelope(w12DevBootstrap(clinic)));
    });

    server.Post("/er/w12/list", [&clinic](const httplib::Request &req, httplib::Response &res) {
        const auto body = jsonBody(req, res);
        if (!body)
            return;
        const PageAsked paging = pageAsked(*body, "Page", "PageSize", 25, 500);
        if (pagingRefused(req, res, paging))
            return;
        std::lock_guard lock(clinic.mutex);
        Json hits = Json::array();
        // The filter reads the stored visit, but sorting works on the visitRow form, so the filter
        // keys and OrderBy name fields of different objects.
        for (const Json &visit : clinic.visits)
            if (w12DevMatches(visit, *body))
                hits.push_back(clinic.visitRow(visit));
        const std::string orderBy = w12DevText(body->value("OrderBy", Json("erDate")));
        const bool descending = grid::descending(w12DevText(body->value("OrderDir", Json("DESC"))));
        const auto page = grid::select(hits, Json::object(), orderBy, descending, paging);
        sendJson(res, 200, grid::envelope(page.rows, {{"rowsTotal", page.total}, {"page", page.page}, {"pageSize", page.pageSize}}));
    });

    server.Post("/er/w12/detail", [&clinic](const httplib::Request &req, httplib::Response &res) {
        const auto body = jsonBody(req, res);
        if (!body)
            return;
        std::lock_guard lock(clinic.mutex);
        const Json *visit = clinic.visit(w12DevText(body->value("ER", Json())));
        if (!visit) {
            sendJson(res, 200, grid::envelope(Json::array(), Json::object(), grid::errorList("Η επίσκεψη δεν βρέθηκε.")));
            return;
        }
        sendJson(res, 200, grid::envelope(Json::array({clinic.visitRow(*visit)}), {{"rowsTotal", 1}}));
    });

    server.Post("/er/w12", [&clinic](const httplib::Request &req, httplib::Response &res) {
        const auto body = jsonBody(req, res);
        if (!body)
            return;
        if (const std::string key = keyNotScalar(*body); !key.empty()) {
            sendRefused(req, res, wrongTypeMessage(key, "κείμενο ή αριθμός"));
            return;
        }
        std::lock_guard lock(clinic.mutex);
        const std::string id = w12DevText(body->value("ER", Json()));
        // An empty ER asks for a new visit and leaves target null. An ER that is given but unknown
        // is refused below, never inserted.
        Json *target = id.empty() ? nullptr : clinic.visit(id);
        if (!id.empty() && !target) {
            sendJson(res, 200, grid::envelope(Json::array(), Json::object(), grid::errorList("Η επίσκεψη δεν βρέθηκε.")));
            return;
        }
        // What the visit would name that the clinic does not have (a stay, a
        // clinic, a doctor, an insurance, an outcome), or a date that is none,
        // stores nothing.
        if (const auto refusal = visitWriteRefusal(clinic, target, *body, false)) {
            sendRefused(req, res, refusal->second);
            return;
        }
        // Added only after the checks, so a refused body leaves no blank visit behind.
        if (!target)
            target = &clinic.addVisit();
        writeVisit(*target, *body, false);
        const std::string er = textField(*target, "er");
        // The action follows id, because target is set in both cases by now; er is read from the
        // visit, as a new one has no number in the body.
        sendJson(res, 200, grid::envelope(Json::array({{{"er", er}, {"action", id.empty() ? "INSERT" : "UPDATE"}}}), {{"targetER", std::stoll(er)}}));
    });
}
