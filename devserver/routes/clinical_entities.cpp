// The older entity endpoints over the clinic: hospitalizations, ER visits,
// discharge notes, rooms, medical images and the open cases. Writes change
// the clinic for the rest of the run, so every other route sees them.

#include "clinic.h"
#include "text_match.h"

#include <algorithm>
#include <chrono>
#include <utility>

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

// The attending doctor's pk a discharge note is read with when nobody is named.
const char *const kNoNpsAttending = "1";

// A room row as the room lookup reads it: every value a text.
Json roomTexts(const Json &row)
{
    Json out = Json::object();
    for (const auto &[key, value] : row.items())
        out[key] = textOf(value);
    return out;
}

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

// A request of the hospitalization routes refused, its message naming the
// field; the save answers Data as an object, the query as a list.
Json hospRefusal(const std::string &field, const std::string &message, Json data = Json::object(), int status = 400)
{
    Json reply = hospReply(std::move(data), Json::array({hospMessage(errorCode(status, "E_INVALID"), field, message)}));
    reply["Metrics"] = {{"ExecutionMs", "1"}};
    return reply;
}
Json hospSaveRefused(const std::string &message, int status) { return hospRefusal("", message, Json::object(), status); }
Json hospQueryRefused(const std::string &message, int status) { return hospRefusal("", message, Json::array(), status); }

// The same for the ER routes, whose messages carry a code (and here the
// field and the message too).
Json erRefusal(const std::string &field, const std::string &message, int status = 400)
{
    Json reply = emptyErReply();
    reply["Errors"].push_back({{"code", errorCode(status, "E_INVALID")}, {"field", field}, {"message", message}});
    reply["Metrics"] = {{"executionMs", "1"}};
    return reply;
}
Json erRefused(const std::string &message, int status) { return erRefusal("", message, status); }

// The room lookup's reply with its message, the result code the status.
Json roomRefused(const std::string &message, int status)
{
    return Json{{"Eligible", "1"}, {"ResultCode", std::to_string(status)}, {"Message", message}, {"Warnings", ""}, {"Errors", ""}, {"Data", Json::array()}};
}

// The medical images' reply, its rows or its error.
Json imageReply(Json rows, const std::string &error = {})
{
    return Json{{"Ok", error.empty() ? "1" : "0"}, {"Entity", "MedImage"}, {"Data", std::move(rows)}, {"Warnings", ""}, {"Error", error}};
}
// Its shape has no code or status of its own: the message says what failed.
Json imageRefused(const std::string &message, int = 400) { return imageReply(Json::array(), message); }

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

// The 45 keys of a hospitalization row, in the reply's order, each read from
// the joined row; the codes follow them.
const char *const kHospDetailKeys[] = {
    "Hosp", "HospNpsCode", "HospAdmitionDate", "HospAdmitionTime", "HospDischargeDate", "HospDischargeTime",
    "HospScheduledDischargeDate", "HospRealRefferal", "ReferralDoctorName", "FamilyDoctorName", "FamilyDoctorMobile",
    "AdmitionDoctorName", "CuratorDoctorName", "SupervisorDoctorName", "ClinicName", "InsuranceName",
    "HospInsurancePercentage", "SecondaryInsuranceName", "HospSecondaryInsurancePercentage", "InsurerName", "HospModified",
    "OperatorName", "HospComments", "Deleted", "HandlingSuccessRate", "TypeOfReferral", "HospCustomerSatisfaction",
    "PatientName", "PatientDOB", "PatientCityName", "AttendingDoctorName", "RealAttendingDoctorName",
    "SecondAttendingDoctorName", "CoAttendingDoctorName", "MednoteWriterName", "CommunicationDoctorName", "HospER",
    "HospPatient", "Pricing", "ExitirioMailer", "ExitirioMailerSendDateTime", "CommunicationStaffName",
    "CooperationStaffName", "NotePDFLink", "MedNoteLink"};

