// The patient register: pages of patients, one patient, the save, the account
// synchronisation and the AMKA check, over the clinic's patients.

#include "clinic.h"
#include "text_match.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QString>

#include <algorithm>
#include <chrono>
#include <limits>
#include <thread>

using namespace devserver;

namespace {

QString q(const std::string &s) { return QString::fromStdString(s); }

QDate readDate(const std::string &s)
{
    const std::string iso = isoDay(s);
    return QDate::fromString(q(iso), QStringLiteral("yyyy-MM-dd"));
}

bool patientMatches(const Json &row, const Json &filter)
{
    if (!filter.is_object())
        return textField(row, "Deleted") != "1";
    bool includeDeleted = false;
    for (const auto &[key, wanted] : filter.items()) {
        const std::string w = textOf(wanted);
        if (w.empty())
            continue;
        const QString have = q(textField(row, key.c_str()));
        const QString want = q(w);
        if (key == "IncludeDeleted") {
            includeDeleted = want == u"ΝΑΙ" || want == u"Y" || want == u"1";
        } else if (key == "PatientName") {
            if (!holdsText(textField(row, key.c_str()), w))
                return false;
        } else if (key == "NameLike") {
            if (!likeText(textField(row, "PatientName"), w))
                return false;
        } else if (key == "AMKA") {
            if (!have.startsWith(want))
                return false;
        } else if (key == "DOBFrom" || key == "DOBTo") {
            const QDate limit = readDate(w), dob = readDate(textField(row, "DOB"));
            if (limit.isValid() && (!dob.isValid() || (key == "DOBFrom" ? dob < limit : dob > limit)))
                return false;
        } else if (row.contains(key)) {
            if (have != want)
                return false;
        }
    }
    return includeDeleted || textField(row, "Deleted") != "1";
}

long long patientNumber(const Json &body, const char *key, long long fallback)
{
    return wholeNumber(textField(body, key), fallback);
}

Json reply(const std::string &code, Json data, Json metrics = Json::object(), Json errors = Json::array())
{
    return Json{{"Eligible", "1"},       {"ResultCode", code},          {"Message", ""},
                {"Warnings", Json::array()}, {"Errors", std::move(errors)}, {"CorrelationId", "dev"},
                {"Metrics", std::move(metrics)}, {"Derived", {{"Entity", "Patient"}}}, {"Stack", Json::array()},
                {"Data", std::move(data)}};
}

// A refused request in the register's envelope: no rows, the message among
// its "Errors", the result code the status.
Json patientsRefused(const std::string &message, int status)
{
    Json refused = reply(std::to_string(status), Json::array(), Json::object(), Json::array({message}));
    refused["Message"] = message;
    return refused;
}

// The patient row's keys a save writes: every key of the row but those the
// register keeps itself.
const char *const kPatientSavedKeys[] = {
    "PatientName", "DOB", "GenderId", "AMKA", "IsForeignerId", "FatherName", "FatherMobile", "FatherEmail", "MotherName",
    "MotherMobile", "MotherEmail", "Address", "CityId", "Phone", "Notes", "PrimaryInsuranceId", "SecondaryInsuranceId",
    "FamilyStatusId", "AttendanceId", "RecommenderDoctorId", "SystemRecommenderDoctorId", "FamilyDoctorId", "InsurerId", "Deleted"};

// The child's own name in the name the admission wizard sends: it joins the
// last and first names and then the father's and the mother's, each trimmed,
// one space apart (two where the father's is missing), and sends the
// parents' names beside it. The parents' names at its end are taken off.
std::string childName(const std::string &joined, const std::string &father, const std::string &mother)
{
    std::string parents = " " + father + " " + mother;
    parents.erase(parents.find_last_not_of(' ') + 1);
    if (parents.empty() || joined.size() <= parents.size() || joined.compare(joined.size() - parents.size(), parents.size(), parents) != 0)
        return joined;
    return trimmedText(joined.substr(0, joined.size() - parents.size()));
}

// The codes a patient's row keeps, each of a list the register names it
// from: a list of lookups.json by its pk, or an enumeration by its value.
std::vector<Named> patientCodes(const Json &lookups)
{
    static const std::pair<const char *, const char *> lists[] = {
        {"CityId", "cities"},           {"FamilyDoctorId", "allDoctors"},       {"RecommenderDoctorId", "allDoctors"},
        {"SystemRecommenderDoctorId", "allDoctors"}, {"PrimaryInsuranceId", "insurances"}, {"SecondaryInsuranceId", "insurances"},
        {"InsurerId", "insurers"}};
    static const std::pair<const char *, const char *> enumerations[] = {
        {"GenderId", "Gender"}, {"IsForeignerId", "YesNo"}, {"FamilyStatusId", "FamilyStatus"}, {"AttendanceId", "Attendance"}};
    std::vector<Named> named;
    for (const auto &[key, list] : lists)
        named.push_back(Named::code(key, lookups.at(list), "pk"));
    for (const auto &[key, enumeration] : enumerations)
        named.push_back(Named::code(key, lookups.at("enums").at(enumeration), "value"));
    return named;
}

// Whether a parent's name sent tells a patient apart from one of the same
// name: one given that the stored patient does not have.
bool patientToldApart(const std::string &sent, const std::string &stored) { return !sent.empty() && !sameText(sent, stored); }

} // namespace

