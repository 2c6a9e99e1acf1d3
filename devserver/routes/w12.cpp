// ER visits grid (W12): list, one visit, store, and the screen's bootstrap,
// over the clinic's visits: a visit stored here is the one the admission
// wizard finds and admits.

#include "clinic.h"
#include "grid_table.h"

#include <QDate>
#include <QString>

using namespace devserver;

namespace {

std::string w12DevText(const Json &v) { return grid::text(v); }

// The list's filter keys against a row: dates as "dd/MM/yyyy" bounds, codes
// equal to the row's code, texts as LIKE patterns or contained text.
bool w12DevMatches(const Json &row, const Json &body)
{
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
        if (!limit.empty() && (bound[4] == 'F' ? day < limit : day > limit))
            return false;
    }
    for (const auto &[filterKey, rowKey] : {std::pair{"ERPatientName", "erPatientName"}, std::pair{"ERAMKA", "erAmka"}}) {
        const Json *v = grid::find(body, filterKey);
        const std::string wanted = v ? w12DevText(*v) : std::string();
        if (wanted.empty())
            continue;
        const std::string have = w12DevText(row.value(rowKey, Json()));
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
    Json family = clinic.lookups.at("doctors");
    for (const Json &e : clinic.lookups.at("familyDoctors"))
        family.push_back(e);
    boot["familyDoctors"] = family;
    boot["insurances"] = clinic.lookups.at("insurances");
    Json hosps = Json::array();
    for (const Json &h : clinic.hosps)
        if (!clinic.isDeleted(h)) {
            const Json row = clinic.hospRow(h);
            hosps.push_back({{"pk", std::stoll(textField(h, "Hosp"))}, {"name", textField(row, "HospNpsCode") + " " + textField(row, "PatientName")}});
        }
    boot["hosps"] = hosps;
    return boot;
}

// The store body's keys and the row keys they fill.
const std::pair<const char *, const char *> kW12DevStoreKeys[] = {
    {"ERClinic", "clinic"}, {"ERDoctor", "doctor"}, {"ERFamilyDoctor", "familyDoctor"}, {"ERHosp", "hosp"},
    {"ERInsurance", "insurance"}, {"ERDate", "erDate"}, {"ERExaminationTime", "erExaminationTime"},
    {"EROutcome", "erOutcome"}, {"ERInstanceCodeNPS", "erInstanceCodeNps"}, {"ERPerformingNPS", "erPerformingNps"},
    {"ERRefferalNPS", "erRefferalNps"}, {"ERDAttendingNPS", "erDAttendingNps"}, {"ERCuractorNPS", "erCuractorNps"},
    {"ERPrintNPS", "erPrintNps"}, {"EROrderNPS", "erOrderNps"}, {"ERRequestNPS", "erRequestNps"},
    {"ERPatientNameNPS", "erPatientNameNps"}, {"ERAdressNPS", "erAdressNps"}, {"ERTypeOfService", "erTypeOfService"},
    {"ERReport", "erReport"}, {"ERLink", "erLink"}, {"ERMedicalInfoLink", "erMedicalInfoLink"},
    {"EROCRText", "erOcrText"}, {"ERComments", "erComments"}, {"ERMobilePhone", "erMobilePhone"},
    {"ERIdentityNumber", "erIdentityNumber"}, {"ERPassportNumber", "erPassportNumber"},
    {"ERScannedOCR", "erScannedOcr"}, {"ERRemakePhoto", "erRemakePhoto"}, {"ERAMKA", "erAmka"},
    {"ERPatientDOB", "erPatientDob"}, {"Deleted", "deleted"}, {"ERPatientName", "erPatientName"}};

} // namespace

DEVSERVER_ROUTES(w12)
{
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
        // A stay or a date that is none stores nothing.
        if (const auto refusal = visitWriteRefusal(clinic, *body)) {
            sendRefused(req, res, refusal->second);
            return;
        }
        const std::string id = w12DevText(body->value("ER", Json()));
        Json *target = id.empty() ? &clinic.addVisit() : clinic.visit(id);
        if (!target) {
            sendJson(res, 200, grid::envelope(Json::array(), Json::object(), grid::errorList("Η επίσκεψη δεν βρέθηκε.")));
            return;
        }
        for (const auto &[bodyKey, rowKey] : kW12DevStoreKeys)
            if (const Json *v = grid::find(*body, bodyKey))
                (*target)[rowKey] = w12DevText(*v);
        // Stored as the backend writes its dates: a day alone is its midnight.
        (*target)["erDate"] = isoDateTime(textField(*target, "erDate"));
        if (const std::string dob = isoDay(textField(*target, "erPatientDob")); !dob.empty())
            (*target)["erPatientDob"] = dob;
        (*target)["erModified"] = nowText("%Y-%m-%d %H:%M:%S");
        const std::string er = textField(*target, "er");
        sendJson(res, 200, grid::envelope(Json::array({{{"er", er}, {"action", id.empty() ? "INSERT" : "UPDATE"}}}), {{"targetER", std::stoll(er)}}));
    });
}
