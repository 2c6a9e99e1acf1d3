// The patient register: pages of patients, one patient, the save, the account
// synchronisation and the AMKA check, over a few hundred generated patients.

#include "devserver.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QString>

#include <algorithm>
#include <chrono>
#include <thread>

using namespace devserver;

namespace {

QString q(const std::string &s) { return QString::fromStdString(s); }

std::string nameOf(const Json &list, const std::string &pk)
{
    for (const Json &e : list)
        if (textField(e, "pk") == pk)
            return textField(e, "name");
    return {};
}

QDate readDate(const std::string &s)
{
    QDate d = QDate::fromString(q(s), QStringLiteral("dd/MM/yyyy"));
    if (!d.isValid())
        d = QDate::fromString(q(s).left(10), QStringLiteral("yyyy-MM-dd"));
    return d;
}

// Age as the stored procedure writes it, with its parts.
void putAge(Json &row, const QDate &dob)
{
    const QDate today = QDate::currentDate();
    const qint64 days = dob.isValid() ? std::max<qint64>(0, dob.daysTo(today)) : 0;
    const qint64 years = days / 365, months = (days % 365) / 30, rest = (days % 365) % 30;
    row["Age"] = years > 0 ? std::to_string(years) + (years == 1 ? " έτους" : " ετών")
                           : std::to_string(months) + (months == 1 ? " μηνός" : " μηνών");
    row["AgeValue"] = Json{{"Years", std::to_string(years)}, {"Months", std::to_string(months)},
                           {"Days", std::to_string(rest)}, {"TotalDays", std::to_string(days)}};
}

struct Lookups {
    Json enums, cities, doctors, insurances, insurers;
};

// The description keys follow the code keys.
void describeRow(Json &row, const Lookups &l)
{
    row["Gender"] = enumDescription(l.enums["Gender"], textField(row, "GenderId"));
    row["IsForeigner"] = enumDescription(l.enums["YesNo"], textField(row, "IsForeignerId"));
    row["City"] = nameOf(l.cities, textField(row, "CityId"));
    row["PrimaryInsurance"] = nameOf(l.insurances, textField(row, "PrimaryInsuranceId"));
    row["SecondaryInsurance"] = nameOf(l.insurances, textField(row, "SecondaryInsuranceId"));
    row["FamilyStatus"] = enumDescription(l.enums["FamilyStatus"], textField(row, "FamilyStatusId"));
    row["Attendance"] = enumDescription(l.enums["Attendance"], textField(row, "AttendanceId"));
    row["RecommenderDoctor"] = nameOf(l.doctors, textField(row, "RecommenderDoctorId"));
    row["SystemRecommenderDoctor"] = nameOf(l.doctors, textField(row, "SystemRecommenderDoctorId"));
    row["FamilyDoctor"] = nameOf(l.doctors, textField(row, "FamilyDoctorId"));
    row["Insurer"] = nameOf(l.insurers, textField(row, "InsurerId"));
    putAge(row, readDate(textField(row, "DOB")));
}

// The 43 keys of a patient row, in the backend's order.
const char *const kRowKeys[] = {
    "Patient", "PatientName", "DOB", "Age", "AgeValue", "GenderId", "Gender", "AMKA", "IsForeignerId", "IsForeigner",
    "FatherName", "FatherMobile", "FatherEmail", "MotherName", "MotherMobile", "MotherEmail", "Address", "CityId", "City",
    "Phone", "Notes", "PrimaryInsuranceId", "PrimaryInsurance", "SecondaryInsuranceId", "SecondaryInsurance",
    "FamilyStatusId", "FamilyStatus", "AttendanceId", "Attendance", "RecommenderDoctorId", "RecommenderDoctor",
    "SystemRecommenderDoctorId", "SystemRecommenderDoctor", "FamilyDoctorId", "FamilyDoctor", "InsurerId", "Insurer",
    "HospCount", "CreatedBy", "CreatedAt", "ModifiedBy", "ModifiedAt", "Deleted"};

Json ordered(const Json &row)
{
    Json out = Json::object();
    for (const char *k : kRowKeys) {
        auto it = row.find(k);
        out[k] = it == row.end() ? (std::string(k) == "AgeValue" ? Json::object() : Json("")) : *it;
    }
    return out;
}

Json generate(const Json &data, const Lookups &l)
{
    const Json &boys = data.at("boys"), &girls = data.at("girls"), &surnames = data.at("surnames");
    const Json &streets = data.at("streets"), &notes = data.at("notes");
    const int count = data.value("count", 300);
    Json rows = Json::array();
    unsigned seed = 20240611;
    auto next = [&seed](unsigned n) {
        seed = seed * 1103515245u + 12345u;
        return (seed / 65536u) % n;
    };
    auto pk = [&next](const Json &list) { return textField(list[next(unsigned(list.size()))], "pk"); };
    const QDate today = QDate::currentDate();
    for (int i = 0; i < count; ++i) {
        const bool girl = next(2) == 1;
        const Json &pair = surnames[next(unsigned(surnames.size()))];
        const std::string surname = pair[girl ? 1 : 0];
        const std::string first = (girl ? girls : boys)[next(12)];
        const std::string father = std::string(boys[next(12)]);
        const std::string mother = std::string(girls[next(12)]);
        const QDate dob = today.addDays(-qint64(30 + next(16 * 365)));
        const std::string id = std::to_string(10001 + i);
        Json row = Json::object();
        row["Patient"] = id;
        row["PatientName"] = surname + " " + first;
        row["DOB"] = dob.toString(QStringLiteral("dd/MM/yyyy")).toStdString();
        row["GenderId"] = girl ? "2" : "1";
        const bool foreigner = i % 17 == 5;
        row["IsForeignerId"] = foreigner ? "1" : "0";
        row["AMKA"] = foreigner ? "" : dob.toString(QStringLiteral("ddMMyy")).toStdString() + std::to_string(10000 + next(89999));
        row["FatherName"] = pair[0].get<std::string>() + " " + father;
        row["FatherMobile"] = "69" + std::to_string(40000000 + next(9999999));
        row["FatherEmail"] = i % 3 == 0 ? "" : "pateras" + id + "@example.gr";
        row["MotherName"] = pair[1].get<std::string>() + " " + mother;
        row["MotherMobile"] = "69" + std::to_string(70000000 + next(9999999));
        row["MotherEmail"] = i % 4 == 0 ? "" : "mitera" + id + "@example.gr";
        row["Address"] = streets[next(unsigned(streets.size()))].get<std::string>() + " " + std::to_string(1 + next(180));
        row["CityId"] = pk(l.cities);
        row["Phone"] = "210" + std::to_string(1000000 + next(8999999));
        row["Notes"] = notes[next(unsigned(notes.size()))];
        row["PrimaryInsuranceId"] = i % 3 == 0 ? "" : pk(l.insurances);
        row["SecondaryInsuranceId"] = i % 5 == 0 ? pk(l.insurances) : "";
        row["FamilyStatusId"] = textField(l.enums["FamilyStatus"][next(unsigned(l.enums["FamilyStatus"].size()))], "value");
        row["AttendanceId"] = textField(l.enums["Attendance"][next(unsigned(l.enums["Attendance"].size()))], "value");
        row["RecommenderDoctorId"] = pk(l.doctors);
        row["SystemRecommenderDoctorId"] = pk(l.doctors);
        row["FamilyDoctorId"] = pk(l.doctors);
        row["InsurerId"] = pk(l.insurers);
        row["HospCount"] = std::to_string(next(5));
        const QDateTime created = QDateTime(dob.addDays(next(30)), QTime(8 + int(next(10)), int(next(60)), int(next(60))));
        row["CreatedBy"] = "dpapadopoulos";
        row["CreatedAt"] = created.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")).toStdString();
        row["ModifiedBy"] = i % 2 ? "mgeorgiou" : "dpapadopoulos";
        row["ModifiedAt"] = created.addDays(next(400)).toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")).toStdString();
        row["Deleted"] = i % 29 == 11 ? "1" : "0";
        describeRow(row, l);
        rows.push_back(ordered(row));
    }
    return rows;
}

// SQL's LIKE with "%" only, case-insensitive.
bool like(const QString &value, const QString &pattern)
{
    QString rx;
    const QStringList parts = pattern.split(QLatin1Char('%'));
    for (int i = 0; i < parts.size(); ++i) {
        if (i)
            rx += QStringLiteral(".*");
        rx += QRegularExpression::escape(parts[i]);
    }
    return QRegularExpression(QLatin1Char('^') + rx + QLatin1Char('$'),
                              QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption)
        .match(value)
        .hasMatch();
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
            if (!have.contains(want, Qt::CaseInsensitive))
                return false;
        } else if (key == "NameLike") {
            if (!like(q(textField(row, "PatientName")), want))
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
    const std::string s = textField(body, key);
    try {
        size_t used = 0;
        const long long n = std::stoll(s, &used);
        return used == s.size() ? n : fallback;
    } catch (...) {
        return fallback;
    }
}

Json reply(const std::string &code, Json data, Json metrics = Json::object(), Json errors = Json::array())
{
    return Json{{"Eligible", "1"},       {"ResultCode", code},          {"Message", ""},
                {"Warnings", Json::array()}, {"Errors", std::move(errors)}, {"CorrelationId", "dev"},
                {"Metrics", std::move(metrics)}, {"Derived", {{"Entity", "Patient"}}}, {"Stack", Json::array()},
                {"Data", std::move(data)}};
}

} // namespace

