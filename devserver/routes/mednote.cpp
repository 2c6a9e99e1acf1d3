// Medical-note grid (W4): list, one note, writes, soft delete and restore,
// the screen's bootstrap, and the link of a new note document. The notes are
// the clinic's, each on one of its hospitalizations, whose code, patient and
// doctors a row carries as they are now.

#include "clinic.h"
#include "grid_table.h"
#include "id_ledger.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>


using namespace devserver;

namespace {

bool deleted(const Json &row) { return grid::text(row.value("deleted", Json())) == "ΝΑΙ"; }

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
        } else if (w.find('%') != std::string::npos ? !likeText(h, w) : !holdsText(h, w)) {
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

// A note without a document of its own opens the note document its case
// was linked to when it was admitted.
void mednoteDevLinkCase(Json &row, const Clinic &clinic)
{
    const Json *hosp = clinic.hosp(grid::text(row.value("mednoteHosp", Json())));
    if (hosp && grid::text(row.value("mednoteLink", Json())).empty())
        row["mednoteLink"] = textField(*hosp, "MedNoteLink");
}

// The note as a write leaves it.
Json mednoteDevWritten(const Json *stored, const Json &body)
{
    return grid::written(stored, body, {"operation", "activeUser", "mednote"});
}

// Why a write is refused for a value the server cannot name ("" when it
// names every value it changes): the status, the file's place and the
// priority are values of their enumerations, the clinic one of the clinics,
// the four roles doctors of the staff, and its dates days.
std::string mednoteDevCodeRefusal(const Json &written, const Json *stored, const Json &lookups)
{
    const Json &enums = lookups.at("enums"), &staff = lookups.at("staffDoctors");
    std::vector<Named> named{Named::code("mednoteStatus", enums.at("MednoteStatus"), "value"),
                             Named::code("mednotePhysicalFileLocation", enums.at("MednotePhysicalFileLocation"), "value"),
                             Named::code("medNotePriority", enums.at("MedNotePriority"), "value"),
                             Named::code("mednoteClinic", lookups.at("clinics"), "pk"),
                             Named::code("mednoteWriter", staff, "pk"),
                             Named::code("mednoteEditor", staff, "pk"),
                             Named::code("mednoteEditSupervisor", staff, "pk"),
                             Named::code("mednoteDraftOperator", staff, "pk")};
    for (const char *day : {"mednoteFiling", "mednoteDraftCreation", "mednoteGrammateiaStart", "mednoteGrammateiaEnd", "medNoteEditorStart",
                            "medNoteEditorEnd", "medNoteWriterStart", "medNoteWriterEnd", "medNoteSupervisorStart", "medNoteSupervisorEnd",
                            "mednoteSendDate"})
        named.push_back(Named::day(day));
    const WriteRefusal refusal = unnamedValue(written, stored, named);
    return refusal ? refusal->second : std::string();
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

// The cases a new note may belong to: the open hospitalizations.
Json mednoteDevBootstrap(const Clinic &clinic)
{
    Json cases = Json::array();
    for (const Json &c : clinic.openCases())
        cases.push_back({{"pk", std::stoll(textField(c, "hosp"))}, {"name", textField(c, "npsCode") + " " + textField(c, "patientName")}});
    return Json{{"activeHospCases", cases}};
}

// The notes of one deletion mode, as rows.
Json mednoteDevRows(const Clinic &clinic, const std::string &mode)
{
    Json out = Json::array();
    for (const Json &note : byDeletedMode(clinic.mednotes, mode))
        out.push_back(clinic.mednoteRow(note));
    return out;
}

} // namespace

DEVSERVER_ROUTES(mednote)
{
    Clinic &clinic = Clinic::of(ctx);
    auto lookups = std::make_shared<const Json>(ctx.loadData("lookups.json"));

    refuseAs(grid::refused, {"/mednote/w4/list", "/mednote/w4/detail", "/mednote/w4", "/mednote/w4/update", "/mednote/w4/soft-delete",
                             "/mednote/w4/restore"});

    server.Get("/screen/w4/data", [&clinic](const httplib::Request &, httplib::Response &res) {
        std::lock_guard lock(clinic.mutex);
        sendJson(res, 200, envelope(mednoteDevBootstrap(clinic)));
    });

    server.Post("/mednote/w4/list", [&clinic](const httplib::Request &req, httplib::Response &res) {
        const auto body = jsonBody(req, res);
        if (!body)
            return;
        const PageAsked paging = pageAsked(*body, "page", "pageSize", 25, 500);
        if (pagingRefused(req, res, paging))
            return;
        const Json filters = grid::filtersOf(*body, {"page", "pageSize", "orderBy", "orderDir", "deletedMode", "activeUser", "ActiveUser"});
        std::lock_guard lock(clinic.mutex);
        Json pool = Json::array();
        for (Json &row : mednoteDevRows(clinic, grid::textOr(*body, "deletedMode", "ACTIVE")))
            if (mednoteDevMatches(row, filters))
                pool.push_back(std::move(row));
        const auto page = grid::select(pool, Json::object(), grid::textOr(*body, "orderBy", "mednote"),
                                       grid::descending(grid::textOr(*body, "orderDir", "DESC")),
                                       paging);
        sendJson(res, 200, grid::envelope(page.rows, {{"totalRows", page.total}, {"page", page.page}, {"pageSize", page.pageSize}}));
    });

    server.Post("/mednote/w4/detail", [&clinic](const httplib::Request &req, httplib::Response &res) {
        const auto body = jsonBody(req, res);
        if (!body)
            return;
        std::lock_guard lock(clinic.mutex);
        const Json row = grid::rowById(clinic.mednotes, "mednote", grid::text(body->value("mednote", Json())));
        if (row.is_null())
            sendJson(res, 200, grid::envelope(Json::array(), Json::object(), grid::errorList("Το σημείωμα δεν βρέθηκε.")));
        else
            sendJson(res, 200, grid::envelope(Json::array({clinic.mednoteRow(row)}), {{"totalRows", 1}}));
    });

    // Every write: the operation named in the body, the note in the reply's first row.
    auto write = [&clinic, lookups](const std::string &expected) {
        return [&clinic, lookups, expected](const httplib::Request &req, httplib::Response &res) {
            const auto body = jsonBody(req, res);
            if (!body)
                return;
            const std::string operation = grid::text(body->value("operation", Json()));
            if (operation != expected) {
                sendJson(res, 200, grid::envelope(Json::array(), Json::object(), grid::errorList("Μη έγκυρη ενέργεια: " + operation)));
                return;
            }
            // A note's values are texts and numbers: a list or an object names nothing.
            if (const std::string key = keyNotScalar(*body); !key.empty()) {
                sendRefused(req, res, wrongTypeMessage(key, "κείμενο ή αριθμός"));
                return;
            }
            const std::string now = nowText("%Y-%m-%dT%H:%M:%S");
            std::lock_guard lock(clinic.mutex);
            // A note is of a stay of the clinic: a new one names it, and a
            // write that names another names one too.
            const Json *stay = grid::find(*body, "mednoteHosp");
            if ((operation == "INSERT" || stay) && !clinic.hosp(stay ? grid::text(*stay) : std::string())) {
                sendRefused(req, res, "Δεν βρέθηκε η νοσηλεία \"" + (stay ? grid::text(*stay) : std::string()) + "\" του σημειώματος.");
                return;
            }
            Json *stored = nullptr;
            if (operation != "INSERT") {
                const std::string id = grid::text(body->value("mednote", Json()));
                for (Json &row : clinic.mednotes)
                    if (!stored && grid::text(row.value("mednote", Json())) == id)
                        stored = &row;
                if (!stored) {
                    sendJson(res, 200, grid::envelope(Json::array(), Json::object(), grid::errorList("Το σημείωμα δεν βρέθηκε.")));
                    return;
                }
            }
            if (const std::string refusal = mednoteDevCodeRefusal(mednoteDevWritten(stored, *body), stored, *lookups); !refusal.empty()) {
                sendRefused(req, res, refusal);
                return;
            }
            if (operation == "INSERT") {
                Json row = mednoteDevWritten(nullptr, *body);
                row["mednote"] = clinic.issueId("mednote", grid::nextId(clinic.mednotes, "mednote"));
                row["deleted"] = nullptr;
                row["created"] = now;
                row["modified"] = now;
                row["mednoteCreationDate"] = now;
                row["mednoteModified"] = now;
                mednoteDevDescribe(row, *lookups);
                mednoteDevLinkCase(row, clinic);
                clinic.mednotes.push_back(row);
                sendJson(res, 200, grid::envelope(Json::array({clinic.mednoteRow(row)}), {{"totalRows", 1}}));
                return;
            }
            Json &row = *stored;
            if (operation == "UPDATE") {
                row = mednoteDevWritten(stored, *body);
                row["modified"] = now;
                row["mednoteModified"] = now;
                mednoteDevDescribe(row, *lookups);
                mednoteDevLinkCase(row, clinic);
            } else {
                row["deleted"] = operation == "SOFT_DELETE" ? Json("ΝΑΙ") : Json();
            }
            sendJson(res, 200, grid::envelope(Json::array({clinic.mednoteRow(row)}), {{"totalRows", 1}}));
        };
    };
    server.Post("/mednote/w4", write("INSERT"));
    server.Post("/mednote/w4/update", write("UPDATE"));
    server.Post("/mednote/w4/soft-delete", write("SOFT_DELETE"));
    server.Post("/mednote/w4/restore", write("UNDO_SOFT_DELETE"));

    // The reply is the new document's link, as plain text.
    ctx.ids->expect("mednoteLink", 1);
    server.Post("/mednote/n32/createMednoteLink", [&clinic, base = ctx.baseUrl()](const httplib::Request &req, httplib::Response &res) {
        const std::string name = req.get_param_value("filename");
        if (name.empty()) {
            res.status = 400;
            res.set_content("filename is required", "text/plain; charset=utf-8");
            return;
        }
        // A link is a document's: one never names another after a restart.
        const long long n = clinic.issueId("mednoteLink");
        res.status = 200;
        res.set_content(base + "/docs/mednote/" + std::to_string(n) + "/" + httplib::detail::encode_query_param(name),
                        "text/plain; charset=utf-8");
    });
}
