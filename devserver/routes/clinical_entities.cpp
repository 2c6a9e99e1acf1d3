// The older entity endpoints: hospitalizations, ER visits, discharge notes,
// rooms, medical images and the open cases, over sample hospitalizations of
// the clinic. Writes change the sample state for the rest of the run.

#include "devserver.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <set>

using namespace devserver;

namespace {

// The ER endpoints' reply with its four lists, empty.
Json emptyErReply()
{
    Json reply;
    reply["Data"] = Json::array();
    reply["Errors"] = Json::array();
    reply["Warnings"] = Json::array();
    reply["Info"] = Json::array();
    return reply;
}

bool hasStaff(const Json &body, const char *key = "ActiveUser") { return !textField(body, key).empty(); }

std::string now()
{
    const std::time_t t = std::time(nullptr);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", std::localtime(&t));
    return buf;
}

// "15/03/2024" or "2024-03-15…" as "2024-03-15".
std::string isoDay(const std::string &date)
{
    if (date.size() >= 10 && date[2] == '/' && date[5] == '/')
        return date.substr(6, 4) + "-" + date.substr(3, 2) + "-" + date.substr(0, 2);
    return date.substr(0, 10);
}

struct ClinicalState {
    std::mutex mutex;
    Json hosps, ers, discharges, rooms, images, openCases;
    // Read only: the ICD-10 list and the enumerations of the notes and images.
    Json icd10, exitirioStatus, medImageType;
    // The drop-down lists the saves' keys point into ("allDoctors": every
    // doctor of the doctors' drop-down), and the referral types.
    Json lookups, attendance;
    int nextHosp = 4000, nextEr = 1400, nextImage = 8900;
    // The pending admissions' hospitalizations: still to be completed, so they
    // never count as an open hospitalization of their patient.
    std::set<std::string> pendingHosps;
};

Json hospMessage(const std::string &code, const std::string &field, const std::string &message)
{
    return Json{{"Code", code}, {"Field", field}, {"Message", message}};
}

Json hospReply(Json data, Json errors = Json::array())
{
    Json r;
    r["Data"] = std::move(data);
    r["Errors"] = std::move(errors);
    r["Warnings"] = Json::array();
    r["Info"] = Json::array();
    return r;
}

// The keys a hospitalization is saved with, the list each names an entry of,
// and the row key that holds that entry's name, so a stored admission reads
// back with its names as the sample hospitalizations do.
struct NamedKey {
    const char *key;
    const char *list;
    const char *nameKey;
};
const NamedKey kHospNamedKeys[] = {
    {"HospClinic", "clinics", "ClinicName"},
    {"HospReferralDoctor", "allDoctors", "ReferralDoctorName"},
    {"HospFamilyDoctor", "allDoctors", "FamilyDoctorName"},
    {"HospAdmitionDoctor", "staffDoctors", "AdmitionDoctorName"},
    {"HospInsurance", "insurances", "InsuranceName"},
    {"HospSecondaryInsurance", "insurances", "SecondaryInsuranceName"},
    {"HospInsurer", "insurers", "InsurerName"},
};
const NamedKey kInitialStateNamedKeys[] = {
    {"HospAttendingDoctor", "staffDoctors", "AttendingDoctorName"},
    {"HospCommunicationDoctor", "staffDoctors", "CommunicationDoctorName"},
    {"HospCuratorDoctor", "staffDoctors", "CuratorDoctorName"},
    {"HospSupervisorDoctor", "staffDoctors", "SupervisorDoctorName"},
    {"HospCoAttendingDoctor", "staffDoctors", "CoAttendingDoctorName"},
};

// Each sent key with the name of the entry it points at; a key sent as null
// or empty leaves the row as it was.
void storeNamedKeys(Json &row, const Json &body, const Json &lookups, const NamedKey *begin, const NamedKey *end)
{
    for (const NamedKey *k = begin; k != end; ++k) {
        const std::string code = textField(body, k->key);
        if (code.empty())
            continue;
        row[k->key] = code;
        std::string name;
        for (const Json &e : lookups.at(k->list))
            if (textOf(e.value("pk", Json())) == code)
                name = textField(e, "name");
        row[k->nameKey] = name;
    }
}

// Keys of the admission save and the row keys they fill.
const std::pair<const char *, const char *> kSaveToRow[] = {
    {"HospNpsCode", "HospNpsCode"}, {"HospAdmitionDate", "HospAdmitionDate"}, {"HospAdmitionTime", "HospAdmitionTime"},
    {"HospScheduledDischargeDate", "HospScheduledDischargeDate"}, {"HospPatient", "HospPatient"}, {"HospER", "HospER"},
    {"HospRealRefferal", "HospRealRefferal"},
    {"HospInsurancePercentage", "HospInsurancePercentage"}, {"HospSecondaryInsurancePercentage", "HospSecondaryInsurancePercentage"},
    {"HospCustomerSatisfaction", "HospCustomerSatisfaction"}, {"HospComments", "HospComments"}};

// The save sends each diagnosis by its code; the stored note names it as the
// ICD-10 list does, so a reload shows the descriptions again.
Json describedDiagnoses(const Json &sent, const Json &icd10)
{
    Json out = Json::array();
    for (const Json &item : sent) {
        const std::string code = textField(item, "Κωδικός");
        std::string description = textField(item, "Περιγραφή");
        for (const Json &entry : icd10)
            if (description.empty() && textField(entry, "Κωδικός") == code)
                description = textField(entry, "Περιγραφή");
        const auto flag = item.find("PrimaryFlag");
        const bool primary = flag != item.end() && flag->is_boolean() && flag->get<bool>();
        out.push_back({{"Κωδικός", code}, {"Περιγραφή", description}, {"PrimaryFlag", primary}});
    }
    return out;
}

// The save sends a status by its name ("Ενεργό"); a note is read with its code.
std::string statusCode(const Json &statuses, const std::string &sent)
{
    const std::string code = enumValue(statuses, sent);
    return code.empty() ? sent : code;
}

// An image is stored under a type's code or description; its row names both.
std::pair<std::string, std::string> imageType(const Json &types, const std::string &sent)
{
    if (const std::string description = enumDescription(types, sent); !description.empty())
        return {sent, description};
    if (const std::string code = enumValue(types, sent); !code.empty())
        return {code, sent};
    return {sent, sent};
}

// "yyyy-MM-dd" of the day daysAgo days before today.
std::string admissionDay(int daysAgo)
{
    const std::time_t t = std::time(nullptr) - std::time_t(daysAgo) * 86400;
    char buf[16];
    std::strftime(buf, sizeof buf, "%Y-%m-%d", std::localtime(&t));
    return buf;
}

// The admission wizard's pending visits: ER rows of the last days and their
// hospitalizations, dated from today so that a date search finds them.
void addPendingAdmissions(ClinicalState &state, const Json &visits)
{
    for (const Json &v : visits) {
        Json er = {{"er", v.at("er")}, {"clinic", "1"}, {"clinicName", "Ορβάντα"},
                   {"erDate", admissionDay(v.at("daysAgo").get<int>()) + "T" + v.at("time").get<std::string>()},
                   {"erPatientName", v.at("erPatientName")}, {"patient", v.at("hosp").at("HospPatient")},
                   {"patientName", v.at("erPatientName")}, {"hosp", v.at("hosp").at("Hosp")},
                   {"hospNpsCode", v.at("hospNpsCode")}, {"erInstanceCodeNps", v.at("erInstanceCodeNps")},
                   {"erAmka", v.at("erAmka")}, {"erPerformingNps", v.at("erPerformingNps")}, {"deleted", "ΟΧΙ"}};
        state.ers.push_back(std::move(er));
        state.pendingHosps.insert(textField(v.at("hosp"), "Hosp"));
        state.hosps.push_back(v.at("hosp"));
    }
}

} // namespace

