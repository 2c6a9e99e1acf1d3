// The clinical form pages' endpoints: the leave request, the attendance
// register, the medical act, the specialist referral and the room assignment.
// The three submissions that carry an access token refuse one the identity
// provider did not issue, and take a request without the header. The patients
// the forms offer are the clinic's open cases and their staff lists the
// clinic's staff by name; what they file (a leave request, a medical act, a
// referral, a bed) is the clinic's record, so the screens that list it find it.

#include "clinic.h"

#include <ctime>
#include <regex>

using namespace devserver;

namespace {

const char *const kClinicalDuplicate = "-260002";

void clinicalDuplicate(httplib::Response &res)
{
    sendJson(res, 400, Json{{"error", {{"errorMessage", kClinicalDuplicate}}}});
}

// A present "Authorization" must be a token the identity provider issued.
bool clinicalTokenAccepted(const httplib::Request &req, httplib::Response &res)
{
    if (!req.has_header("Authorization") || bearerAccount(req))
        return true;
    sendJson(res, 401, errorEnvelope("Μη έγκυρο διακριτικό πρόσβασης."));
    return false;
}

// The body when every key is there as text; otherwise answers 400, saying
// which key is missing or not text.
std::optional<Json> clinicalBody(const httplib::Request &req, httplib::Response &res, const std::vector<const char *> &keys)
{
    auto body = jsonBody(req, res);
    if (!body)
        return std::nullopt;
    for (const char *key : keys) {
        const auto it = body->find(key);
        if (it == body->end() || it->is_null()) {
            sendJson(res, 400, errorEnvelope(std::string("Λείπει το πεδίο \"") + key + "\"."));
            return std::nullopt;
        }
        if (!it->is_string()) {
            sendJson(res, 400, errorEnvelope(wrongTypeMessage(key, "κείμενο")));
            return std::nullopt;
        }
    }
    return body;
}

// Whether a submission names what the clinic cannot (a case, a member of
// staff, a value of its lists, a day or a time that is none): then it is
// refused with 400 in the forms' error envelope and stores nothing.
bool clinicalUnnamed(httplib::Response &res, const Json &body, const std::vector<Named> &values)
{
    const WriteRefusal refusal = unnamedValue(body, nullptr, values);
    if (refusal)
        sendJson(res, 400, errorEnvelope(refusal->second));
    return refusal.has_value();
}

// Whether a bed is still held: its case has not left (a discharged or
// deleted case's reservation has ended, and the room list shows it so).
bool clinicalHeld(const Clinic &clinic, const Json &room)
{
    const Json *holder = clinic.hosp(textField(room, "Hosp"));
    return holder && !clinic.isDeleted(*holder) && textField(*holder, "HospDischargeDate").empty();
}

bool clinicalMatches(const Json &body, const char *key, const char *pattern)
{
    return std::regex_match(body.at(key).get<std::string>(), std::regex(pattern));
}

std::tm clinicalNow()
{
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    return local;
}

void clinicalLeave(httplib::Server &server, const Json &sample, Clinic &clinic)
{
    auto reference = std::make_shared<Json>(Json{{"staff", sample.at("staff")}, {"enums", Json::object()}});
    for (const char *name : {"DutyOffTypeOfAbsence", "DutyOffReason", "DutyOffApplicationSeverity"})
        (*reference)["enums"][name] = clinic.lookups.at("enums").at(name);
    server.Get("/screen/dutyoff/data", [reference](const httplib::Request &, httplib::Response &res) {
        sendJson(res, 200, envelope(*reference));
    });
    server.Post("/screen/dutyoff/create", [&clinic, reference](const httplib::Request &req, httplib::Response &res) {
        const auto body = clinicalBody(req, res,
                                       {"applicationCreatedDateTime", "staff", "reason", "typeOfAbsence", "applicationSeverity",
                                        "startApplied", "finishApplied", "approvalBy", "substitutePerson1", "substitutePerson2",
                                        "operator", "modified", "comments"});
        if (!body)
            return;
        const char *day = R"(\d{4}-\d{2}-\d{2})";
        const char *stamp = R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2})";
        if (!clinicalMatches(*body, "startApplied", day) || !clinicalMatches(*body, "finishApplied", day) ||
            !clinicalMatches(*body, "applicationCreatedDateTime", stamp) || !clinicalMatches(*body, "modified", stamp)) {
            sendJson(res, 400, errorEnvelope("Μη έγκυρη μορφή ημερομηνίας."));
            return;
        }
        if (body->at("approvalBy").get<std::string>().empty() || body->at("comments").get<std::string>().empty()) {
            sendJson(res, 400, errorEnvelope("Λείπει ο υπεύθυνος έγκρισης ή το κείμενο της αίτησης."));
            return;
        }
        if (leaveDays(textField(*body, "startApplied"), textField(*body, "finishApplied")) == 0) {
            sendJson(res, 400, errorEnvelope("Η άδεια τελειώνει πριν αρχίσει."));
            return;
        }
        // Who applies, approves and stands in are of the staff, and the
        // leave's kind, reason and severity values of their lists.
        const Json &enums = reference->at("enums"), &staff = reference->at("staff");
        std::lock_guard lock(clinic.mutex);
        if (clinicalUnnamed(res, *body,
                            {Named::staffEmail("staff", clinic), Named::staffEmail("operator", clinic),
                             Named::code("typeOfAbsence", enums.at("DutyOffTypeOfAbsence"), "value"),
                             Named::code("reason", enums.at("DutyOffReason"), "value"),
                             Named::code("applicationSeverity", enums.at("DutyOffApplicationSeverity"), "value"),
                             Named::code("approvalBy", staff), Named::code("substitutePerson1", staff),
                             Named::code("substitutePerson2", staff)}))
            return;
        Json &leave = clinic.add(clinic.leaves, "DutyOff");
        static const std::pair<const char *, const char *> kept[] = {
            {"Staff", "staff"}, {"Start", "startApplied"}, {"Finish", "finishApplied"}, {"TypeOfAbsence", "typeOfAbsence"},
            {"Reason", "reason"}, {"Severity", "applicationSeverity"}, {"ApprovalBy", "approvalBy"},
            {"Substitute1", "substitutePerson1"}, {"Substitute2", "substitutePerson2"}, {"Comments", "comments"},
            {"Created", "applicationCreatedDateTime"}};
        for (const auto &[to, from] : kept)
            leave[to] = textField(*body, from);
        leave["Approval"] = "Σε αναμονή";
        sendJson(res, 201, envelope({{"staff", body->at("staff")}, {"startApplied", body->at("startApplied")}}));
    });
}