DEVSERVER_ROUTES(patients)
{
    Clinic &clinic = Clinic::of(ctx);

    refuseAs(patientsRefused, {"/patients/list", "/patients/detail", "/patients"});

    server.Post("/patients/list", [&clinic](const httplib::Request &req, httplib::Response &res) {
        const auto body = jsonBody(req, res);
        if (!body)
            return;
        const PageAsked paging = pageAsked(*body, "PageKey", "PageMaxSize", 50, std::numeric_limits<long long>::max());
        if (pagingRefused(req, res, paging))
            return;
        const Json filter = body->contains("Filter") ? (*body)["Filter"] : Json();
        std::lock_guard lock(clinic.mutex);
        std::vector<const Json *> hits;
        for (const Json &row : clinic.patients)
            if (patientMatches(row, filter))
                hits.push_back(&row);
        // "Patient DESC": the newest patients first.
        std::stable_sort(hits.begin(), hits.end(), [](const Json *a, const Json *b) {
            return std::stoll(textField(*a, "Patient")) > std::stoll(textField(*b, "Patient"));
        });
        const auto counts = clinic.hospCounts();
        const long long total = (long long)hits.size();
        const long long pages = pageCount(paging, std::size_t(total));
        Json out = Json::array();
        const auto [first, last] = pageRows(paging, hits.size());
        for (std::size_t i = first; i < last; ++i)
            out.push_back(clinic.patientRow(*hits[i], counts));
        Json metrics{{"Rows", std::to_string(out.size())}, {"PageKey", std::to_string(paging.page)},
                     {"PageMaxSize", std::to_string(paging.size)}, {"TotalMatches", std::to_string(total)},
                     {"PageCount", std::to_string(pages)}};
        sendJson(res, 200, reply("0", std::move(out), std::move(metrics)));
    });

    server.Post("/patients/detail", [&clinic](const httplib::Request &req, httplib::Response &res) {
        const auto body = jsonBody(req, res);
        if (!body)
            return;
        const Json filter = body->contains("Filter") ? (*body)["Filter"] : Json::object();
        const long long top = patientNumber(*body, "Top", 50);
        Json f = Json::object();
        if (filter.is_object())
            for (const auto &[k, v] : filter.items())
                if (!v.is_null())
                    f[k] = v;
        f["IncludeDeleted"] = "ΝΑΙ";
        std::lock_guard lock(clinic.mutex);
        const auto counts = clinic.hospCounts();
        Json out = Json::array();
        for (const Json &row : clinic.patients) {
            if ((long long)out.size() >= top)
                break;
            if (f.contains("Patient") && textField(row, "Patient") != textOf(f["Patient"]))
                continue;
            if (patientMatches(row, f))
                out.push_back(clinic.patientRow(row, counts));
        }
        sendJson(res, 200, reply("0", std::move(out)));
    });

    server.Post("/patients", [&clinic](const httplib::Request &req, httplib::Response &res) {
        const auto body = jsonBody(req, res);
        if (!body)
            return;
        Json incoming = body->contains("Data") && (*body)["Data"].is_object() ? (*body)["Data"] : Json::object();
        // A saved value is a text (or a number, as the register's card may hold one).
        for (const char *key : kPatientSavedKeys)
            if (incoming.contains(key) && incoming.at(key).is_structured()) {
                sendRefused(req, res, wrongTypeMessage(key, "κείμενο"));
                return;
            }
        const std::string user = textField(*body, "ActiveUser");
        const std::string now = QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")).toStdString();
        const std::string match = body->contains("Match") ? textField((*body)["Match"], "Patient") : textField(incoming, "Patient");
        const std::string father = trimmedText(textField(incoming, "FatherName")), mother = trimmedText(textField(incoming, "MotherName"));
        std::string name = QString::fromStdString(textField(incoming, "PatientName")).trimmed().toStdString();
        // The admission wizard (which sends no "Match") joins the parents'
        // names to the child's: the child is registered under its own.
        if (!body->contains("Match") && incoming.contains("PatientName")) {
            name = childName(name, father, mother);
            incoming["PatientName"] = name;
        }
        // Folded once, before the lock: compared with every patient's name.
        const FoldedText folded(name);
        std::lock_guard lock(clinic.mutex);
        // What the patient would name is the register's: a value the save
        // leaves as it was is not judged again.
        if (const WriteRefusal unnamed = unnamedValue(incoming, match.empty() ? nullptr : clinic.patient(match), patientCodes(clinic.lookups))) {
            sendRefused(req, res, unnamed->second);
            return;
        }

        auto apply = [&](Json &row) {
            for (const char *key : kPatientSavedKeys)
                if (incoming.contains(key) && !incoming[key].is_object())
                    row[key] = textOf(incoming[key]);
            row["ModifiedBy"] = user;
            row["ModifiedAt"] = now;
        };

        if (name.empty()) {
            sendJson(res, 200, reply("0", Json::array(), Json::object(), Json::array({"Το ονοματεπώνυμο του ασθενή είναι υποχρεωτικό."})));
            return;
        }
        if (!match.empty()) {
            if (Json *row = clinic.patient(match)) {
                apply(*row);
                sendJson(res, 200, reply("2", Json::array({clinic.patientRow(*row, clinic.hospCounts())}), {{"Updated", "1"}}));
                return;
            }
            sendJson(res, 200, reply("0", Json::array(), Json::object(), Json::array({"Ο ασθενής " + match + " δεν βρέθηκε."})));
            return;
        }
        // A namesake is the same patient unless a parent's name sent tells them apart.
        for (const Json &row : clinic.patients)
            if (folded.comparedWith(textField(row, "PatientName")) == 0 && !patientToldApart(father, textField(row, "FatherName")) &&
                !patientToldApart(mother, textField(row, "MotherName"))) {
                sendJson(res, 200, reply("12", Json::array(), Json::object(),
                                         Json::array({"Υπάρχει ήδη ασθενής με το ίδιο ονοματεπώνυμο (" + textField(row, "Patient") + ")."})));
                return;
            }
        Json &row = clinic.addPatient();
        row["CreatedBy"] = user;
        row["CreatedAt"] = now;
        for (const char *key : kPatientSavedKeys)
            if (!row.contains(key))
                row[key] = "";
        row["Deleted"] = "0";
        apply(row);
        sendJson(res, 200, reply("1", Json::array({clinic.patientRow(row, clinic.hospCounts())}), {{"Inserted", "1"}}));
    });

    server.Post("/patients/account_sync", [](const httplib::Request &, httplib::Response &res) {
        // Long enough for the page's busy veil to be seen.
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        sendJson(res, 200, Json::object());
    });

    // Answers the AMKA as it should be written (eleven digits), or why not.
    server.Post("/patients/validate_amka", [](const httplib::Request &req, httplib::Response &res) {
        const auto body = jsonBody(req, res);
        if (!body)
            return;
        const QString amka = q(textField(*body, "AMKA")).trimmed();
        static const QRegularExpression digits(QStringLiteral("^[0-9]{1,11}$"));
        if (!digits.match(amka).hasMatch()) {
            res.set_content("Μη έγκυρο ΑΜΚΑ", "text/plain; charset=utf-8");
            return;
        }
        res.set_content(amka.rightJustified(11, QLatin1Char('0')).toStdString(), "text/plain; charset=utf-8");
    });
}
