// The doctors register: pages of doctors, one doctor and the save, in the
// stored-procedure style of the older registers. The register is the
// clinic's (Clinic::doctors), so the doctors' dataset lists a doctor the
// moment it is stored.

#include "clinic.h"
#include "grid_table.h"
#include "id_ledger.h"

#include <ctime>
#include <limits>

using namespace devserver;

namespace {

// A refused request in the register's reply: the message among its "Errors".
Json doctorsRefused(const std::string &message, int status)
{
    // The status goes out as text, so 400 becomes "400", because ResultCode is text in the
    // register's other replies too. Data is an empty array, as in a reply without rows.
    return Json{{"ResultCode", std::to_string(status)}, {"Errors", Json::array({message})}, {"Data", Json::array()}};
}

// Texts are contained, codes equal; a name pattern is its text before the
// first "%", found anywhere in the name (the names start with "Δρ. ").
bool doctorMatches(const Json &row, const Json &filter)
{
    // An empty wanted text sets no condition here or in the checks below, so an empty filter keeps
    // each row that is not deleted.
    for (const char *key : {"DoctorHospitalName", "DoctorMobile", "DoctorEmail"}) {
        const std::string want = textField(filter, key);
        if (!want.empty() && !holdsText(textField(row, key), want))
            return false;
    }
    // These are compared whole because many are short numbers: by containment, city "1" would also
    // bring in city "10".
    for (const char *key : {"Doctor", "DoctorSpecialty", "DoctorState", "DoctorActive", "DoctorInstitution", "DoctorCooperation",
                            "DoctorLogistirioStatus", "DoctorCurrrentCooperation", "DoctorCurrentCommunication", "DoctorCity"}) {
        const std::string want = textField(filter, key);
        if (!want.empty() && textField(row, key) != want)
            return false;
    }
    const std::string like = textField(filter, "NameLike");
    const std::string name = textField(filter, "DoctorName");
    // NameLike wins over DoctorName when both are sent. "ΠΑΠ%" searches for "ΠΑΠ"; without a "%",
    // find gives npos and substr keeps the whole text.
    const std::string part = !like.empty() ? like.substr(0, like.find('%')) : name;
    if (!part.empty() && !holdsText(textField(row, "DoctorName"), part))
        return false;
    // Deleted rows stay in the register and are only hidden, unless the filter asks for them with
    // exactly "ΝΑΙ".
    return textField(filter, "IncludeDeleted") == "ΝΑΙ" || textField(row, "Deleted") != "ΝΑΙ";
}

// About 120 outside doctors: the sample ones, then more made from Greek
// names, spread over the specialties, cities and cooperation kinds.
Json doctorsRegisterRows(const Json &samples)
{
    Json out = samples;
    const char *surnames[] = {"ΑΝΤΩΝΙΟΥ", "ΒΑΣΙΛΕΙΟΥ", "ΓΕΩΡΓΙΟΥ", "ΔΗΜΗΤΡΙΟΥ", "ΕΥΑΓΓΕΛΟΥ", "ΖΑΦΕΙΡΙΟΥ", "ΗΛΙΟΠΟΥΛΟΣ",
                              "ΘΕΟΔΩΡΟΥ", "ΙΩΑΝΝΙΔΗΣ", "ΚΑΡΑΛΗΣ", "ΛΑΜΠΡΟΥ", "ΜΑΥΡΙΔΗΣ", "ΝΙΚΟΛΑΟΥ", "ΞΕΝΑΚΗΣ",
                              "ΟΙΚΟΝΟΜΟΥ", "ΠΑΠΑΔΑΚΗΣ", "ΡΑΛΛΗΣ", "ΣΤΑΥΡΟΥ", "ΤΣΑΚΙΡΗΣ", "ΦΩΤΙΟΥ"};
    const char *names[] = {"ΕΛΕΝΗ", "ΓΙΩΡΓΟΣ", "ΜΑΡΙΑ", "ΝΙΚΟΣ", "ΚΑΤΕΡΙΝΑ", "ΔΗΜΗΤΡΗΣ"};
    // At least one sample is needed, since at(0) throws on an empty array. The reference points
    // into samples, not out, so the push_back calls below cannot invalidate it.
    const Json &base = samples.at(0);
    // The samples count towards the 120, so fewer rows are made when there are more of them, and
    // none from 120 samples up.
    for (int i = 0; out.size() < 120; ++i) {
        // Starting from a copy gives each made row the first sample's value in any field not set
        // below.
        Json row = base;
        // The surname changes with each row and the first name shifts by one more every 20 rows:
        // row 0 is ΑΝΤΩΝΙΟΥ ΕΛΕΝΗ, row 20 ΑΝΤΩΝΙΟΥ ΝΙΚΟΣ. Row 40 gives ΕΛΕΝΗ again, so names are
        // not unique.
        const std::string name = std::string(surnames[i % 20]) + " " + names[(i / 20 + i) % 6];
        // With at least one sample, at most 119 rows are made, so these ids run from 100 to 218 at
        // the highest, below the 500 where saved doctors start.
        row["Doctor"] = std::to_string(100 + i);
        row["DoctorName"] = "Δρ. " + name;
        row["DoctorHospitalName"] = name;
        row["DoctorSpecialty"] = std::to_string(1 + i % 5);
        row["DoctorCity"] = std::to_string(1 + i % 10);
        row["DoctorInstitution"] = std::to_string(1 + i % 3);
        row["DoctorCooperation"] = std::to_string(1 + i % 3);
        // State and active flag share one condition so that they agree: rows 8, 17, 26 and so on
        // are inactive.
        row["DoctorState"] = i % 9 == 8 ? "2" : "1";
        row["DoctorActive"] = i % 9 == 8 ? "ΟΧΙ" : "ΝΑΙ";
        row["DoctorLogistirioStatus"] = std::to_string(i % 2);
        row["DoctorMobile"] = "69" + std::to_string(44000000 + i * 1013);
        row["DoctorEmail"] = "iatros" + std::to_string(100 + i) + "@example.gr";
        row["DoctorPhone"] = "210" + std::to_string(6000000 + i * 37);
        row["Deleted"] = i % 23 == 22 ? "ΝΑΙ" : "ΟΧΙ";
        out.push_back(row);
    }
    return out;
}

} // namespace

