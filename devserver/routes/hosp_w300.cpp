// Hospitalization grid (W300): list, one hospitalization, update, over the
// clinic's hospitalizations (those the admission wizard stores included). The
// list and the detail answer the register's camelCase row keys; the update
// takes the stored keys.

#include "clinic.h"
#include "grid_table.h"

using namespace devserver;

namespace {

// The oldest of the sample hospitalizations answers an update as a backend
// that inserted instead of updating.
const char *const kW300DevInsertingHosp = "4001";

// The register's row: the keys the list reads, from the stored ones.
Json w300DevListRow(const Json &row)
{
    static const std::pair<const char *, const char *> keys[] = {
        {"hosp", "Hosp"}, {"hospNpsCode", "HospNpsCode"}, {"hospAdmissionDate", "HospAdmitionDate"},
        {"hospAdmissionTime", "HospAdmitionTime"}, {"hospDischargeDate", "HospDischargeDate"},
        {"hospScheduledDischargeDate", "HospScheduledDischargeDate"}, {"clinicName", "ClinicName"},
        {"insuranceName", "InsuranceName"}, {"hospPatient", "HospPatient"}, {"patientName", "PatientName"}, {"patientDob", "PatientDOB"},
        {"referralDoctorName", "ReferralDoctorName"}, {"familyDoctorName", "FamilyDoctorName"},
        {"admissionDoctorName", "AdmitionDoctorName"}, {"attendingDoctorName", "AttendingDoctorName"},
        {"curatorDoctorName", "CuratorDoctorName"}, {"patient", "HospPatient"},
        {"realAttendingDoctorName", "RealAttendingDoctorName"}, {"hospComments", "HospComments"},
        {"pricing", "Pricing"}, {"notePdfLink", "NotePDFLink"}, {"medNoteLink", "MedNoteLink"},
        {"hospModified", "HospModified"}};
    Json out = Json::object();
    for (const auto &[to, from] : keys)
        out[to] = row.contains(from) ? row.at(from) : Json();
    // The grid counts its ids as numbers.
    out["hosp"] = std::stoll(grid::text(row.at("Hosp")));
    return out;
}

// The editor's row: each reply key from its stored key, with the names of
// the codes, so that they follow an update.
Json w300DevDetailRow(const Json &row)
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
        {"notePdfLink", "NotePDFLink"}, {"medNoteLink", "MedNoteLink"}, {"exitirioXrayCategory", "ExitirioXrayCategory"},
        {"exitirioXrayLink", "ExitirioXrayLink"}, {"clinicName", "ClinicName"}, {"referralDoctorName", "ReferralDoctorName"},
        {"familyDoctorName", "FamilyDoctorName"}, {"admissionDoctorName", "AdmitionDoctorName"},
        {"attendingDoctorName", "AttendingDoctorName"}, {"realAttendingDoctorName", "RealAttendingDoctorName"},
        {"insuranceName", "InsuranceName"}, {"secondaryInsuranceName", "SecondaryInsuranceName"},
        {"insurerName", "InsurerName"}, {"typeOfReferralDescription", "TypeOfReferral"},
        {"customerSatisfactionDescription", "CustomerSatisfactionDescription"},
        {"overallRatingDescription", "HandlingSuccessRate"}};
    Json out = Json::object();
    for (const auto &[to, from] : keys)
        out[to] = row.contains(from) ? row.at(from) : Json();
    out["hosp"] = std::stoll(grid::text(row.at("Hosp")));
    // The editor reads and writes its dates as "dd/MM/yyyy".
    for (const char *key : {"hospAdmissionDate", "hospScheduledDischargeDate", "hospDischargeDate", "patientDob"})
        out[key] = uiDay(grid::text(out[key]));
    return out;
}