// The codes a hospitalization is saved with; a code sent as null or empty
// leaves the stored one.
const char *const kHospCodeKeys[] = {"HospClinic", "HospReferralDoctor", "HospFamilyDoctor", "HospAdmitionDoctor",
                                     "HospInsurance", "HospSecondaryInsurance", "HospInsurer", "HospTypeOfReferral",
                                     "HospOverallRating", "HospAttendingDoctor", "HospRealAttendingDoctor",
                                     "HospCommunicationDoctor", "HospCuratorDoctor", "HospSupervisorDoctor",
                                     "HospCoAttendingDoctor"};

// The row of POST /hosp/detail: every value a text, the dates "dd/MM/yyyy",
// the deletion flag by its description, then the codes the names came from.
Json hospDetailRow(const Clinic &clinic, const Json &hosp)
{
    const Json joined = clinic.hospRow(hosp);
    Json row = Json::object();
    for (const char *key : kHospDetailKeys)
        row[key] = textField(joined, key);
    for (const char *key : {"HospAdmitionDate", "HospDischargeDate", "HospScheduledDischargeDate", "PatientDOB"})
        row[key] = uiDay(textField(row, key));
    row["Deleted"] = clinic.isDeleted(hosp) ? "ΝΑΙ" : "ΟΧΙ";
    for (const char *key : kHospCodeKeys)
        row[key] = textField(joined, key);
    return row;
}

// Keys of the admission save that are the hospitalization's own texts.
const char *const kHospSavedTexts[] = {"HospNpsCode", "HospAdmitionTime", "HospPatient", "HospER", "HospRealRefferal",
                                       "HospInsurancePercentage", "HospSecondaryInsurancePercentage",
                                       "HospCustomerSatisfaction", "HospComments", "ERInstanceCodeNPS", "ERPatientCodeNPS"};

// A new stay before the save fills it: admitted now, its texts empty.
Json newStay()
{
    Json row = {{"Hosp", ""}, {"Deleted", "0"}, {"HospAdmitionDate", nowText("%Y-%m-%d")}, {"HospAdmitionTime", nowText("%H:%M:%S")}};
    for (const char *key : {"HospNpsCode", "HospDischargeDate", "HospDischargeTime", "HospScheduledDischargeDate", "HospER",
                            "HospComments", "NotePDFLink", "MedNoteLink", "Pricing"})
        row[key] = "";
    return row;
}

// What the admission save writes into a stay: a text or code sent empty (or
// null) leaves the stored one.
void applyHospSave(Json &row, const Json &body)
{
    for (const char *key : kHospSavedTexts)
        if (!textField(body, key).empty())
            row[key] = textField(body, key);
    // A case code is kept as typed, without the spaces around it.
    if (!textField(body, "HospNpsCode").empty())
        row["HospNpsCode"] = trimmedText(textField(body, "HospNpsCode"));
    for (const char *key : kHospCodeKeys)
        if (!textField(body, key).empty())
            row[key] = textField(body, key);
    // A date as stored, year first; a text that is no date as sent, for the
    // write's check to refuse.
    for (const char *key : {"HospAdmitionDate", "HospScheduledDischargeDate"})
        if (const std::string sent = textField(body, key); !sent.empty())
            row[key] = isoDay(sent).empty() ? sent : isoDay(sent);
    if (const std::string deleted = textField(body, "Deleted"); !deleted.empty())
        row["Deleted"] = deleted == "ΝΑΙ" || deleted == "1" ? "1" : "0";
}

// The field and message of a value that is not text, in a family whose every
// value travels as text; "" when there is none.
std::pair<std::string, std::string> notTextValue(const Json &body)
{
    const std::string key = keyNotText(body);
    return {key, key.empty() ? std::string() : wrongTypeMessage(key, "κείμενο")};
}

// The initial state's "PricingStatus" of a stay to be billed.
const char *const kPricingAsked = "1";