DEVSERVER_ROUTES(patients)
{
    struct State {
        std::mutex mutex;
        Lookups lookups;
        Json rows;
    };
    auto state = std::make_shared<State>();
    const Json data = ctx.loadData("patients.json");
    const Json lists = ctx.loadData("lookups.json");
    state->lookups = Lookups{lists.at("enums"), lists.at("cities"), lists.at("doctors"), lists.at("insurances"), lists.at("insurers")};
    state->rows = generate(data, state->lookups);
    // The patients of the admission wizard's pending visits, whose AMKAs the visits name.
    // Held by name: a range over a member of a temporary would dangle.
    const Json admissions = ctx.loadData("admissions.json");
    for (Json row : admissions.at("patients")) {
        describeRow(row, state->lookups);
        state->rows.push_back(ordered(row));
    }

    server.Post("/patients/list", [state](const httplib::Request &req, httplib::Response &res) {
        const auto body = jsonBody(req, res);
        if (!body)
            return;
        const Json filter = body->contains("Filter") ? (*body)["Filter"] : Json();
        const long long size = std::max(1LL, patientNumber(*body, "PageMaxSize", 50));
        const long long page = std::max(1LL, patientNumber(*body, "PageKey", 1));
        std::lock_guard lock(state->mutex);
        std::vector<const Json *> hits;
        for (const Json &row : state->rows)
            if (patientMatches(row, filter))
                hits.push_back(&row);
        // "Patient DESC": the newest patients first.
        std::stable_sort(hits.begin(), hits.end(), [](const Json *a, const Json *b) {
            return std::stoll(textField(*a, "Patient")) > std::stoll(textField(*b, "Patient"));
        });
        const long long total = (long long)hits.size();
        const long long pages = (total + size - 1) / size;
        Json out = Json::array();
        for (long long i = (page - 1) * size; i < total && i < page * size; ++i)
            out.push_back(*hits[size_t(i)]);
        Json metrics{{"Rows", std::to_string(out.size())}, {"PageKey", std::to_string(page)},
                     {"PageMaxSize", std::to_string(size)}, {"TotalMatches", std::to_string(total)},
                     {"PageCount", std::to_string(pages)}};
        sendJson(res, 200, reply("0", std::move(out), std::move(metrics)));
    });

    server.Post("/patients/detail", [state](const httplib::Request &req, httplib::Response &res) {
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
        std::lock_guard lock(state->mutex);
        Json out = Json::array();
        for (const Json &row : state->rows) {
            if ((long long)out.size() >= top)
                break;
            if (f.contains("Patient") && textField(row, "Patient") != textOf(f["Patient"]))
                continue;
            if (patientMatches(row, f))
                out.push_back(row);
        }
        sendJson(res, 200, reply("0", std::move(out)));
    });

    server.Post("/patients", [state](const httplib::Request &req, httplib::Response &res) {
        const auto body = jsonBody(req, res);
        if (!body)
            return;
        const Json incoming = body->contains("Data") && (*body)["Data"].is_object() ? (*body)["Data"] : Json::object();
        const std::string user = textField(*body, "ActiveUser");
        const std::string now = QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")).toStdString();
        const std::string match = body->contains("Match") ? textField((*body)["Match"], "Patient") : textField(incoming, "Patient");
        const std::string name = QString::fromStdString(textField(incoming, "PatientName")).trimmed().toStdString();
        std::lock_guard lock(state->mutex);

        auto apply = [&](Json &row) {
            for (const char *k : kRowKeys) {
                const std::string key = k;
                if (key == "Patient" || key == "AgeValue" || key == "Age" || key == "HospCount" || key == "CreatedBy"
                    || key == "CreatedAt" || key == "ModifiedBy" || key == "ModifiedAt")
                    continue;
                if (incoming.contains(key) && !incoming[key].is_object())
                    row[key] = textOf(incoming[key]);
            }
            row["ModifiedBy"] = user;
            row["ModifiedAt"] = now;
            describeRow(row, state->lookups);
            row = ordered(row);
        };

        if (name.empty()) {
            sendJson(res, 200, reply("0", Json::array(), Json::object(), Json::array({"Το ονοματεπώνυμο του ασθενή είναι υποχρεωτικό."})));
            return;
        }
        if (!match.empty()) {
            for (Json &row : state->rows) {
                if (textField(row, "Patient") == match) {
                    apply(row);
                    sendJson(res, 200, reply("2", Json::array({row}), {{"Updated", "1"}}));
                    return;
                }
            }
            sendJson(res, 200, reply("0", Json::array(), Json::object(), Json::array({"Ο ασθενής " + match + " δεν βρέθηκε."})));
            return;
        }
        for (const Json &row : state->rows)
            if (QString::fromStdString(textField(row, "PatientName")).compare(q(name), Qt::CaseInsensitive) == 0) {
                sendJson(res, 200, reply("12", Json::array(), Json::object(),
                                         Json::array({"Υπάρχει ήδη ασθενής με το ίδιο ονοματεπώνυμο (" + textField(row, "Patient") + ")."})));
                return;
            }
        long long last = 10000;
        for (const Json &row : state->rows)
            last = std::max(last, std::stoll(textField(row, "Patient")));
        Json row = Json::object();
        row["Patient"] = std::to_string(last + 1);
        row["HospCount"] = "0";
        row["CreatedBy"] = user;
        row["CreatedAt"] = now;
        row["Deleted"] = "0";
        apply(row);
        state->rows.push_back(row);
        sendJson(res, 200, reply("1", Json::array({row}), {{"Inserted", "1"}}));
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