// One filter entry against a hospitalization row (stored keys and names):
// dates as bounds, "%" patterns as LIKE, an NPS code as the same number,
// everything else as an exact code or text.
bool w300DevMatches(const Json &row, const std::string &key, const std::string &wanted)
{
    static const std::pair<const char *, const char *> bounds[] = {
        {"DateFrom", "HospAdmitionDate"}, {"DateTo", "HospAdmitionDate"},
        {"DischargeDateFrom", "HospDischargeDate"}, {"DischargeDateTo", "HospDischargeDate"}};
    for (const auto &[name, column] : bounds) {
        if (key != name)
            continue;
        const std::string iso = isoDay(wanted);
        const std::string have = grid::text(row.value(column, Json()));
        if (iso.empty() || have.empty())
            return iso.empty();
        return key.find("From") != std::string::npos ? have >= iso : have <= iso;
    }
    const Json *have = grid::find(row, key);
    if (!have)
        return true; // a filter the rows do not carry
    if (wanted.find('%') != std::string::npos)
        return likeText(grid::text(*have), wanted);
    if (key == "HospNpsCode")
        return sameNps(grid::text(*have), wanted);
    return grid::text(*have) == wanted;
}

// The keys an update may send: the stay's, the editor's fields and the
// discharge's, with the stay it names and its user.
const std::set<std::string> kW300DevUpdateKeys = {
    "Hosp", "ActiveUser", "HospNpsCode", "ERInstanceCodeNPS", "ERPatientCodeNPS", "HospAdmitionDate", "HospAdmitionTime",
    "HospScheduledDischargeDate", "HospDischargeDate", "HospDischargeTime", "HospClinic", "HospPatient", "HospER",
    "HospReferralDoctor", "HospFamilyDoctor", "HospAdmitionDoctor", "HospRealRefferal", "HospTypeOfReferral", "HospInsurance",
    "HospSecondaryInsurance", "HospInsurer", "HospInsurancePercentage", "HospSecondaryInsurancePercentage",
    "HospCustomerSatisfaction", "HospOverallRating", "HospComments", "Deleted"};

// The update's reply when it stores nothing.
Json w300DevRefused(const std::string &message, int status = 400)
{
    return Json{{"Data", nullptr}, {"Errors", grid::errorList(message, status)}, {"Warnings", Json::array()}, {"Info", Json::array()}};
}

// What an update writes into a stay: each key sent, dates year first as the
// list filters them, the deletion flag as stored.
void w300DevApply(Json &row, const Json &body)
{
    for (const auto &[k, v] : body.items()) {
        if (k == "ActiveUser" || k == "Hosp")
            continue;
        const std::string text = grid::text(v);
        const std::string day = k.find("Date") != std::string::npos ? isoDay(text) : std::string();
        if (k == "Deleted")
            row[k] = text == "1" || text == "ΝΑΙ" ? "1" : "0";
        else if (k == "HospNpsCode")
            row[k] = trimmedText(text);
        else
            row[k] = day.empty() ? text : day;
    }
}

} // namespace

