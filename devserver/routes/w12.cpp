// ER visits grid (W12): list, one visit, store, and the screen's bootstrap.
// The visits are made at start from the sample names, dated back from today,
// so the register's default window of nine days always shows rows.

#include "grid_table.h"

#include <QDate>
#include <QDateTime>
#include <QString>

using namespace devserver;

namespace {

std::string w12DevText(const Json &v) { return grid::text(v); }

// Greek and Latin text compared without regard to case.
QString w12DevFold(const std::string &s) { return QString::fromStdString(s).toCaseFolded(); }

// A LIKE pattern with "%" as any run of characters, without regard to case.
bool w12DevLike(const std::string &value, const std::string &pattern)
{
    const QString v = w12DevFold(value);
    const QStringList parts = w12DevFold(pattern).split(QLatin1Char('%'));
    qsizetype at = 0;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString &part = parts[i];
        if (part.isEmpty())
            continue;
        const qsizetype found = v.indexOf(part, at);
        if (found < 0 || (i == 0 && found != 0))
            return false;
        at = found + part.size();
    }
    return parts.last().isEmpty() || at == v.size();
}

// The name of pk among {pk, name} lookups, "" when absent.
std::string w12DevName(const Json &lookups, const std::string &pk)
{
    for (const Json &l : lookups)
        if (w12DevText(l.value("pk", Json())) == pk)
            return w12DevText(l.value("name", Json()));
    return {};
}

// Fills a row's names and descriptions from its codes.
void w12DevDescribe(Json &row, const Json &boot)
{
    row["clinicName"] = w12DevName(boot["clinics"], w12DevText(row["clinic"]));
    row["doctorName"] = w12DevName(boot["staff"], w12DevText(row["doctor"]));
    row["familyDoctorName"] = w12DevName(boot["familyDoctors"], w12DevText(row["familyDoctor"]));
    row["insuranceName"] = w12DevName(boot["insurances"], w12DevText(row["insurance"]));
    const std::string hospName = w12DevName(boot["hosps"], w12DevText(row["hosp"]));
    row["hospNpsCode"] = hospName.substr(0, hospName.find(' '));
    row["erOutcomeDescription"] = enumDescription(boot["enums"]["EROutcome"], w12DevText(row["erOutcome"]));
    row["erMatchStatusDescription"] = enumDescription(boot["enums"]["ERMatchStatus"], w12DevText(row["erMatchStatus"]));
}

Json w12DevPick(const Json &list, int i) { return list.at(size_t(i) % list.size()); }