DEVSERVER_ROUTES(doctors_register)
{
    Clinic &clinic = Clinic::of(ctx);
    {
        std::lock_guard lock(clinic.mutex);
        // The new array is built in full from the old one before the assignment replaces it.
        clinic.doctors = doctorsRegisterRows(clinic.doctors);
    }
    // The register's new doctors are numbered from here.
    const long long firstNew = 500;
    // The save passes the same number to issueId, so both must keep using this one constant.
    ctx.ids->expect("Doctor", firstNew);
    refuseAs(doctorsRefused, {"/doctors/list", "/doctors/detail", "/doctors"});

    server.Post("/doctors/list", [&clinic](const httplib::Request &req, httplib::Response &res) {
        const auto body = jsonBody(req, res);
        if (!body)
            return;
        const PageAsked paging = pageAsked(*body, "PageKey", "PageMaxSize", 25, std::numeric_limits<long long>::max());
        if (pagingRefused(req, res, paging))
            return;
        // A missing Filter, or one that is not an object, counts as an empty one.
        const Json *filterGiven = grid::find(*body, "Filter");
        const Json filter = filterGiven && filterGiven->is_object() ? *filterGiven : Json::object();
        Json all = Json::array();
        {
            // Matches are copied under the lock, so paging and the reply can work on them after it
            // is released.
            std::lock_guard lock(clinic.mutex);
            for (const Json &row : clinic.doctors)
                if (doctorMatches(row, filter))
                    all.push_back(row);
        }
        Json rows = Json::array();
        const auto [first, last] = pageRows(paging, all.size());
        for (std::size_t i = first; i < last; ++i)
            rows.push_back(all[i]);
        const long long total = (long long)all.size();
        const long long pages = pageCount(paging, std::size_t(total));
        Json reply;
        reply["ResultCode"] = "0";
        reply["Errors"] = Json::array();
        // TotalMatches counts the matches before paging, Rows only those on this page.
        reply["Metrics"] = {{"TotalMatches", std::to_string(all.size())}, {"PageCount", std::to_string(pages)}, {"Rows", std::to_string(rows.size())}};
        reply["Data"] = rows;
        sendJson(res, 200, reply);
    });

    server.Post("/doctors/detail", [&clinic](const httplib::Request &req, httplib::Response &res) {
        const auto body = jsonBody(req, res);
        if (!body)
            return;
        const Json *filter = grid::find(*body, "Filter");
        // The lookup goes by id alone, so a deleted doctor is found as well. An empty or unknown
        // id gives empty Data with ResultCode "0".
        const std::string id = filter ? textField(*filter, "Doctor") : std::string();
        Json rows = Json::array();
        std::lock_guard lock(clinic.mutex);
        for (const Json &row : clinic.doctors)
            if (!id.empty() && textField(row, "Doctor") == id)
                rows.push_back(row);
        sendJson(res, 200, Json{{"ResultCode", "0"}, {"Errors", Json::array()}, {"Data", rows}});
    });

    // A Match with a doctor id means an update, none means a new doctor. The register's own
    // refusals go out as HTTP 200 and differ by ResultCode.
    server.Post("/doctors", [&clinic, firstNew](const httplib::Request &req, httplib::Response &res) {
        const auto body = jsonBody(req, res);
        if (!body)
            return;
        if (textField(*body, "ActiveUser").empty()) {
            sendJson(res, 200, Json{{"ResultCode", "9"}, {"Errors", Json::array({"Λείπει ο χρήστης."})}});
            return;
        }
        const Json *given = grid::find(*body, "Data");
        // An absent Data passes here and is then refused for its missing name; a null one is
        // refused here.
        if (given && (!given->is_object() || !keyNotScalar(*given).empty())) {
            sendRefused(req, res, wrongTypeMessage(given->is_object() ? keyNotScalar(*given) : "Data", "κείμενο"));
            return;
        }
        const Json data = given ? *given : Json::object();
        // The name is required for updates too, even when only another field changes.
        if (textField(data, "DoctorName").empty()) {
            sendJson(res, 200, Json{{"ResultCode", "12"}, {"Errors", Json::array({"Το ονοματεπώνυμο του ιατρού είναι υποχρεωτικό."})}});
            return;
        }
        const Json *match = grid::find(*body, "Match");
        const std::string id = match ? textField(*match, "Doctor") : std::string();
        // Held from the search to the insert, so row stays valid while it is changed and no other
        // request alters the list in between.
        std::lock_guard lock(clinic.mutex);
        for (Json &row : clinic.doctors) {
            if (!id.empty() && textField(row, "Doctor") == id) {
                // Only the keys sent are overwritten; the stored row keeps its others.
                for (const auto &[k, v] : data.items())
                    row[k] = v;
                sendJson(res, 200, Json{{"ResultCode", "2"}, {"Errors", Json::array()}, {"Data", Json::array({row})}});
                return;
            }
        }
        // A store for a doctor that does not exist is refused, never inserted.
        if (!id.empty()) {
            sendJson(res, 200, Json{{"ResultCode", "14"}, {"Errors", Json::array({"Δεν βρέθηκε ιατρός με κωδικό " + id + "."})}});
            return;
        }
        Json row = data;
        // Set after the copy of data, so an id or Deleted value sent by the client does not reach
        // a new row.
        row["Doctor"] = std::to_string(clinic.issueId("Doctor", firstNew));
        row["Deleted"] = "ΟΧΙ";
        clinic.doctors.push_back(row);
        sendJson(res, 200, Json{{"ResultCode", "1"}, {"Errors", Json::array()}, {"Data", Json::array({row})}});
    });
}
