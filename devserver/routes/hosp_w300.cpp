// Hospitalization grid (W300): list, one hospitalization, update.
//
// The table is a few hundred hospitalizations made from the sample ones, one
// admission about every eight hours counted back from today, so that the
// register's default nine-day window always has rows. The list and the detail
// answer the register's camelCase row keys; the update takes the stored keys.

#include "grid_table.h"

#include <chrono>
#include <ctime>

using namespace devserver;

namespace {

constexpr int kW300DevRows = 300;

std::string w300DevDay(int daysAgo)
{
    const std::time_t t = std::time(nullptr) - std::time_t(daysAgo) * 86400;
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[16];
    std::strftime(buf, sizeof buf, "%Y-%m-%d", &tm);
    return buf;
}

// "dd/MM/yyyy" as "yyyy-MM-dd"; anything else as "".
std::string w300DevIsoOf(const std::string &ui)
{
    if (ui.size() != 10 || ui[2] != '/' || ui[5] != '/')
        return {};
    return ui.substr(6, 4) + "-" + ui.substr(3, 2) + "-" + ui.substr(0, 2);
}

// "yyyy-MM-dd…" as "dd/MM/yyyy", the editor's form; anything else unchanged.
Json w300DevUiDate(const Json &stored)
{
    const std::string iso = grid::text(stored);
    if (iso.size() < 10 || iso[4] != '-' || iso[7] != '-')
        return stored;
    return iso.substr(8, 2) + "/" + iso.substr(5, 2) + "/" + iso.substr(0, 4);
}

Json w300DevTable(const Json &samples)
{
    Json rows = Json::array();
    for (int i = 0; i < kW300DevRows; ++i) {
        Json row = samples.at(size_t(i) % samples.size());
        const int days = i / 3;
        row["Hosp"] = 4000 + kW300DevRows - i;
        row["HospNpsCode"] = "Ν64-" + std::to_string(5000 + kW300DevRows - i);
        row["HospAdmitionDate"] = w300DevDay(days);
        row["HospAdmitionTime"] = std::to_string(10 + i % 3 * 4) + ":15:00";
        row["HospScheduledDischargeDate"] = w300DevDay(days - 3);
        row["HospDischargeDate"] = days >= 4 ? Json(w300DevDay(days - 3)) : Json();
        row["Pricing"] = i % 4 == 0 ? Json() : Json(std::to_string(180 + i % 7 * 35) + ".00");
        row["HospModified"] = w300DevDay(days) + " 18:0" + std::to_string(i % 10);
        // Links on both document hosts, one plain https link.
        row["NotePdfLink"] = i % 3 == 0   ? "https://drive.google.com/file/d/dev-note-" + std::to_string(i) + "/view"
                             : i % 3 == 1 ? "https://docs.google.com/document/d/dev-note-" + std::to_string(i) + "/edit"
                                          : "https://www.orvanta.test/notes/" + std::to_string(i);
        row["MedNoteLink"] = "https://docs.google.com/document/d/dev-mednote-" + std::to_string(i) + "/edit";
        if (i % 2 == 0) {
            row["ExitirioXrayCategory"] = i % 4 == 0 ? "Εξιτήριο" : "Ακτινογραφία";
            row["ExitirioXrayLink"] = "https://drive.google.com/file/d/dev-exit-" + std::to_string(i) + "/view";
        }
        // Codes of the referral-type list ("Attendance").
        row["HospTypeOfReferral"] = std::to_string(1 + i % 3);
        row["Deleted"] = i % 25 == 24 ? Json("1") : Json();
        // The case search filters on the attending doctor and curator by staff pk.
        static const char *const names[] = {"Γεώργιος Παπαδόπουλος", "Μαρία Νικολάου", "Ελένη Κωνσταντίνου", "Πέτρος Αλεξίου"};
        row["HospAttendingDoctor"] = std::to_string(101 + i % 4);
        row["HospAttendingDoctorName"] = names[i % 4];
        row["HospCuratorDoctor"] = std::to_string(101 + (i + 1) % 4);
        row["HospCuratorDoctorName"] = names[(i + 1) % 4];
        rows.push_back(std::move(row));
    }
    return rows;
}

// The register's row: the keys the list reads, from the stored ones.
Json w300DevListRow(const Json &row)
{
    static const std::pair<const char *, const char *> keys[] = {
        {"hosp", "Hosp"}, {"hospNpsCode", "HospNpsCode"}, {"hospAdmissionDate", "HospAdmitionDate"},
        {"hospAdmissionTime", "HospAdmitionTime"}, {"hospDischargeDate", "HospDischargeDate"},
        {"hospScheduledDischargeDate", "HospScheduledDischargeDate"}, {"clinicName", "HospClinicName"},
        {"insuranceName", "HospInsuranceName"}, {"hospPatient", "HospPatient"}, {"patientName", "PatientName"}, {"patientDob", "PatientDOB"},
        {"referralDoctorName", "HospReferralDoctorName"}, {"familyDoctorName", "HospFamilyDoctorName"},
        {"admissionDoctorName", "HospAdmitionDoctorName"}, {"attendingDoctorName", "HospAttendingDoctorName"},
        {"curatorDoctorName", "HospCuratorDoctorName"}, {"patient", "HospPatient"},
        {"realAttendingDoctorName", "HospAdmitionDoctorName"}, {"hospComments", "HospComments"},
        {"pricing", "Pricing"}, {"notePdfLink", "NotePdfLink"}, {"medNoteLink", "MedNoteLink"},
        {"hospModified", "HospModified"}};
    Json out = Json::object();
    for (const auto &[to, from] : keys)
        out[to] = row.contains(from) ? row.at(from) : Json();
    return out;
}

// The editor's row: each reply key from its stored key, and the descriptions
// of the codes from the lookup lists, so that they follow an update.
Json w300DevDetailRow(const Json &row, const Json &lookups)
{
    static const std::pair<const char *, const char *> keys[] = {
        {"hosp", "Hosp"}, {"hospNpsCode", "HospNpsCode"}, {"erInstanceCodeNps", "ERInstanceCodeNPS"},
        {"erPatientCodeNps", "ERPatientCodeNPS"}, {"hospModified", "HospModified"},
        {"hospAdmissionDate", "HospAdmitionDate"}, {"hospAdmissionTime", "HospAdmitionTime"},
        {"hospScheduledDischargeDate", "HospScheduledDischargeDate"}, {"hospDischargeDate", "HospDischargeDate"},
        {"hospDischargeTime", "HospDischargeTime"}, {"hospClinic", "HospClinic"}, {"hospPatient", "HospPatient"},
        {"patientName", "PatientName"}, {"patientDob", "PatientDOB"}, {"patientCityName", "PatientCityName"},
        {"hospER", "HospER"}, {"hospReferralDoctor", "HospReferralDoctor"}, {"hospFamilyDoctor", "HospFamilyDoctor"},
        {"hospAdmitionDoctor", "HospAdmitionDoctor"}, {"hospInsurance", "HospInsurance"},
        {"hospSecondaryInsurance", "HospSecondaryInsurance"}, {"hospInsurer", "HospInsurer"},
        {"hospInsurancePercentage", "HospInsurancePercentage"},
        {"hospSecondaryInsurancePercentage", "HospSecondaryInsurancePercentage"},
        {"hospRealRefferal", "HospRealRefferal"}, {"hospTypeOfReferral", "HospTypeOfReferral"},
        {"hospCustomerSatisfaction", "HospCustomerSatisfaction"}, {"hospOverallRating", "HospOverallRating"},
        {"hospComments", "HospComments"}, {"deleted", "Deleted"}, {"pricing", "Pricing"},
        {"notePdfLink", "NotePdfLink"}, {"medNoteLink", "MedNoteLink"}, {"exitirioXrayCategory", "ExitirioXrayCategory"},
        {"exitirioXrayLink", "ExitirioXrayLink"}};
    Json out = Json::object();
    for (const auto &[to, from] : keys)
        out[to] = row.contains(from) ? row.at(from) : Json();
    // The editor reads and writes its dates as "dd/MM/yyyy".
    for (const char *key : {"hospAdmissionDate", "hospScheduledDischargeDate", "hospDischargeDate"})
        out[key] = w300DevUiDate(out[key]);
    auto nameOf = [&row](const Json &entries, const char *codeKey, const char *codeField, const char *nameField) {
        const std::string code = grid::text(row.value(codeKey, Json()));
        for (const Json &e : entries)
            if (!code.empty() && grid::text(e.value(codeField, Json())) == code)
                return e.value(nameField, Json());
        return Json();
    };
    Json doctors = lookups.at("doctors");
    for (const char *key : {"familyDoctors", "staffDoctors"})
        for (const Json &e : lookups.at(key))
            doctors.push_back(e);
    const Json &enums = lookups.at("enums");
    out["clinicName"] = nameOf(lookups.at("clinics"), "HospClinic", "pk", "name");
    out["referralDoctorName"] = nameOf(doctors, "HospReferralDoctor", "pk", "name");
    out["familyDoctorName"] = nameOf(doctors, "HospFamilyDoctor", "pk", "name");
    out["admissionDoctorName"] = nameOf(lookups.at("staffDoctors"), "HospAdmitionDoctor", "pk", "name");
    out["attendingDoctorName"] = out["admissionDoctorName"];
    out["realAttendingDoctorName"] = out["admissionDoctorName"];
    out["insuranceName"] = nameOf(lookups.at("insurances"), "HospInsurance", "pk", "name");
    out["secondaryInsuranceName"] = nameOf(lookups.at("insurances"), "HospSecondaryInsurance", "pk", "name");
    out["insurerName"] = nameOf(lookups.at("insurers"), "HospInsurer", "pk", "name");
    out["typeOfReferralDescription"] = nameOf(enums.at("Attendance"), "HospTypeOfReferral", "value", "description");
    out["customerSatisfactionDescription"] =
        nameOf(enums.at("HospCustomerSatisfaction"), "HospCustomerSatisfaction", "value", "description");
    out["overallRatingDescription"] = nameOf(enums.at("HandlingSuccessRate"), "HospOverallRating", "value", "description");
    return out;
}

// One filter entry against a stored row: dates as bounds, "%" patterns as
// contained text, everything else as an exact code or text.
bool w300DevMatches(const Json &row, const std::string &key, const std::string &wanted)
{
    static const std::pair<const char *, const char *> bounds[] = {
        {"DateFrom", "HospAdmitionDate"}, {"DateTo", "HospAdmitionDate"},
        {"DischargeDateFrom", "HospDischargeDate"}, {"DischargeDateTo", "HospDischargeDate"}};
    for (const auto &[name, column] : bounds) {
        if (key != name)
            continue;
        const std::string iso = w300DevIsoOf(wanted);
        const std::string have = grid::text(row.value(column, Json()));
        if (iso.empty() || have.empty())
            return !iso.empty() ? false : true;
        return key.find("From") != std::string::npos ? have >= iso : have <= iso;
    }
    const Json *have = grid::find(row, key);
    if (!have)
        return true; // a filter the sample rows do not carry
    std::string pattern = wanted;
    if (pattern.find('%') != std::string::npos) {
        pattern.erase(std::remove(pattern.begin(), pattern.end(), '%'), pattern.end());
        return grid::lower(grid::text(*have)).find(grid::lower(pattern)) != std::string::npos;
    }
    return grid::text(*have) == wanted;
}

} // namespace