void clinicalAttendance(httplib::Server &server, const Json &sample)
{
    server.Get("/screen/n60", [sample](const httplib::Request &req, httplib::Response &res) {
        static const char *const months[] = {"Ιανουάριος", "Φεβρουάριος", "Μάρτιος",   "Απρίλιος", "Μάιος",     "Ιούνιος",
                                             "Ιούλιος",    "Αύγουστος",   "Σεπτέμβριος", "Οκτώβριος", "Νοέμβριος", "Δεκέμβριος"};
        const std::tm now = clinicalNow();
        const std::string year = std::to_string(now.tm_year + 1900);
        const std::string name = req.get_param_value("staffName");
        Json rows = Json::array();
        if (sample.contains(name))
            for (const Json &entry : sample.at(name)) {
                Json row = Json::object();
                row["Εγγραφή παρουσιολογίου"] = entry.at("Εγγραφή παρουσιολογίου");
                row[months[now.tm_mon]] = entry.at("month");
                row[year] = entry.at("year");
                row["Υπόλοιπο"] = entry.at("Υπόλοιπο");
                if (entry.contains("Επισημάνσεις"))
                    row["Επισημάνσεις"] = entry.at("Επισημάνσεις");
                rows.push_back(row);
            }
        sendJson(res, 200, envelope(rows));
    });
}

