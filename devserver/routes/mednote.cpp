// Medical-note grid (W4): list, one note, writes, soft delete and restore,
// the screen's bootstrap, and the link of a new note document.

#include "grid_table.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

using namespace devserver;

namespace {

bool deleted(const Json &row) { return grid::text(row.value("deleted", Json())) == "ΝΑΙ"; }

// "@today", "@today-3" or "@today+1", optionally followed by "THH:mm:ss",
// becomes that day ("yyyy-MM-dd") counted from when the server started.
Json mednoteDevDated(const Json &value, const QDate &today)
{
    if (!value.is_string())
        return value;
    const QString text = QString::fromStdString(value.get<std::string>());
    if (!text.startsWith(QLatin1String("@today")))
        return value;
    const qsizetype t = text.indexOf(QLatin1Char('T'), 6);
    const QString offset = text.mid(6, t < 0 ? -1 : t - 6);
    const QDate day = today.addDays(offset.isEmpty() ? 0 : offset.toInt());
    QString out = day.toString(QStringLiteral("yyyy-MM-dd"));
    if (t >= 0)
        out += text.mid(t);
    return out.toStdString();
}

// A LIKE pattern with "%" as any run of characters, without regard to case.
bool mednoteDevLike(const std::string &value, const std::string &pattern)
{
    const QString v = QString::fromStdString(value).toCaseFolded();
    const QStringList parts = QString::fromStdString(pattern).toCaseFolded().split(QLatin1Char('%'));
    qsizetype at = 0;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (parts[i].isEmpty())
            continue;
        const qsizetype found = v.indexOf(parts[i], at);
        if (found < 0 || (i == 0 && found != 0))
            return false;
        at = found + parts[i].size();
    }
    return parts.last().isEmpty() || at == v.size();
}

// The list's filter keys against a note: date bounds ("yyyy-MM-dd") on the
// creation and send days, codes equal to the note's, texts as LIKE patterns
// (with "%") or contained text.
bool mednoteDevMatches(const Json &row, const Json &filters)
{
    static const std::pair<const char *, const char *> bounds[] = {{"createdFrom", "created"},
                                                                   {"createdTo", "created"},
                                                                   {"mednoteSendDateFrom", "mednoteSendDate"},
                                                                   {"mednoteSendDateTo", "mednoteSendDate"}};
    static const std::set<std::string> codes{"mednote",      "mednoteHosp",   "mednoteStatus",
                                             "mednotePhysicalFileLocation", "medNotePriority", "mednoteClinic",
                                             "mednoteWriter", "mednoteEditor", "mednoteEditSupervisor",
                                             "mednoteDraftOperator"};
    for (const auto &[key, wanted] : filters.items()) {
        const std::string w = grid::text(wanted);
        if (w.empty())
            continue;
        bool bound = false;
        for (const auto &[boundKey, column] : bounds) {
            if (key != boundKey)
                continue;
            bound = true;
            const QDate limit = QDate::fromString(QString::fromStdString(w).left(10), QStringLiteral("yyyy-MM-dd"));
            const QDate day = QDate::fromString(QString::fromStdString(grid::text(row.value(column, Json()))).left(10),
                                                QStringLiteral("yyyy-MM-dd"));
            if (!limit.isValid())
                continue;
            if (!day.isValid())
                return false;
            if (key.size() > 4 && key.compare(key.size() - 4, 4, "From") == 0 ? day < limit : day > limit)
                return false;
        }
        if (bound)
            continue;
        const Json *have = grid::find(row, key);
        if (!have)
            continue; // a filter the notes do not carry
        const std::string h = grid::text(*have);
        if (codes.count(key)) {
            if (h != w)
                return false;
        } else if (w.find('%') != std::string::npos ? !mednoteDevLike(h, w)
                                                      : !QString::fromStdString(h).toCaseFolded().contains(
                                                            QString::fromStdString(w).toCaseFolded())) {
            return false;
        }
    }
    return true;
}