DEVSERVER_ROUTES(clinical_entities)
{
    auto state = std::make_shared<ClinicalState>();
    {
        const Json data = ctx.loadData("clinical_entities.json");
        state->hosps = data.at("hosps");
        state->ers = data.at("ers");
        state->discharges = data.at("discharges");
        state->rooms = data.at("rooms");
        state->images = data.at("medImages");
        state->openCases = data.at("openCases");
        state->icd10 = ctx.loadData("icd10.json");
        const Json lookups = ctx.loadData("lookups.json");
        const Json &enums = lookups.at("enums");
        state->lookups = lookups;
        Json allDoctors = lookups.at("doctors");
        for (const char *key : {"familyDoctors", "staffDoctors"})
            for (const Json &e : lookups.at(key))
                allDoctors.push_back(e);
        state->lookups["allDoctors"] = allDoctors;
        state->attendance = enums.at("Attendance");
        state->exitirioStatus = enums.at("ExitirioStatus");
        state->medImageType = enums.at("MedImageType");
        const Json admissions = ctx.loadData("admissions.json");
        addPendingAdmissions(*state, admissions.at("visits"));
        for (const Json &image : admissions.at("medImages"))
            state->images.push_back(image);
    }

    // ---- hospitalizations ------------------------------------------------------

    server.Post("/hosp/detail", [state](const httplib::Request &req, httplib::Response &res) {
        const auto body = jsonBody(req, res);
        if (!body)
            return;
        if (!hasStaff(*body)) {
            sendJson(res, 200, hospReply(Json::array(), Json::array({hospMessage("E_AUTH", "ActiveUser", "Λείπει ο χρήστης.")})));
            return;
        }
        const std::string nps = textField(*body, "HospNpsCode");
        const std::string hosp = textField(*body, "Hosp");
        std::lock_guard lock(state->mutex);
        Json rows = Json::array();
        for (const Json &row : state->hosps)
            if ((nps.empty() || textField(row, "HospNpsCode") == nps) && (hosp.empty() || textField(row, "Hosp") == hosp))
                rows.push_back(row);
        Json reply = hospReply(rows);
        const std::string n = std::to_string(rows.size());
        reply["Metrics"] = {{"RowsTotal", n}, {"RowsReturned", n}, {"Page", "1"}, {"PageSize", n}, {"ExecutionMs", "6"}};
        sendJson(res, 200, reply);
    });

    server.Post("/hosp", [state](const httplib::Request &req, httplib::Response &res) {
        const auto body = jsonBody(req, res);
        if (!body)
            return;
        Json errors = Json::array();
        if (!hasStaff(*body))
            errors.push_back(hospMessage("E_AUTH", "ActiveUser", "Λείπει ο χρήστης."));
        std::lock_guard lock(state->mutex);
        const std::string id = textField(*body, "Hosp");
        Json *row = nullptr;
        for (Json &r : state->hosps)
            if (textField(r, "Hosp") == id)
                row = &r;
        if (!id.empty() && !row)
            errors.push_back(hospMessage("E_NOT_FOUND", "Hosp", "Δεν βρέθηκε η νοσηλεία " + id + "."));
        if (id.empty()) {
            if (textField(*body, "HospClinic").empty())
                errors.push_back(hospMessage("E_REQUIRED", "HospClinic", "Η κλινική είναι υποχρεωτική."));
            if (textField(*body, "HospPatient").empty())
                errors.push_back(hospMessage("E_REQUIRED", "HospPatient", "Ο ασθενής είναι υποχρεωτικός."));
        }
        if (!errors.empty()) {
            Json reply = hospReply(Json::object(), errors);
            reply["Metrics"] = {{"ExecutionMs", "2"}};
            sendJson(res, 200, reply);
            return;
        }
        const bool insert = id.empty();
        if (insert) {
            Json fresh = Json::object();
            fresh["Hosp"] = std::to_string(state->nextHosp++);
            fresh["Deleted"] = "ΟΧΙ";
            state->hosps.push_back(fresh);
            row = &state->hosps.back();
        }
        for (const auto &[from, to] : kSaveToRow)
            if (!textField(*body, from).empty())
                (*row)[to] = textField(*body, from);
        storeNamedKeys(*row, *body, state->lookups, std::begin(kHospNamedKeys), std::end(kHospNamedKeys));
        // A row names its referral type by the description, as the wizard shows it.
        if (const std::string type = textField(*body, "HospTypeOfReferral"); !type.empty()) {
            const std::string description = enumDescription(state->attendance, type);
            (*row)["TypeOfReferral"] = description.empty() ? type : description;
        }
        const bool tempNps = textField(*row, "HospNpsCode").empty();
        if (tempNps)
            (*row)["HospNpsCode"] = "ΠΡΟΣΩΡ-" + textField(*row, "Hosp");
        (*row)["HospModified"] = now();
        if (insert)
            state->openCases.push_back({{"hosp", textField(*row, "Hosp")}, {"npsCode", textField(*row, "HospNpsCode")}, {"patientName", textField(*row, "PatientName")}});
        Json data = {{"Hosp", textField(*row, "Hosp")}, {"HospNpsCode", textField(*row, "HospNpsCode")}, {"IsInsert", insert ? "1" : "0"},
                     {"IsUpdate", insert ? "0" : "1"}, {"TempHospNpsCode", tempNps ? textField(*row, "HospNpsCode") : ""}, {"TempNps", tempNps ? "1" : "0"}};
        Json reply = hospReply(data);
        reply["Metrics"] = {{"ExecutionMs", "9"}};
        sendJson(res, 200, reply);
    });

    // The backend's path is spelt this way.
    server.Post("/hosp/intialState", [state](const httplib::Request &req, httplib::Response &res) {
        const auto body = jsonBody(req, res);
        if (!body)
            return;
        const std::string id = textField(*body, "Hosp");
        std::lock_guard lock(state->mutex);
        const auto row = std::find_if(state->hosps.begin(), state->hosps.end(), [&](const Json &r) { return textField(r, "Hosp") == id; });
        Json errors = Json::array();
        if (!hasStaff(*body))
            errors.push_back(hospMessage("E_AUTH", "ActiveUser", "Λείπει ο χρήστης."));
        if (row == state->hosps.end())
            errors.push_back(hospMessage("E_NOT_FOUND", "Hosp", "Δεν βρέθηκε η νοσηλεία " + id + "."));
        if (errors.empty() && !textField(*body, "MedNoteLink").empty())
            (*row)["MedNoteLink"] = textField(*body, "MedNoteLink");
        if (errors.empty())
            storeNamedKeys(*row, *body, state->lookups, std::begin(kInitialStateNamedKeys), std::end(kInitialStateNamedKeys));
        Json reply = hospReply(errors.empty() ? Json{{"Hosp", id}, {"IsInsert", "0"}, {"IsUpdate", "1"}} : Json::object(), errors);
        if (errors.empty()) {
            const bool withNote = !textField(*body, "MedNoteLink").empty();
            reply["Info"].push_back({{"StepName", "Αρχική κατάσταση"}, {"StepMessage", "Ορίστηκαν οι ιατροί της νοσηλείας " + id + "."}});
            reply["Info"].push_back({{"StepName", "Ενημερωτικό έγγραφο"},
                                     {"StepMessage", withNote ? "Συνδέθηκε με τη νοσηλεία." : "Δεν δόθηκε σύνδεσμος εγγράφου."}});
        }
        reply["Metrics"] = {{"ExecutionMs", "4"}};
        sendJson(res, 200, reply);
    });

    // A patient with an open hospitalization cannot be admitted again.
    server.Get("/hosp/admissionAllowed", [state](const httplib::Request &req, httplib::Response &res) {
        const std::string patient = req.get_param_value("patient");
        std::lock_guard lock(state->mutex);
        bool open = false;
        for (const Json &r : state->hosps)
            open = open || (textField(r, "HospPatient") == patient && textField(r, "HospDischargeDate").empty() &&
                            !state->pendingHosps.count(textField(r, "Hosp")));
        res.status = 200;
        res.set_content(open ? "false" : "true", "text/plain; charset=utf-8");
    });

    // ---- ER visits ----------------------------------------------------------------

    server.Post("/er/detail", [state](const httplib::Request &req, httplib::Response &res) {
        const auto body = jsonBody(req, res);
        if (!body)
            return;
        Json reply = emptyErReply();
        if (!hasStaff(*body)) {
            reply["Errors"].push_back({{"code", "NO_ACTIVE_USER"}});
        } else {
            const std::string er = textField(*body, "ER"), amka = textField(*body, "ERAMKA");
            const std::string from = isoDay(textField(*body, "DateFrom")), to = isoDay(textField(*body, "DateTo"));
            std::lock_guard lock(state->mutex);
            for (const Json &row : state->ers) {
                const std::string day = isoDay(textField(row, "erDate"));
                if ((er.empty() || textField(row, "er") == er) && (amka.empty() || textField(row, "erAmka") == amka) &&
                    (from.empty() || day >= from) && (to.empty() || day <= to))
                    reply["Data"].push_back(row);
            }
        }
        if (reply["Data"].empty())
            reply["Info"].push_back({{"code", "NO_RESULTS"}});
        reply["Metrics"] = {{"rowsReturned", std::to_string(reply["Data"].size())}, {"page", "1"}, {"executionMs", "5"}, {"smartMode", "0"}};
        sendJson(res, 200, reply);
    });

    server.Post("/er", [state](const httplib::Request &req, httplib::Response &res) {
        const auto body = jsonBody(req, res);
        if (!body)
            return;
        Json reply = emptyErReply();
        reply["Metrics"] = {{"executionMs", "7"}};
        if (!hasStaff(*body)) {
            reply["Errors"].push_back({{"code", "NO_ACTIVE_USER"}});
            sendJson(res, 200, reply);
            return;
        }
        std::lock_guard lock(state->mutex);
        std::string id = textField(*body, "ER");
        Json *row = nullptr;
        for (Json &r : state->ers)
            if (!id.empty() && textField(r, "er") == id)
                row = &r;
        const bool insert = !row;
        if (insert) {
            id = std::to_string(state->nextEr++);
            state->ers.push_back({{"er", id}, {"deleted", "ΟΧΙ"}});
            row = &state->ers.back();
        }
        const std::pair<const char *, const char *> fields[] = {
            {"ERDate", "erDate"}, {"ERClinic", "clinic"}, {"ERDoctor", "doctor"}, {"ERFamilyDoctor", "familyDoctor"}, {"ERHosp", "hosp"},
            {"ERInsurance", "insurance"}, {"ERExaminationTime", "erExaminationTime"}, {"EROutcome", "erOutcome"},
            {"ERInstanceCodeNPS", "erInstanceCodeNps"}, {"ERPerformingNPS", "erPerformingNps"}, {"ERRefferalNPS", "erRefferalNps"},
            {"ERDAttendingNPS", "erDAttendingNps"}, {"ERCuractorNPS", "erCuractorNps"}, {"ERPrintNPS", "erPrintNps"},
            {"EROrderNPS", "erOrderNps"}, {"ERRequestNPS", "erRequestNps"}, {"ERPatientNameNPS", "erPatientNameNps"},
            {"ERTypeOfService", "erTypeOfService"}, {"ERReport", "erReport"}, {"ERLink", "erLink"}, {"EROCRText", "erOcrText"},
            {"ERComments", "erComments"}, {"ERMobilePhone", "erMobilePhone"}, {"ERIdentityNumber", "erIdentityNumber"},
            {"ERPassportNumber", "erPassportNumber"}, {"ERScannedOCR", "erScannedOcr"}, {"ERRemakePhoto", "erRemakePhoto"},
            {"ERAMKA", "erAmka"}, {"ERPatientDOB", "erPatientDob"}, {"Deleted", "deleted"}, {"ERPatientName", "erPatientName"}};
        for (const auto &[from, to] : fields)
            if (!textField(*body, from).empty())
                (*row)[to] = textField(*body, from);
        // Stored as the backend writes its dates, "yyyy-MM-ddTHH:mm:ss".
        if (std::string date = textField(*row, "erDate"); date.size() == 19 && date[4] == '/') {
            date[4] = date[7] = '-';
            date[10] = 'T';
            (*row)["erDate"] = date;
        }
        // The visit's row carries its hospitalization's code and patient, as a
        // query of the real backend joins them.
        for (const Json &h : state->hosps)
            if (!textField(*row, "hosp").empty() && textField(h, "Hosp") == textField(*row, "hosp")) {
                (*row)["hospNpsCode"] = textField(h, "HospNpsCode");
                (*row)["patient"] = textField(h, "HospPatient");
            }
        (*row)["erModified"] = now();
        reply["Data"].push_back({{"action", insert ? "INSERT" : "UPDATE"}, {"er", id}, {"rowsAffected", "1"}});
        sendJson(res, 200, reply);
    });

    // ---- discharge notes ---------------------------------------------------------

    server.Get(R"(/discharge/([^/]+))", [state](const httplib::Request &req, httplib::Response &res) {
        const std::string nps = req.matches[1];
        std::lock_guard lock(state->mutex);
        if (!state->discharges.contains(nps)) {
            sendJson(res, 404, errorEnvelope("Δεν βρέθηκε εξιτήριο για " + nps));
            return;
        }
        sendJson(res, 200, state->discharges.at(nps));
    });

    server.Post("/discharge", [state](const httplib::Request &req, httplib::Response &res) {
        const auto body = jsonBody(req, res);
        if (!body)
            return;
        const std::string nps = textField(*body, "Κωδικός ΝΠΣ");
        std::lock_guard lock(state->mutex);
        if (nps.empty() || !state->discharges.contains(nps)) {
            sendJson(res, 404, errorEnvelope("Δεν βρέθηκε η νοσηλεία " + nps));
            return;
        }
        Json &note = state->discharges[nps];
        for (const char *key : {"Πατρώνυμο", "Φύλο", "Ημ/νια γέννησης", "Διεύθυνση", "Τηλέφωνο", "ΑΜΚΑ", "Έκβαση", "Ιστορικό νοσηλείας",
                                "Οδηγίες εξόδου", "FollowUps", "ExitirioDateTime"})
            if (body->contains(key) && !(*body)[key].is_null())
                note[key] = (*body)[key];
        if (const auto diagnoses = body->find("Διαγνώσεις εξόδου (ICD-10)"); diagnoses != body->end() && diagnoses->is_array())
            note["Διαγνώσεις εξόδου (ICD-10)"] = describedDiagnoses(*diagnoses, state->icd10);
        if (!textField(*body, "Κατάσταση").empty())
            note["ExitirioStatus"] = statusCode(state->exitirioStatus, textField(*body, "Κατάσταση"));
        if (!textField(*body, "Θεράπων στο ΝΠΣ PK").empty())
            note["Θεράπων στο ΝΠΣ PK"] = textField(*body, "Θεράπων στο ΝΠΣ PK");
        note["ExitirioModified"] = now();
        note["ExitirioOperator"] = textField(*body, "ActiveUser");
        // A note with an exit time closes the case.
        if (!textField(*body, "ExitirioDateTime").empty()) {
            auto &cases = state->openCases;
            cases.erase(std::remove_if(cases.begin(), cases.end(), [&](const Json &c) { return textField(c, "npsCode") == nps; }), cases.end());
        }
        sendJson(res, 200, Json{{"ok", true}});
    });

    server.Get("/patients/no_discharge", [state](const httplib::Request &, httplib::Response &res) {
        std::lock_guard lock(state->mutex);
        sendJson(res, 200, state->openCases);
    });

    // ---- rooms ------------------------------------------------------------------

    server.Post("/room/detail", [state](const httplib::Request &req, httplib::Response &res) {
        const auto body = jsonBody(req, res);
        if (!body)
            return;
        const Json filter = body->value("Filter", Json::object());
        const std::string hosp = textField(filter, "Hosp"), nps = textField(filter, "HospNpsCode");
        Json rows = Json::array();
        {
            std::lock_guard lock(state->mutex);
            for (const Json &row : state->rooms)
                if ((hosp.empty() || textField(row, "Hosp") == hosp) && (nps.empty() || textField(row, "HospNpsCode") == nps))
                    rows.push_back(row);
        }
        int rowNum = 1;
        for (Json &row : rows)
            row["RowNum"] = std::to_string(rowNum++);
        const std::string n = std::to_string(rows.size());
        Json reply;
        reply["Eligible"] = "1";
        reply["ResultCode"] = hasStaff(*body) ? "0" : "9";
        reply["Message"] = hasStaff(*body) ? "" : "Λείπει ο χρήστης.";
        reply["Warnings"] = "";
        reply["Errors"] = "";
        reply["CorrelationId"] = "dev-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
        reply["Metrics"] = {{"TotalRows", n}, {"PageRows", n}, {"PageKey", "1"}, {"NextPageKey", nullptr}, {"PageCount", "1"}};
        reply["Derived"] = {{"Entity", "Room"}, {"Action", "DETAIL"}, {"MatchMode", "EXACT"}, {"ActiveUser", textField(*body, "ActiveUser")}};
        reply["Data"] = hasStaff(*body) ? rows : Json::array();
        sendJson(res, 200, reply);
    });

    // ---- medical images -----------------------------------------------------------

    auto imageReply = [](Json rows, const std::string &error = {}) {
        return Json{{"Ok", error.empty() ? "1" : "0"}, {"Entity", "MedImage"}, {"Data", std::move(rows)}, {"Warnings", ""}, {"Error", error}};
    };

    server.Post("/medImage", [state, imageReply](const httplib::Request &req, httplib::Response &res) {
        if (!req.is_multipart_form_data() || !req.has_file("request") || !req.has_file("file")) {
            sendJson(res, 400, imageReply(Json::array(), "A multipart form with \"request\" and \"file\" is expected."));
            return;
        }
        Json request;
        try {
            request = Json::parse(req.get_file_value("request").content);
        } catch (const Json::exception &) {
            sendJson(res, 400, imageReply(Json::array(), "\"request\" is not JSON."));
            return;
        }
        if (!hasStaff(request)) {
            sendJson(res, 200, imageReply(Json::array(), "Λείπει ο χρήστης."));
            return;
        }
        const auto file = req.get_file_value("file");
        std::lock_guard lock(state->mutex);
        const std::string id = std::to_string(state->nextImage++);
        const std::string nps = textField(request, "MedImageNPSOnCreation");
        std::string hosp, patient, clinic;
        for (const Json &h : state->hosps)
            if (textField(h, "HospNpsCode") == nps) {
                hosp = textField(h, "Hosp");
                patient = textField(h, "PatientName");
                clinic = textField(h, "ClinicName");
            }
        const auto [type, typeDescription] = imageType(state->medImageType, textField(request, "MedImageType"));
        Json row = {{"MedImage", id}, {"MedImageNPSOnCreation", nps}, {"MedImageUserDefinedCategory", textField(request, "MedImageUserDefinedCategory")},
                    {"MedImageWriterName", textField(request, "ActiveUser")}, {"MedImageSendTimeStamp", now()},
                    {"MedImageSenderName", textField(request, "MedImageSender")},
                    {"MedImageLink", "https://drive.google.com/file/d/1OrvantaUpload" + id + "/view"},
                    {"MedImageSenderEmail", userEmail(req)}, {"MedImageEmailBody", ""}, {"MedImagePDFFileName", file.filename},
                    {"MedImageEmailSubject", ""}, {"MedImagePoints", ""}, {"MedImageER", ""}, {"MedImageComments", textField(request, "MedImageComments")},
                    {"MedImageType", type}, {"MedImageTypeDescription", typeDescription},
                    {"MedImageFileCategoryDescription", ""}, {"Hosp", hosp}, {"MedImagePatientName", patient}, {"MedImageHospNpsCode", nps},
                    {"MedImageClinicName", clinic}, {"MedPDFLinkString", ""}, {"MedImageMedPDFLink", ""}, {"MedPDFLinkModified", ""},
                    {"Deleted", "ΟΧΙ"}, {"Size", std::to_string(file.content.size())}};
        state->images.push_back(row);
        rememberUpload(textField(row, "MedImageLink"), file.content);
        sendJson(res, 200, imageReply(Json::array({row})));
    });

    server.Post("/medImage/detail", [state, imageReply](const httplib::Request &req, httplib::Response &res) {
        const auto body = jsonBody(req, res);
        if (!body)
            return;
        if (!hasStaff(*body)) {
            sendJson(res, 200, imageReply(Json::array(), "Λείπει ο χρήστης."));
            return;
        }
        const Json filter = body->value("Filter", Json::object());
        const bool withDeleted = textField(body->value("Options", Json::object()), "IncludeDeleted") == "true";
        const std::string nps = textField(filter, "MedImageNPSOnCreation"), hosp = textField(filter, "Hosp"), type = textField(filter, "MedImageType");
        Json rows = Json::array();
        std::lock_guard lock(state->mutex);
        for (const Json &row : state->images) {
            const bool typeMatches = type.empty() || textField(row, "MedImageType") == type || textField(row, "MedImageTypeDescription") == type;
            if ((nps.empty() || textField(row, "MedImageNPSOnCreation") == nps) && (hosp.empty() || textField(row, "Hosp") == hosp) && typeMatches &&
                (withDeleted || textField(row, "Deleted") != "ΝΑΙ"))
                rows.push_back(row);
        }
        sendJson(res, 200, imageReply(rows));
    });

    server.Post("/medImage/delete", [state, imageReply](const httplib::Request &req, httplib::Response &res) {
        const auto body = jsonBody(req, res);
        if (!body)
            return;
        const std::string id = textField(*body, "MedImage");
        std::lock_guard lock(state->mutex);
        for (Json &row : state->images)
            if (textField(row, "MedImage") == id) {
                row["Deleted"] = "ΝΑΙ";
                sendJson(res, 200, imageReply(Json::array({row})));
                return;
            }
        sendJson(res, 200, imageReply(Json::array(), "Δεν βρέθηκε η εικόνα " + id + "."));
    });
}