void clinicalAct(httplib::Server &server, const Json &sample, Clinic &clinic)
{
    // The insurers a lookup answers a position in: the clinic's insurance companies, in order.
    Json insurers = Json::array();
    for (const Json &e : clinic.lookups.at("insurances"))
        insurers.push_back(e.at("name"));
    server.Get("/screen/n81/data", [sample, insurers, &clinic](const httplib::Request &, httplib::Response &res) {
        std::lock_guard lock(clinic.mutex);
        const Json &enums = clinic.lookups.at("enums");
        sendJson(res, 200, envelope({{"insurance", insurers}, {"staff", clinic.staffNames()}, {"patients", clinic.inPatients()},
                                     {"enums", {{"MedicalAction", enums.at("MedicalAction")},
                                                {"MedProcedureOutcome", enums.at("MedProcedureOutcome")}}}}));
    });
    // The case's insurance company as its position in the list; 404 for a case without one.
    server.Get(R"(/screen/n81/insurance/([^/]+))", [&clinic](const httplib::Request &req, httplib::Response &res) {
        std::lock_guard lock(clinic.mutex);
        const Json *hosp = clinic.hospByNps(req.matches[1].str());
        if (!hosp) {
            res.status = 400;
            res.set_content("Άγνωστος κωδικός ΝΠΣ", "text/plain; charset=UTF-8");
            return;
        }
        const std::string insurance = textField(*hosp, "HospInsurance");
        const Json &companies = clinic.lookups.at("insurances");
        for (std::size_t i = 0; i < companies.size(); ++i)
            if (!insurance.empty() && textField(companies[i], "pk") == insurance) {
                res.status = 200;
                res.set_content(std::to_string(i), "text/plain; charset=UTF-8");
                return;
            }
        res.status = 404;
    });
    server.Get("/screen/n81/price", [sample, insurers](const httplib::Request &req, httplib::Response &res) {
        const Json &prices = sample.at("prices");
        const std::string action = req.get_param_value("action");
        const long long position = wholeNumber(req.get_param_value("insurance"), -1);
        const std::string insurer = position >= 0 && position < (long long)insurers.size() ? textOf(insurers[size_t(position)]) : "";
        if (!prices.contains(action) || !prices.at(action).contains(insurer)) {
            res.status = 404;
            return;
        }
        res.status = 200;
        res.set_content(prices.at(action).at(insurer).get<std::string>(), "text/plain; charset=UTF-8");
    });
    // An act is kept under the case its code names; a code the clinic does not
    // know keeps the code and name it was sent with.
    server.Put("/screen/n81/update", [&clinic](const httplib::Request &req, httplib::Response &res) {
        if (!clinicalTokenAccepted(req, res))
            return;
        const auto body = clinicalBody(req, res,
                                       {"npsCode", "patientName", "enteredBy", "medProcedure", "procedurePrice", "executionDate",
                                        "performingDoctor", "assignedDoctor", "medOutcome", "insurance", "comments"});
        if (!body)
            return;
        const std::string code = textField(*body, "npsCode"), action = textField(*body, "medProcedure");
        const std::string executed = isoDay(textField(*body, "executionDate"));
        std::lock_guard lock(clinic.mutex);
        // An act is of a case of the clinic, performed and charged by its
        // staff, its act, outcome and insurance company of the form's lists.
        const Json &enums = clinic.lookups.at("enums");
        if (clinicalUnnamed(res, *body,
                            {Named::caseCode("npsCode", clinic), Named::staffEmail("enteredBy", clinic),
                             Named::code("medProcedure", enums.at("MedicalAction"), "value"),
                             Named::code("medOutcome", enums.at("MedProcedureOutcome"), "value"),
                             Named::staffName("performingDoctor", clinic), Named::staffName("assignedDoctor", clinic),
                             Named::code("insurance", clinic.lookups.at("insurances"), "name"), Named::day("executionDate")}))
            return;
        const Json *hosp = clinic.hospByNps(code);
        const std::string id = hosp ? textField(*hosp, "Hosp") : std::string();
        for (const Json &act : clinic.acts)
            if (textField(act, "Hosp") == id && textField(act, "MedicalAction") == action &&
                textField(act, "ExecutionDate").substr(0, 10) == executed.substr(0, 10)) {
                clinicalDuplicate(res);
                return;
            }
        Json &act = clinic.add(clinic.acts, "MedProcedure");
        act["Hosp"] = id;
        act["NpsCode"] = code;
        act["PatientName"] = textField(*body, "patientName");
        act["ExecutionDate"] = executed;
        act["MedicalAction"] = action;
        static const std::pair<const char *, const char *> kept[] = {
            {"PerformingDoctor", "performingDoctor"}, {"AssignedDoctor", "assignedDoctor"}, {"Outcome", "medOutcome"},
            {"Insurance", "insurance"}, {"Price", "procedurePrice"}, {"Comments", "comments"}, {"EnteredBy", "enteredBy"}};
        for (const auto &[to, from] : kept)
            act[to] = textField(*body, from);
        sendJson(res, 200, envelope({{"npsCode", body->at("npsCode")}}));
    });
}