DEVSERVER_ROUTES(hosp_w300)
{
    struct State {
        std::mutex mutex;
        Json hosps;
    };
    auto state = std::make_shared<State>();
    state->hosps = w300DevTable(ctx.loadData("hosp_w300.json").at("hosps"));
    auto lookups = std::make_shared<const Json>(ctx.loadData("lookups.json"));

    server.Post("/hosp/w300/list", [state](const httplib::Request &req, httplib::Response &res) {
        const auto body = jsonBody(req, res);
        if (!body)
            return;
        const Json filters = grid::filtersOf(*body, {"Page", "PageSize", "OrderBy", "OrderDir", "ActiveUser"});
        std::lock_guard lock(state->mutex);
        Json hits = Json::array();
        for (const Json &row : state->hosps) {
            bool keep = true;
            for (const auto &[key, wanted] : filters.items())
                keep = keep && w300DevMatches(row, key, grid::text(wanted));
            if (keep)
                hits.push_back(row);
        }
        const auto page = grid::select(hits, Json::object(), body->value("OrderBy", "HospAdmitionDate"),
                                       grid::lower(body->value("OrderDir", "DESC")) != "asc",
                                       grid::integer(grid::find(*body, "Page"), 1), grid::integer(grid::find(*body, "PageSize"), 25));
        Json rows = Json::array();
        for (const Json &row : page.rows)
            rows.push_back(w300DevListRow(row));
        sendJson(res, 200, grid::envelope(rows, {{"rowsTotal", page.total}, {"rowsReturned", rows.size()},
                                                 {"page", page.page}, {"pageSize", page.pageSize},
                                                 {"executionMs", 3}, {"smartMode", 0}}));
    });

    server.Post("/hosp/w300/detail", [state, lookups](const httplib::Request &req, httplib::Response &res) {
        const auto body = jsonBody(req, res);
        if (!body)
            return;
        std::lock_guard lock(state->mutex);
        const Json row = grid::rowById(state->hosps, "Hosp", grid::text(body->value("Hosp", Json())));
        if (row.is_null()) {
            sendJson(res, 200, grid::envelope(Json::array(), Json::object(), grid::errorList("Η νοσηλεία δεν βρέθηκε.")));
            return;
        }
        sendJson(res, 200, grid::envelope(Json::array({w300DevDetailRow(row, *lookups)}), {{"rowsTotal", 1}, {"rowsReturned", 1}, {"page", 1}, {"pageSize", 1}}));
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
            for (const auto &[k, v] : body->items()) {
                if (k == "ActiveUser" || k == "Hosp")
                    continue;
                // Dates are stored as the list filters them, year first.
                const std::string iso = w300DevIsoOf(grid::text(v));
                row[k] = k.find("Date") != std::string::npos && !iso.empty() ? Json(iso) : v;
            }
            // The last hospitalization answers as the backend does when it
            // inserted instead of updating.
            const bool inserted = id == "4001";
            const Json data = {{"Hosp", inserted ? Json("4999") : row["Hosp"]}, {"HospNpsCode", row["HospNpsCode"]},
                               {"IsInsert", inserted ? "1" : "0"}, {"IsUpdate", inserted ? "0" : "1"},
                               {"TempHospNpsCode", nullptr}, {"TempNps", nullptr}};
            sendJson(res, 200, Json{{"Data", data}, {"Errors", Json::array()}, {"Warnings", Json::array()}, {"Info", Json::array()}});
            return;
        }
        sendJson(res, 200, Json{{"Data", nullptr}, {"Errors", grid::errorList("Η νοσηλεία δεν βρέθηκε.")}, {"Warnings", Json::array()}, {"Info", Json::array()}});
    });
}