// A few hundred visits, the newest today.
Json w12DevVisits(const Json &data)
{
    const Json &boot = data["bootstrap"];
    const Json &first = data["firstNames"];
    const Json &last = data["lastNames"];
    const QDateTime now = QDateTime::currentDateTime();
    Json rows = Json::array();
    for (int i = 0; i < 360; ++i) {
        const QDateTime when = now.addSecs(-qint64(i) * 4 * 3600 - (i % 7) * 600);
        const QDate dob = QDate::currentDate().addDays(-(400 + (i * 97) % 5000));
        char amka[32];
        std::snprintf(amka, sizeof amka, "%02d%02d%02d%05d", dob.day(), dob.month(), dob.year() % 100, 10000 + i);
        Json row = Json::object();
        row["er"] = 5000 + i;
        row["erDate"] = when.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toStdString();
        row["erExaminationTime"] = when.addSecs(1800).toString(QStringLiteral("HH:mm:ss")).toStdString();
        row["clinic"] = w12DevPick(boot["clinics"], i)["pk"];
        // Every fiftieth visit was seen by a doctor who has since left the staff list.
        row["doctor"] = i % 50 == 7 ? Json(999) : w12DevPick(boot["staff"], i / 3)["pk"];
        row["familyDoctor"] = w12DevPick(boot["familyDoctors"], i / 2)["pk"];
        row["insurance"] = w12DevPick(boot["insurances"], i / 5)["pk"];
        row["hosp"] = i % 9 == 0 ? w12DevPick(boot["hosps"], i / 9)["pk"] : Json(nullptr);
        row["erOutcome"] = w12DevPick(boot["enums"]["EROutcome"], i % 9 == 0 ? 0 : 1 + i % 2)["value"];
        row["erMatchStatus"] = w12DevPick(boot["enums"]["ERMatchStatus"], i % 4 == 3 ? 1 : 0)["value"];
        row["erGradeDescription"] = i % 3 == 0 ? "Επείγον" : "Μη επείγον";
        row["erInstanceCodeNps"] = "ΕΠ" + std::to_string(88000 + i);
        row["erPerformingNps"] = "ΠΑΡ-" + std::to_string(400 + i % 40);
        for (const char *key : {"erRefferalNps", "erDAttendingNps", "erCuractorNps", "erPrintNps", "erOrderNps",
                                "erRequestNps", "erAdressNps", "erLink", "erMedicalInfoLink", "erOcrText",
                                "erIdentityNumber", "erPassportNumber"})
            row[key] = "";
        const std::string name = w12DevText(w12DevPick(last, i)) + " " + w12DevText(w12DevPick(first, i / 7));
        row["erPatientName"] = name;
        row["erPatientNameNps"] = name;
        row["erTypeOfService"] = i % 2 ? "Εξωτερικό ιατρείο" : "Επείγοντα";
        row["erReport"] = i % 2 ? "Πυρετός 38,5°C, βήχας.\nΑκρόαση καθαρή." : "Κοιλιακό άλγος από χθες.";
        row["erComments"] = "";
        row["erMobilePhone"] = "69" + std::to_string(41000000 + i * 37);
        row["erScannedOcr"] = "ΟΧΙ";
        row["erRemakePhoto"] = "ΟΧΙ";
        row["erAmka"] = amka;
        row["erPatientDob"] = dob.toString(QStringLiteral("yyyy-MM-dd")).toStdString();
        row["deleted"] = "";
        row["erModified"] = when.addSecs(3600).toString(QStringLiteral("dd/MM/yyyy HH:mm")).toStdString();
        w12DevDescribe(row, boot);
        rows.push_back(row);
    }
    return rows;
}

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
    const QDate day = QDate::fromString(QString::fromStdString(w12DevText(row["erDate"])).left(10), QStringLiteral("yyyy-MM-dd"));
    for (const char *bound : {"DateFrom", "DateTo"}) {
        const Json *v = grid::find(body, bound);
        if (!v || w12DevText(*v).empty())
            continue;
        const QDate limit = QDate::fromString(QString::fromStdString(w12DevText(*v)), QStringLiteral("dd/MM/yyyy"));
        if (limit.isValid() && (bound[4] == 'F' ? day < limit : day > limit))
            return false;
    }
    for (const auto &[filterKey, rowKey] : {std::pair{"ERPatientName", "erPatientName"}, std::pair{"ERAMKA", "erAmka"}}) {
        const Json *v = grid::find(body, filterKey);
        const std::string wanted = v ? w12DevText(*v) : std::string();
        if (wanted.empty())
            continue;
        const std::string have = w12DevText(row.value(rowKey, Json()));
        const bool ok = wanted.find('%') != std::string::npos ? w12DevLike(have, wanted)
                                                               : w12DevFold(have).contains(w12DevFold(wanted));
        if (!ok)
            return false;
    }
    return true;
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
    struct State {
        std::mutex mutex;
        Json visits;
        Json bootstrap;
    };
    auto state = std::make_shared<State>();
    const Json data = ctx.loadData("w12.json");
    state->bootstrap = data.at("bootstrap");
    state->visits = w12DevVisits(data);

    server.Get("/screen/w12/data", [state](const httplib::Request &, httplib::Response &res) {
        std::lock_guard lock(state->mutex);
        sendJson(res, 200, envelope(state->bootstrap));
    });

    server.Post("/er/w12/list", [state](const httplib::Request &req, httplib::Response &res) {
        const auto body = jsonBody(req, res);
        if (!body)
            return;
        std::lock_guard lock(state->mutex);
        Json hits = Json::array();
        for (const Json &row : state->visits)
            if (w12DevMatches(row, *body))
                hits.push_back(row);
        const std::string orderBy = w12DevText(body->value("OrderBy", Json("erDate")));
        const bool descending = grid::lower(w12DevText(body->value("OrderDir", Json("DESC")))) != "asc";
        const auto page = grid::select(hits, Json::object(), orderBy, descending, grid::integer(grid::find(*body, "Page"), 1),
                                       grid::integer(grid::find(*body, "PageSize"), 25));
        sendJson(res, 200, grid::envelope(page.rows, {{"rowsTotal", page.total}, {"page", page.page}, {"pageSize", page.pageSize}}));
    });

    server.Post("/er/w12/detail", [state](const httplib::Request &req, httplib::Response &res) {
        const auto body = jsonBody(req, res);
        if (!body)
            return;
        std::lock_guard lock(state->mutex);
        const Json row = grid::rowById(state->visits, "er", w12DevText(body->value("ER", Json())));
        if (row.is_null()) {
            sendJson(res, 200, grid::envelope(Json::array(), Json::object(), grid::errorList("Η επίσκεψη δεν βρέθηκε.")));
            return;
        }
        sendJson(res, 200, grid::envelope(Json::array({row}), {{"rowsTotal", 1}}));
    });

    server.Post("/er/w12", [state](const httplib::Request &req, httplib::Response &res) {
        const auto body = jsonBody(req, res);
        if (!body)
            return;
        std::lock_guard lock(state->mutex);
        const std::string id = w12DevText(body->value("ER", Json()));
        Json *target = nullptr;
        if (!id.empty()) {
            for (Json &row : state->visits)
                if (w12DevText(row["er"]) == id)
                    target = &row;
            if (!target) {
                sendJson(res, 200, grid::envelope(Json::array(), Json::object(), grid::errorList("Η επίσκεψη δεν βρέθηκε.")));
                return;
            }
        } else {
            Json fresh = Json::object();
            fresh["er"] = grid::nextId(state->visits, "er");
            state->visits.push_back(fresh);
            target = &state->visits.back();
        }
        for (const auto &[bodyKey, rowKey] : kW12DevStoreKeys)
            if (const Json *v = grid::find(*body, bodyKey))
                (*target)[rowKey] = v->is_null() ? Json("") : *v;
        (*target)["erModified"] = QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm")).toStdString();
        w12DevDescribe(*target, state->bootstrap);
        const Json er = (*target)["er"];
        sendJson(res, 200, grid::envelope(Json::array({{{"er", er}, {"action", id.empty() ? "INSERT" : "UPDATE"}}}), {{"targetER", er}}));
    });
}