void clinicalReferral(httplib::Server &server, const Json &sample, Clinic &clinic)
{
    server.Get("/screen/n260/data", [sample, &clinic](const httplib::Request &, httplib::Response &res) {
        sendJson(res, 200, envelope(withInPatients(clinic, sample)));
    });
    // The referral is ordered by the user of "currentUser", invited now.
    const auto specialists = std::make_shared<const Json>(sample.at("staff"));
    server.Post("/screen/n260/create", [&clinic, specialists](const httplib::Request &req, httplib::Response &res) {
        if (!clinicalTokenAccepted(req, res))
            return;
        const auto body = clinicalBody(req, res, {"hosp", "externalDoctor", "specialDoctor", "comments", "report"});
        if (!body)
            return;
        const std::string code = textField(*body, "hosp"), specialist = textField(*body, "specialDoctor");
        std::lock_guard lock(clinic.mutex);
        // A case of the clinic, referred to one of the form's specialists.
        if (clinicalUnnamed(res, *body,
                            {Named::caseCode("hosp", clinic), Named::code("specialDoctor", *specialists),
                             Named::found("report", [](const std::string &flag) { return flag == "true" || flag == "false"; })}))
            return;
        const Json *hosp = clinic.hospByNps(code);
        const std::string id = hosp ? textField(*hosp, "Hosp") : std::string();
        for (const Json &referral : clinic.referrals)
            if (textField(referral, "Hosp") == id && textField(referral, "SpecialDoctor") == specialist) {
                clinicalDuplicate(res);
                return;
            }
        Json &referral = clinic.add(clinic.referrals, "Consultation");
        referral["Hosp"] = id;
        referral["NpsCode"] = code;
        referral["Invited"] = nowText("%Y-%m-%d %H:%M:%S");
        referral["SpecialDoctor"] = specialist;
        referral["ExternalDoctor"] = textField(*body, "externalDoctor");
        referral["Comments"] = textField(*body, "comments");
        referral["Report"] = textField(*body, "report");
        referral["OrderedBy"] = req.get_param_value("currentUser");
        sendJson(res, 201, envelope({{"hosp", body->at("hosp")}, {"report", body->at("report")}}));
    });
}