// The initial state's doctors and the medical-note link.
const char *const kInitialStateKeys[] = {"HospAttendingDoctor", "HospRealAttendingDoctor", "HospCommunicationDoctor",
                                         "HospCuratorDoctor", "HospSupervisorDoctor", "HospCoAttendingDoctor", "MedNoteLink"};

// Why a discharge note's save is refused for a value's type, or "": its
// texts are text, its attending doctor a pk (a whole number, or its text),
// its diagnoses a list of items.
std::string dischargeTypeRefusal(const Json &body)
{
    static const char *const texts[] = {"Κωδικός ΝΠΣ", "ActiveUser", "Ονοματεπώνυμο στο ΝΠΣ", "Κατάσταση", "Πατρώνυμο", "Φύλο",
                                        "Ημ/νια γέννησης", "Διεύθυνση", "Τηλέφωνο", "ΑΜΚΑ", "ExitirioDateTime", "Έκβαση",
                                        "Ιστορικό νοσηλείας", "Οδηγίες εξόδου", "FollowUps"};
    for (const char *key : texts)
        if (const auto it = body.find(key); it != body.end() && !it->is_string() && !it->is_null())
            return wrongTypeMessage(key, "κείμενο");
    if (const auto pk = body.find("Θεράπων στο ΝΠΣ PK"); pk != body.end()) {
        if (!wholeNumberOrBlank(*pk))
            return wrongTypeMessage("Θεράπων στο ΝΠΣ PK", "ο κωδικός (ακέραιος) ενός ιατρού");
    }
    if (const auto list = body.find("Διαγνώσεις εξόδου (ICD-10)"); list != body.end() && !list->is_null()) {
        if (!list->is_array())
            return wrongTypeMessage("Διαγνώσεις εξόδου (ICD-10)", "λίστα διαγνώσεων");
        for (const Json &item : *list)
            if (!item.is_object() || !keyNotScalar(item).empty())
                return wrongTypeMessage("Διαγνώσεις εξόδου (ICD-10)", "λίστα διαγνώσεων, καθεμία με τον κωδικό και την περιγραφή της");
    }
    return {};
}

} // namespace