// The name of a code among {pk, name} lookups or {value, description} items.
std::string mednoteDevName(const Json &list, const Json &code, const char *codeKey, const char *nameKey)
{
    for (const Json &e : list)
        if (grid::text(e.value(codeKey, Json())) == grid::text(code))
            return grid::text(e.value(nameKey, Json()));
    return {};
}

// A written note's descriptions and names follow its codes.
void mednoteDevDescribe(Json &row, const Json &lookups)
{
    const Json &enums = lookups["enums"];
    row["mednoteStatusDescription"] = mednoteDevName(enums["MednoteStatus"], row.value("mednoteStatus", Json()), "value", "description");
    row["mednotePhysicalFileLocationDescription"] =
        mednoteDevName(enums["MednotePhysicalFileLocation"], row.value("mednotePhysicalFileLocation", Json()), "value", "description");
    row["medNotePriorityDescription"] = mednoteDevName(enums["MedNotePriority"], row.value("medNotePriority", Json()), "value", "description");
    row["clinicName"] = mednoteDevName(lookups["clinics"], row.value("mednoteClinic", Json()), "pk", "name");
    for (const char *role : {"mednoteWriter", "mednoteEditor", "mednoteEditSupervisor", "mednoteDraftOperator"})
        row[std::string(role) + "Name"] = mednoteDevName(lookups["staffDoctors"], row.value(role, Json()), "pk", "name");
}

// The notes the list's "deletedMode" asks for: ACTIVE (default), DELETED or ALL.
Json byDeletedMode(const Json &notes, const std::string &mode)
{
    Json out = Json::array();
    for (const Json &row : notes)
        if (mode == "ALL" || (mode == "DELETED") == deleted(row))
            out.push_back(row);
    return out;
}

} // namespace