DEVSERVER_ROUTES(hosp_w300)
{
    Clinic &clinic = Clinic::of(ctx);

    refuseAs(grid::refused, {"/hosp/w300/list", "/hosp/w300/detail"});
    refuseAs(w300DevRefused, {"/hosp/w300/update"});

    server.Post("/hosp/w300/list", [&clinic](const httplib::Request &req, httplib::Response &res) {
        const auto body = jsonBody(req, res);
        if (!body)
            return;
        const PageAsked paging = pageAsked(*body, "Page", "PageSize", 25, 500);
        if (pagingRefused(req, res, paging))
            return;
        const Json filters = grid::filtersOf(*body, {"Page", "PageSize", "OrderBy", "OrderDir", "ActiveUser"});
        std::lock_guard lock(clinic.mutex);
        Json hits = Json::array();
        for (const Json &hosp : clinic.hosps) {
            Json row = clinic.hospRow(hosp);
            bool keep = true;
            for (const auto &[key, wanted] : filters.items())
                keep = keep && w300DevMatches(row, key, grid::text(wanted));
            if (keep)
                hits.push_back(std::move(row));
        }
        const auto page = grid::select(hits, Json::object(), grid::textOr(*body, "OrderBy", "HospAdmitionDate"),
                                       grid::descending(grid::textOr(*body, "OrderDir", "DESC")),
                                       paging);
        Json rows = Json::array();
        for (const Json &row : page.rows)
            rows.push_back(w300DevListRow(row));
        sendJson(res, 200, grid::envelope(rows, {{"rowsTotal", page.total}, {"rowsReturned", rows.size()},
                                                 {"page", page.page}, {"pageSize", page.pageSize},
                                                 {"executionMs", 3}, {"smartMode", 0}}));
    });

    server.Post("/hosp/w300/detail", [&clinic](const httplib::Request &req, httplib::Response &res) {
        const auto body = jsonBody(req, res);
        if (!body)
            return;
        std::lock_guard lock(clinic.mutex);
        const Json *hosp = clinic.hosp(grid::text(body->value("Hosp", Json())));
        if (!hosp) {
            sendJson(res, 200, grid::envelope(Json::array(), Json::object(), grid::errorList("Η νοσηλεία δεν βρέθηκε.")));
            return;
        }
        sendJson(res, 200, grid::envelope(Json::array({w300DevDetailRow(clinic.hospRow(*hosp))}),
                                          {{"rowsTotal", 1}, {"rowsReturned", 1}, {"page", 1}, {"pageSize", 1}}));
    });

    server.Post("/hosp/w300/update", [&clinic](const httplib::Request &req, httplib::Response &res) {
        const auto body = jsonBody(req, res);
        if (!body)
            return;
        // The editor sends every value as text.
        if (const std::string key = keyNotText(*body); !key.empty()) {
            sendRefused(req, res, wrongTypeMessage(key, "κείμενο"));
            return;
        }
        // A key no stay keeps would be stored as one of its own.
        for (const auto &[key, value] : body->items())
            if (!kW300DevUpdateKeys.count(key)) {
                sendRefused(req, res, "Άγνωστο πεδίο νοσηλείας \"" + shownText(key, 60) + "\".");
                return;
            }
        const std::string id = grid::text(body->value("Hosp", Json()));
        std::lock_guard lock(clinic.mutex);
        Json *row = clinic.hosp(id);
        if (!row) {
            sendJson(res, 200, w300DevRefused("Η νοσηλεία δεν βρέθηκε."));
            return;
        }
        // The rules and lock of the admission save: an update that names what
        // the clinic does not have, or would give a patient a second open
        // stay, stores nothing.
        Json updated = *row;
        w300DevApply(updated, *body);
        if (const auto refusal = stayWriteRefusal(clinic, row, updated)) {
            sendRefused(req, res, refusal->second);
            return;
        }
        if (clinic.openStayBeside(row, updated, clinic.pending.count(id) > 0)) {
            Json refused = w300DevRefused(Clinic::kAdmissionNotAllowed);
            refused["Errors"][0]["code"] = "E_ADMISSION_NOT_ALLOWED";
            refused["Errors"][0]["field"] = "HospPatient";
            sendJson(res, 200, refused);
            return;
        }
        *row = std::move(updated);
        (*row)["HospModified"] = nowText("%Y-%m-%d %H:%M:%S");
        const bool inserted = id == kW300DevInsertingHosp;
        const Json data = {{"Hosp", inserted ? Json("4999") : Json(id)}, {"HospNpsCode", (*row)["HospNpsCode"]},
                           {"IsInsert", inserted ? "1" : "0"}, {"IsUpdate", inserted ? "0" : "1"},
                           {"TempHospNpsCode", nullptr}, {"TempNps", nullptr}};
        sendJson(res, 200, Json{{"Data", data}, {"Errors", Json::array()}, {"Warnings", Json::array()}, {"Info", Json::array()}});
    });
}