DEVSERVER_ROUTES(clinical_entities)
{
    Clinic &clinic = Clinic::of(ctx);
    const auto icd10 = std::make_shared<const Json>(ctx.loadData("icd10.json"));

    // ---- hospitalizations ------------------------------------------------------

    refuseAs(hospQueryRefused, {"/hosp/detail"});
    refuseAs(hospSaveRefused, {"/hosp", "/hosp/intialState"});
    refuseAs(erRefused, {"/er", "/er/detail"});
    refuseAs(roomRefused, {"/room/detail"});
    refuseAs(imageRefused, {"/medImage", "/medImage/detail", "/medImage/delete"});

    server.Post("/hosp/detail", [&clinic](const httplib::Request &req, httplib::Response &res) {
        const auto body = jsonBody(req, res);
        if (!body)
            return;
        if (!hasStaff(*body)) {
            sendJson(res, 200, hospReply(Json::array(), Json::array({hospMessage("E_AUTH", "ActiveUser", "Λείπει ο χρήστης.")})));
            return;
        }
        const std::string nps = textField(*body, "HospNpsCode");
        const std::string hosp = textField(*body, "Hosp");
        std::lock_guard lock(clinic.mutex);
        Json rows = Json::array();
        // A query that names no hospitalization finds none.
        if (!nps.empty() || !hosp.empty())
            for (const Json &row : clinic.hosps)
                if ((nps.empty() || sameNps(textField(row, "HospNpsCode"), nps)) && (hosp.empty() || textField(row, "Hosp") == hosp))
                    rows.push_back(hospDetailRow(clinic, row));
        Json reply = hospReply(rows);
        if (rows.empty())
            reply["Info"].push_back(hospMessage("NO_RESULTS", "", "Δεν βρέθηκε νοσηλεία."));
        const std::string n = std::to_string(rows.size());
        reply["Metrics"] = {{"RowsTotal", n}, {"RowsReturned", n}, {"Page", "1"}, {"PageSize", n}, {"ExecutionMs", "6"}};
        sendJson(res, 200, reply);
    });

    server.Post("/hosp", [&clinic](const httplib::Request &req, httplib::Response &res) {
        const auto body = jsonBody(req, res);
        if (!body)
            return;
        if (const auto [field, why] = notTextValue(*body); !field.empty()) {
            sendJson(res, 400, hospRefusal(field, why));
            return;
        }
        std::lock_guard lock(clinic.mutex);
        const std::string id = textField(*body, "Hosp");
        Json *row = clinic.hosp(id);
        // The stay as the save leaves it (a pending admission saved is one no
        // more): a save that names what the clinic does not have (a patient,
        // a visit, a code of its lists, a case code another stay holds)
        // stores nothing.
        Json saved = row ? *row : newStay();
        applyHospSave(saved, *body);
        if (const auto refusal = stayWriteRefusal(clinic, row, saved)) {
            sendJson(res, 400, hospRefusal(refusal->first, refusal->second));
            return;
        }
        Json errors = Json::array();
        if (!hasStaff(*body))
            errors.push_back(hospMessage("E_AUTH", "ActiveUser", "Λείπει ο χρήστης."));
        if (!id.empty() && !row)
            errors.push_back(hospMessage("E_NOT_FOUND", "Hosp", "Δεν βρέθηκε η νοσηλεία " + id + "."));
        if (id.empty()) {
            if (textField(*body, "HospClinic").empty())
                errors.push_back(hospMessage("E_REQUIRED", "HospClinic", "Η κλινική είναι υποχρεωτική."));
            if (textField(*body, "HospPatient").empty())
                errors.push_back(hospMessage("E_REQUIRED", "HospPatient", "Ο ασθενής είναι υποχρεωτικός."));
        }
        // One open stay per patient, as the admission check answers, checked
        // and stored under one lock, so two saves at once make one stay.
        if (errors.empty() && clinic.openStayBeside(row, saved, false))
            errors.push_back(hospMessage("E_ADMISSION_NOT_ALLOWED", "HospPatient", Clinic::kAdmissionNotAllowed));
        if (!errors.empty()) {
            Json reply = hospReply(Json::object(), errors);
            reply["Metrics"] = {{"ExecutionMs", "2"}};
            sendJson(res, 200, reply);
            return;
        }
        const bool insert = !row;
        if (insert) {
            row = &clinic.addHosp();
            saved["Hosp"] = (*row)["Hosp"];
        }
        *row = std::move(saved);
        const std::string hosp = textField(*row, "Hosp");
        const bool tempNps = textField(*row, "HospNpsCode").empty();
        if (tempNps)
            (*row)["HospNpsCode"] = temporaryNps(hosp);
        (*row)["HospModified"] = nowText("%Y-%m-%d %H:%M:%S");
        (*row)["OperatorName"] = textField(*body, "ActiveUser");
        clinic.pending.erase(hosp);
        Json data = {{"Hosp", hosp}, {"HospNpsCode", textField(*row, "HospNpsCode")}, {"IsInsert", insert ? "1" : "0"},
                     {"IsUpdate", insert ? "0" : "1"}, {"TempHospNpsCode", tempNps ? textField(*row, "HospNpsCode") : ""}, {"TempNps", tempNps ? "1" : "0"}};
        Json reply = hospReply(data);
        reply["Metrics"] = {{"ExecutionMs", "9"}};
        sendJson(res, 200, reply);
    });

    // The backend's path is spelt this way.
    server.Post("/hosp/intialState", [&clinic](const httplib::Request &req, httplib::Response &res) {
        const auto body = jsonBody(req, res);
        if (!body)
            return;
        if (const auto [field, why] = notTextValue(*body); !field.empty()) {
            sendJson(res, 400, hospRefusal(field, why));
            return;
        }
        const std::string id = textField(*body, "Hosp");
        std::lock_guard lock(clinic.mutex);
        Json *row = clinic.hosp(id);
        Json errors = Json::array();
        if (!hasStaff(*body))
            errors.push_back(hospMessage("E_AUTH", "ActiveUser", "Λείπει ο χρήστης."));
        if (!row)
            errors.push_back(hospMessage("E_NOT_FOUND", "Hosp", "Δεν βρέθηκε η νοσηλεία " + id + "."));
        const std::string link = textField(*body, "MedNoteLink");
        // Told apart, so that a save sent again does not read as a new link.
        const bool sameLink = row && !link.empty() && textField(*row, "MedNoteLink") == link;
        if (errors.empty()) {
            Json updated = *row;
            for (const char *key : kInitialStateKeys)
                if (!textField(*body, key).empty())
                    updated[key] = textField(*body, key);
            if (const auto refusal = stayWriteRefusal(clinic, row, updated)) {
                sendJson(res, 400, hospRefusal(refusal->first, refusal->second));
                return;
            }
            // Billing follows the stay that asks for pricing, from its doctors:
            // a billing that fails part way leaves the stay's doctors as they were.
            const Json before = std::exchange(*row, std::move(updated));
            try {
                if (textField(*body, "PricingStatus") == kPricingAsked)
                    clinic.billStay(id);
            } catch (...) {
                *row = before;
                throw;
            }
        }
        Json reply = hospReply(errors.empty() ? Json{{"Hosp", id}, {"IsInsert", "0"}, {"IsUpdate", "1"}} : Json::object(), errors);
        if (errors.empty()) {
            const char *noteStep = link.empty() ? "Δεν δόθηκε σύνδεσμος εγγράφου."
                                   : sameLink   ? "Ο σύνδεσμος εγγράφου ήταν ήδη συνδεδεμένος με τη νοσηλεία."
                                                : "Συνδέθηκε με τη νοσηλεία.";
            reply["Info"].push_back({{"StepName", "Αρχική κατάσταση"}, {"StepMessage", "Ορίστηκαν οι ιατροί της νοσηλείας " + id + "."}});
            reply["Info"].push_back({{"StepName", "Ενημερωτικό έγγραφο"}, {"StepMessage", noteStep}});
        }
        reply["Metrics"] = {{"ExecutionMs", "4"}};
        sendJson(res, 200, reply);
    });

    // A patient in hospital cannot be admitted again. A patient the clinic
    // does not know is no "yes": the check is refused, not answered.
    server.Get("/hosp/admissionAllowed", [&clinic](const httplib::Request &req, httplib::Response &res) {
        const std::string patient = req.get_param_value("patient");
        std::lock_guard lock(clinic.mutex);
        if (!clinic.patient(patient)) {
            res.status = 400;
            res.set_content(patient.empty() ? std::string("Λείπει ο ασθενής (\"patient\").")
                                            : "Δεν βρέθηκε ο ασθενής \"" + patient + "\" (\"patient\").",
                            "text/plain; charset=utf-8");
            return;
        }
        const bool open = clinic.openStayOf(patient) != nullptr;
        res.status = 200;
        res.set_content(open ? "false" : "true", "text/plain; charset=utf-8");
    });

    // ---- ER visits ----------------------------------------------------------------

    server.Post("/er/detail", [&clinic](const httplib::Request &req, httplib::Response &res) {
        const auto body = jsonBody(req, res);
        if (!body)
            return;
        Json reply = emptyErReply();
        if (!hasStaff(*body)) {
            reply["Errors"].push_back({{"code", "NO_ACTIVE_USER"}});
        } else {
            const std::string er = textField(*body, "ER"), amka = textField(*body, "ERAMKA");
            const std::string from = isoDay(textField(*body, "DateFrom")), to = isoDay(textField(*body, "DateTo"));
            std::lock_guard lock(clinic.mutex);
            std::vector<const Json *> hits;
            for (const Json &row : clinic.visits) {
                const std::string day = isoDay(textField(row, "erDate"));
                if ((er.empty() || textField(row, "er") == er) && (amka.empty() || textField(row, "erAmka") == amka) &&
                    (from.empty() || day >= from) && (to.empty() || day <= to))
                    hits.push_back(&row);
            }
            // The newest visit first.
            std::stable_sort(hits.begin(), hits.end(),
                             [](const Json *a, const Json *b) { return textField(*a, "erDate") > textField(*b, "erDate"); });
            for (const Json *row : hits)
                reply["Data"].push_back(clinic.visitRow(*row));
        }
        if (reply["Data"].empty())
            reply["Info"].push_back({{"code", "NO_RESULTS"}});
        reply["Metrics"] = {{"rowsReturned", std::to_string(reply["Data"].size())}, {"page", "1"}, {"executionMs", "5"}, {"smartMode", "0"}};
        sendJson(res, 200, reply);
    });

    server.Post("/er", [&clinic](const httplib::Request &req, httplib::Response &res) {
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
        if (const auto [field, why] = notTextValue(*body); !field.empty()) {
            sendJson(res, 400, erRefusal(field, why));
            return;
        }
        std::lock_guard lock(clinic.mutex);
        // An update of a visit the clinic does not have stores nothing (and
        // inserts no other visit in its place).
        const std::string id = textField(*body, "ER");
        Json *row = clinic.visit(id);
        if (!id.empty() && !row) {
            reply["Errors"].push_back({{"code", "E_NOT_FOUND"}, {"field", "ER"}, {"message", "Δεν βρέθηκε η επίσκεψη Τ.Ε.Π. " + id + "."}});
            sendJson(res, 200, reply);
            return;
        }
        // A value sent empty leaves the stored one; what the visit would name
        // is the clinic's, or nothing is stored.
        if (const auto refusal = visitWriteRefusal(clinic, row, *body, true)) {
            sendJson(res, 400, erRefusal(refusal->first, refusal->second));
            return;
        }
        const bool insert = !row;
        if (insert)
            row = &clinic.addVisit();
        writeVisit(*row, *body, true);
        reply["Data"].push_back({{"action", insert ? "INSERT" : "UPDATE"}, {"er", textField(*row, "er")}, {"rowsAffected", "1"}});
        sendJson(res, 200, reply);
    });

    // ---- discharge notes ---------------------------------------------------------

    // Every hospitalization has its note: the one written, or a fresh one.
    server.Get(R"(/discharge/([^/]+))", [&clinic](const httplib::Request &req, httplib::Response &res) {
        const std::string nps = req.matches[1];
        std::lock_guard lock(clinic.mutex);
        const Json *hosp = clinic.hospByNps(nps);
        if (!hosp) {
            sendJson(res, 404, errorEnvelope("Δεν βρέθηκε εξιτήριο για " + nps));
            return;
        }
        sendJson(res, 200, clinic.dischargeNote(*hosp));
    });

    server.Post("/discharge", [&clinic, icd10](const httplib::Request &req, httplib::Response &res) {
        const auto body = jsonBody(req, res);
        if (!body)
            return;
        if (const std::string refusal = dischargeTypeRefusal(*body); !refusal.empty()) {
            sendJson(res, 400, errorEnvelope(refusal));
            return;
        }
        const std::string nps = textField(*body, "Κωδικός ΝΠΣ");
        std::lock_guard lock(clinic.mutex);
        Json *hosp = clinic.hospByNps(nps);
        if (!hosp) {
            sendJson(res, 404, errorEnvelope("Δεν βρέθηκε η νοσηλεία " + nps));
            return;
        }
        // The note as the save leaves it, stored once every id the save
        // needs is taken: a save that fails part way stores nothing.
        const std::string id = textField(*hosp, "Hosp");
        Json note = clinic.noteFor(id);
        for (const char *key : {"Πατρώνυμο", "Φύλο", "Ημ/νια γέννησης", "Διεύθυνση", "Τηλέφωνο", "ΑΜΚΑ", "Έκβαση", "Ιστορικό νοσηλείας",
                                "Οδηγίες εξόδου", "FollowUps", "ExitirioDateTime"})
            if (body->contains(key) && !(*body)[key].is_null())
                note[key] = (*body)[key];
        // The child's last and first names as the doctor gave them: read back,
        // the note splits them so, and its certificate and debit notes print
        // them. A name the client could not split comes blank and changes nothing.
        if (const std::string named = trimmedText(textField(*body, "Ονοματεπώνυμο στο ΝΠΣ")); !named.empty())
            note["Ονοματεπώνυμο στο ΝΠΣ"] = named;
        if (const auto diagnoses = body->find("Διαγνώσεις εξόδου (ICD-10)"); diagnoses != body->end() && diagnoses->is_array())
            note["Διαγνώσεις εξόδου (ICD-10)"] = describedDiagnoses(*diagnoses, *icd10);
        if (!textField(*body, "Κατάσταση").empty())
            note["ExitirioStatus"] = statusCode(clinic.lookups.at("enums").at("ExitirioStatus"), textField(*body, "Κατάσταση"));
        // Only the pk is kept; the note is read with the name of whoever it
        // names then. The client's stand-in for "none named" is no choice: the
        // note keeps naming the case's attending doctor, whoever that becomes.
        if (const std::string attending = textField(*body, "Θεράπων στο ΝΠΣ PK"); !attending.empty() && attending != kNoNpsAttending)
            note["Θεράπων στο ΝΠΣ PK"] = attending;
        note["ExitirioModified"] = nowText("%Y-%m-%d %H:%M:%S");
        note["ExitirioOperator"] = textField(*body, "ActiveUser");
        // An active note with its exit time discharges the case, and asks
        // that its family doctor be told: the last id the save takes.
        const std::string exit = textField(note, "ExitirioDateTime");
        const bool discharges = textField(note, "ExitirioStatus") == "3" && !isoDay(exit).empty();
        if (discharges)
            clinic.askToTellFamilyDoctor(id, isoDay(exit));
        clinic.notes[id] = std::move(note);
        if (discharges) {
            (*hosp)["HospDischargeDate"] = isoDay(exit);
            (*hosp)["HospDischargeTime"] = exit.size() >= 19 ? exit.substr(11, 8) : "12:00:00";
        }
        sendJson(res, 200, Json{{"ok", true}});
    });

    server.Get("/patients/no_discharge", [&clinic](const httplib::Request &, httplib::Response &res) {
        std::lock_guard lock(clinic.mutex);
        sendJson(res, 200, clinic.openCases());
    });

    // ---- rooms ------------------------------------------------------------------

    server.Post("/room/detail", [&clinic](const httplib::Request &req, httplib::Response &res) {
        const auto body = jsonBody(req, res);
        if (!body)
            return;
        const Json filter = body->value("Filter", Json::object());
        const std::string hosp = textField(filter, "Hosp"), nps = textField(filter, "HospNpsCode");
        Json rows = Json::array();
        {
            std::lock_guard lock(clinic.mutex);
            for (const Json &room : clinic.rooms) {
                const Json row = clinic.roomRow(room);
                if ((hosp.empty() || textField(row, "Hosp") == hosp) && (nps.empty() || sameNps(textField(row, "HospNpsCode"), nps)))
                    rows.push_back(roomTexts(row));
            }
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

    server.Post("/medImage", [&clinic](const httplib::Request &req, httplib::Response &res) {
        if (!req.is_multipart_form_data() || !req.has_file("request") || !req.has_file("file")) {
            sendJson(res, 400, imageReply(Json::array(), "A multipart form with \"request\" and \"file\" is expected."));
            return;
        }
        std::string why;
        const std::optional<Json> parsed = parseRequestJson(req.get_file_value("request").content, why);
        if (!parsed || !parsed->is_object()) {
            sendJson(res, 400, imageRefused("\"request\": " + (parsed ? std::string("δεν είναι αντικείμενο JSON (object).") : why)));
            return;
        }
        const Json &request = *parsed;
        if (!hasStaff(request)) {
            sendJson(res, 200, imageReply(Json::array(), "Λείπει ο χρήστης."));
            return;
        }
        const auto file = req.get_file_value("file");
        const std::string nps = textField(request, "MedImageNPSOnCreation");
        std::lock_guard lock(clinic.mutex);
        // A document is filed on a stay: a code that names none stores nothing.
        const Json *hosp = clinic.hospByNps(nps);
        if (!hosp) {
            sendJson(res, 400, imageReply(Json::array(), "Άγνωστος κωδικός ΝΠΣ \"" + nps + "\": το έγγραφο δεν αποθηκεύτηκε."));
            return;
        }
        const std::string id = clinic.nextDocumentId();
        const auto [type, typeDescription] = imageType(clinic.lookups.at("enums").at("MedImageType"), textField(request, "MedImageType"));
        Json row = {{"MedImage", id}, {"MedImageNPSOnCreation", nps}, {"MedImageUserDefinedCategory", textField(request, "MedImageUserDefinedCategory")},
                    {"MedImageWriterName", textField(request, "ActiveUser")}, {"MedImageSendTimeStamp", nowText("%Y-%m-%d %H:%M:%S")},
                    {"MedImageSenderName", textField(request, "MedImageSender")},
                    {"MedImageLink", "https://drive.google.com/file/d/1OrvantaUpload" + id + "/view"},
                    {"MedImageSenderEmail", userEmail(req)}, {"MedImageEmailBody", ""}, {"MedImagePDFFileName", file.filename},
                    {"MedImageEmailSubject", ""}, {"MedImagePoints", ""}, {"MedImageER", textField(*hosp, "HospER")},
                    {"MedImageComments", textField(request, "MedImageComments")},
                    {"MedImageType", type}, {"MedImageTypeDescription", typeDescription},
                    {"MedImageFileCategoryDescription", ""}, {"Hosp", textField(*hosp, "Hosp")},
                    {"MedPDFLinkString", ""}, {"MedImageMedPDFLink", ""}, {"MedPDFLinkModified", ""},
                    {"Deleted", "ΟΧΙ"}, {"Size", std::to_string(file.content.size())}};
        clinic.documents.push_back(row);
        rememberUpload(textField(row, "MedImageLink"), file.content);
        sendJson(res, 200, imageReply(Json::array({clinic.documentRow(row)})));
    });

    server.Post("/medImage/detail", [&clinic](const httplib::Request &req, httplib::Response &res) {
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
        std::lock_guard lock(clinic.mutex);
        for (const Json &row : clinic.documents) {
            const bool typeMatches = type.empty() || textField(row, "MedImageType") == type || textField(row, "MedImageTypeDescription") == type;
            if ((nps.empty() || sameNps(textField(row, "MedImageNPSOnCreation"), nps)) && (hosp.empty() || textField(row, "Hosp") == hosp) &&
                typeMatches && (withDeleted || textField(row, "Deleted") != "ΝΑΙ"))
                rows.push_back(clinic.documentRow(row));
        }
        sendJson(res, 200, imageReply(rows));
    });

    server.Post("/medImage/delete", [&clinic](const httplib::Request &req, httplib::Response &res) {
        const auto body = jsonBody(req, res);
        if (!body)
            return;
        const std::string id = textField(*body, "MedImage");
        std::lock_guard lock(clinic.mutex);
        for (Json &row : clinic.documents)
            if (textField(row, "MedImage") == id) {
                row["Deleted"] = "ΝΑΙ";
                sendJson(res, 200, imageReply(Json::array({clinic.documentRow(row)})));
                return;
            }
        sendJson(res, 200, imageRefused("Δεν βρέθηκε η εικόνα " + id + "."));
    });
}