DEVSERVER_ROUTES(mednote)
{
    struct State {
        std::mutex mutex;
        Json notes;
        Json bootstrap;
        int links = 0;
    };
    auto state = std::make_shared<State>();
    const Json data = ctx.loadData("mednotes.json");
    const QDate today = QDate::currentDate();
    state->notes = Json::array();
    for (const Json &note : data.at("notes")) {
        Json row = Json::object();
        for (const auto &[k, v] : note.items())
            row[k] = mednoteDevDated(v, today);
        state->notes.push_back(row);
    }
    state->bootstrap = data.at("bootstrap");
    auto lookups = std::make_shared<const Json>(ctx.loadData("lookups.json"));

    server.Get("/screen/w4/data", [state](const httplib::Request &, httplib::Response &res) {
        std::lock_guard lock(state->mutex);
        sendJson(res, 200, envelope(state->bootstrap));
    });

    server.Post("/mednote/w4/list", [state](const httplib::Request &req, httplib::Response &res) {
        const auto body = jsonBody(req, res);
        if (!body)
            return;
        const Json filters = grid::filtersOf(*body, {"page", "pageSize", "orderBy", "orderDir", "deletedMode", "activeUser", "ActiveUser"});
        std::lock_guard lock(state->mutex);
        Json pool = Json::array();
        for (const Json &row : byDeletedMode(state->notes, grid::text(body->value("deletedMode", Json("ACTIVE")))))
            if (mednoteDevMatches(row, filters))
                pool.push_back(row);
        const auto page = grid::select(pool, Json::object(), body->value("orderBy", "mednote"), grid::lower(body->value("orderDir", "DESC")) != "asc",
                                       grid::integer(grid::find(*body, "page"), 1), grid::integer(grid::find(*body, "pageSize"), 25));
        sendJson(res, 200, grid::envelope(page.rows, {{"totalRows", page.total}, {"page", page.page}, {"pageSize", page.pageSize}}));
    });

    server.Post("/mednote/w4/detail", [state](const httplib::Request &req, httplib::Response &res) {
        const auto body = jsonBody(req, res);
        if (!body)
            return;
        std::lock_guard lock(state->mutex);
        const Json row = grid::rowById(state->notes, "mednote", grid::text(body->value("mednote", Json())));
        if (row.is_null())
            sendJson(res, 200, grid::envelope(Json::array(), Json::object(), grid::errorList("Το σημείωμα δεν βρέθηκε.")));
        else
            sendJson(res, 200, grid::envelope(Json::array({row}), {{"totalRows", 1}}));
    });

    // Every write: the operation named in the body, the note in the reply's first row.
    auto write = [state, lookups](const std::string &expected) {
        return [state, lookups, expected](const httplib::Request &req, httplib::Response &res) {
            const auto body = jsonBody(req, res);
            if (!body)
                return;
            const std::string operation = grid::text(body->value("operation", Json()));
            if (operation != expected) {
                sendJson(res, 200, grid::envelope(Json::array(), Json::object(), grid::errorList("Μη έγκυρη ενέργεια: " + operation)));
                return;
            }
            std::lock_guard lock(state->mutex);
            if (operation == "INSERT") {
                Json row = *body;
                row.erase("operation");
                row.erase("activeUser");
                row["mednote"] = grid::nextId(state->notes, "mednote");
                row["deleted"] = nullptr;
                const std::string now =
                    QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toStdString();
                row["created"] = now;
                row["modified"] = now;
                row["mednoteCreationDate"] = now;
                row["mednoteModified"] = now;
                // The case names the note's patient.
                for (const Json &c : state->bootstrap.value("activeHospCases", Json::array()))
                    if (grid::text(c.value("pk", Json())) == grid::text(row.value("mednoteHosp", Json()))) {
                        const std::string name = grid::text(c.value("name", Json()));
                        row["hospNpsCode"] = name.substr(0, name.find(' '));
                        row["patientName"] = name.find(' ') == std::string::npos ? "" : name.substr(name.find(' ') + 1);
                    }
                mednoteDevDescribe(row, *lookups);
                state->notes.push_back(row);
                sendJson(res, 200, grid::envelope(Json::array({row}), {{"totalRows", 1}}));
                return;
            }
            const std::string id = grid::text(body->value("mednote", Json()));
            for (Json &row : state->notes) {
                if (grid::text(row.value("mednote", Json())) != id)
                    continue;
                if (operation == "UPDATE") {
                    for (const auto &[k, v] : body->items())
                        if (k != "operation" && k != "activeUser" && k != "mednote")
                            row[k] = v;
                    row["modified"] = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toStdString();
                    row["mednoteModified"] = row["modified"];
                    mednoteDevDescribe(row, *lookups);
                } else {
                    row["deleted"] = operation == "SOFT_DELETE" ? Json("ΝΑΙ") : Json();
                }
                sendJson(res, 200, grid::envelope(Json::array({row}), {{"totalRows", 1}}));
                return;
            }
            sendJson(res, 200, grid::envelope(Json::array(), Json::object(), grid::errorList("Το σημείωμα δεν βρέθηκε.")));
        };
    };
    server.Post("/mednote/w4", write("INSERT"));
    server.Post("/mednote/w4/update", write("UPDATE"));
    server.Post("/mednote/w4/soft-delete", write("SOFT_DELETE"));
    server.Post("/mednote/w4/restore", write("UNDO_SOFT_DELETE"));

    // The reply is the new document's link, as plain text.
    server.Post("/mednote/n32/createMednoteLink", [state, base = ctx.baseUrl()](const httplib::Request &req, httplib::Response &res) {
        const std::string name = req.get_param_value("filename");
        if (name.empty()) {
            res.status = 400;
            res.set_content("filename is required", "text/plain; charset=utf-8");
            return;
        }
        std::lock_guard lock(state->mutex);
        const int n = ++state->links;
        res.status = 200;
        res.set_content(base + "/docs/mednote/" + std::to_string(n) + "/" + httplib::detail::encode_query_param(name),
                        "text/plain; charset=utf-8");
    });
}