void clinicalRoom(httplib::Server &server, const Json &sample, Clinic &clinic)
{
    server.Get("/screen/n301/data", [sample, &clinic](const httplib::Request &, httplib::Response &res) {
        sendJson(res, 200, envelope(withInPatients(clinic, sample)));
    });
    // A case's bed is the clinic's: the discharge note and the debit notes
    // name it. Only a case in hospital gets one: a code that names no case,
    // or a case that left (or was deleted) after the form listed it, is
    // refused and nothing is stored.
    server.Put("/screen/n301/update", [sample, &clinic](const httplib::Request &req, httplib::Response &res) {
        if (!clinicalTokenAccepted(req, res))
            return;
        const auto body = clinicalBody(req, res,
                                       {"npsCode", "patientName", "room", "bed", "floor", "building", "clinic", "billingType",
                                        "comments", "admissionDate", "admissionTime"});
        if (!body)
            return;
        const std::string code = textField(*body, "npsCode");
        std::lock_guard lock(clinic.mutex);
        const Json *hosp = clinic.hospByNps(code);
        if (!hosp) {
            sendJson(res, 400, errorEnvelope("Ο κωδικός ΝΠΣ " + code + " δεν αντιστοιχεί σε περιστατικό της κλινικής."));
            return;
        }
        if (!clinic.isOpen(*hosp)) {
            sendJson(res, 400, errorEnvelope("Το περιστατικό " + code + " δεν νοσηλεύεται: δεν του δίνεται κλίνη."));
            return;
        }
        // The bed, floor, building, charge and clinic are of the form's lists.
        const Json &enums = sample.at("enums");
        if (clinicalUnnamed(res, *body,
                            {Named::code("bed", enums.at("RoomBed"), "value"), Named::code("floor", enums.at("RoomFloor"), "value"),
                             Named::code("building", enums.at("RoomBuilding"), "value"),
                             Named::code("billingType", enums.at("RoomAssigmentType"), "value"), Named::code("clinic", sample.at("clinics")),
                             Named::day("admissionDate"), Named::time("admissionTime")}))
            return;
        const std::string id = textField(*hosp, "Hosp");
        for (const Json &room : clinic.rooms)
            if (textField(room, "Hosp") != id && clinicalHeld(clinic, room) && textField(room, "RoomBuilding") == textField(*body, "building") &&
                textField(room, "RoomName") == textField(*body, "room") && textField(room, "RoomBed") == textField(*body, "bed")) {
                clinicalDuplicate(res);
                return;
            }
        // A move frees the bed the case held before, once the new bed has its
        // id: a bed that cannot be given one leaves the old one held.
        clinic.add(clinic.rooms, "Room");
        Json kept = Json::array();
        for (Json &room : clinic.rooms)
            if (textField(room, "Hosp") != id)
                kept.push_back(std::move(room));
        clinic.rooms = std::move(kept);
        Json &room = clinic.rooms.back();
        room["RoomName"] = textField(*body, "room");
        room["RoomBed"] = textField(*body, "bed");
        room["RoomBedDescription"] = enumDescription(enums.at("RoomBed"), textField(*body, "bed"));
        room["RoomFloor"] = textField(*body, "floor");
        room["RoomFloorDescription"] = enumDescription(enums.at("RoomFloor"), textField(*body, "floor"));
        room["RoomBuilding"] = textField(*body, "building");
        room["RoomBuildingDescription"] = enumDescription(enums.at("RoomBuilding"), textField(*body, "building"));
        room["RoomAssigmentType"] = textField(*body, "billingType");
        room["RoomAssigmentTypeDescription"] = enumDescription(enums.at("RoomAssigmentType"), textField(*body, "billingType"));
        room["Hosp"] = id;
        sendJson(res, 200, envelope({{"npsCode", body->at("npsCode")}, {"room", body->at("room")}}));
    });
}

} // namespace

DEVSERVER_ROUTES(clinical_forms)
{
    const Json data = ctx.loadData("forms.json");
    Clinic &clinic = Clinic::of(ctx);
    clinicalLeave(server, data.at("dutyoff"), clinic);
    clinicalAttendance(server, data.at("n60"));
    clinicalAct(server, data.at("n81"), clinic);
    clinicalReferral(server, data.at("n260"), clinic);
    clinicalRoom(server, data.at("n301"), clinic);
}
