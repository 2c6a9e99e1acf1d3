// Mail-log grid (W57): list, one entry, create, update, and the screen's
// bootstrap. Updates need the write guard "UpdatePasskey": the value of the
// server's own ORV_MAILER_UPDATE_PASSKEY when that is set, else any
// seven-digit number.

#include "clinic.h"
#include "grid_table.h"
#include "id_ledger.h"

#include <cstdlib>
#include <ctime>

using namespace devserver;

namespace {

// The key must arrive as a JSON integer: a missing key or one sent as text, such as "1234567", is
// refused before either rule is tried. The environment is read on each call, and a variable that
// is set but empty counts as unset.
bool passkeyAccepted(const Json &body)
{
    const Json *key = grid::find(body, "UpdatePasskey");
    if (!key || !key->is_number_integer())
        return false;
    const long long value = key->get<long long>();
    // The number is compared as its plain decimal text, so the configured value has to be written
    // the same way, with no leading zeros or spaces.
    if (const char *expected = std::getenv("ORV_MAILER_UPDATE_PASSKEY"); expected && *expected)
        return std::to_string(value) == expected;
    return value >= 1000000 && value <= 9999999;
}

// Formats a moment in the server's local time zone. The buffer holds 31 characters and the
// terminator; the longest format used here, date with seconds, needs 19. A longer format has to
// enlarge it, because strftime leaves the contents unspecified when the text does not fit.
std::string mailerClock(std::time_t t, const char *format)
{
    std::tm local{};
    localtime_r(&t, &local);
    char out[32];
    std::strftime(out, sizeof out, format, &local);
    return out;
}

// About 80 entries sent over the 9 days before the server started, made from
// the sample entries, each on one of the stays (the clinic's ids): one in
// five failed and is being retried, one in eleven is deleted.
Json mailerRecentEntries(const Json &samples, const std::vector<long long> &stays)
{
    // Both samples and stays must be non-empty, since their sizes are the divisors that cycle
    // through them.
    Json out = Json::array();
    const std::time_t now = std::time(nullptr);
    const int count = 80;
    const char *errors[] = {"421 4.7.0 Try again later", "550 5.1.1 Ο παραλήπτης δεν υπάρχει", "Λήξη χρόνου σύνδεσης SMTP"};
    for (int i = 0; i < count; ++i) {
        Json row = samples[std::size_t(i) % samples.size()];
        // Entries are 9720 seconds (2 h 42 min) apart, from 777600 seconds over 80. Entry 0 was
        // sent ten minutes before the start and entry 79 about 8.9 days before, so ids grow as the
        // dates go back.
        const std::time_t sent = now - std::time_t(i) * 9 * 24 * 3600 / count - 600;
        row["mailer"] = 9101 + i;
        row["mailerPk"] = stays.at(std::size_t(i) % stays.size());
        row["sendDate"] = mailerClock(sent, "%Y-%m-%d");
        row["sendDateTime"] = mailerClock(sent, "%Y-%m-%d %H:%M:%S");
        row["created"] = mailerClock(sent - 30, "%Y-%m-%d %H:%M:%S");
        row["modified"] = mailerClock(sent, "%Y-%m-%d %H:%M:%S");
        // Entries 2, 7, 12 and so on fail. The fields below must agree with this flag: entry 7
        // gets error text 1, a retry counter of 2 and zero sent times, although as a multiple of 7
        // it would otherwise count as sent twice.
        const bool failed = i % 5 == 2;
        row["sendSuccess"] = failed ? "0" : "1";
        row["sendSuccessDescription"] = failed ? "Αποτυχία" : "Επιτυχία";
        row["errorText"] = failed ? errors[i % 3] : "";
        row["retryCounter"] = failed ? 1 + i % 3 : 0;
        row["sentTimes"] = failed ? 0 : 1 + (i % 7 == 0 ? 1 : 0);
        // Entries 10, 21, 32 up to 76 are deleted. The others hold null rather than a "no" text,
        // which the list handler has to allow for.
        row["deleted"] = i % 11 == 10 ? Json("ΝΑΙ") : Json(nullptr);
        row["comments"] = i % 11 == 10 ? "Διπλή αποστολή" : "";
        out.push_back(row);
    }
    return out;
}

// "dd/MM/yyyy[ HH:mm[:ss]]" as "yyyy-MM-dd[ HH:mm:ss]", which compares as text.
std::string mailerIsoOf(const std::string &text)
{
    // Text of another shape, including a date already in ISO order, passes through unchanged. The
    // length test also keeps the fixed substr positions below within the text.
    if (text.size() < 10 || text[2] != '/' || text[5] != '/')
        return text;
    // "05/03/2024 14:30" becomes "2024-03-05 14:30": the day parts are reordered and whatever
    // follows the tenth character is kept as it is.
    std::string iso = text.substr(6, 4) + "-" + text.substr(3, 2) + "-" + text.substr(0, 2);
    if (text.size() > 10)
        iso += text.substr(10);
    return iso;
}

// Whether a row passes one filter of the list request.
bool mailerPasses(const Json &row, const std::string &key, const std::string &wanted)
{
    static const std::pair<const char *, const char *> ranges[] = {
        {"sendDate", "sendDate"}, {"sendDateTime", "sendDateTime"}, {"created", "created"}, {"modified", "modified"}};
    for (const auto &[prefix, column] : ranges) {
        const std::string p = prefix;
        if (key == p + "From" || key == p + "To") {
            // Compared to the bound's precision: a date bound takes the whole day.
            const std::string bound = mailerIsoOf(wanted);
            // With the bound "2024-03-05", a stored "2024-03-05 14:30:00" is cut to "2024-03-05"
            // and so still meets a "To" bound. Uncut, the longer text would sort after the bound
            // and the day's entries would drop out.
            const std::string have = grid::text(row.value(column, Json())).substr(0, bound.size());
            return key == p + "From" ? have >= bound : have <= bound;
        }
    }
    const Json *have = grid::find(row, key);
    if (!have)
        return true; // a filter the sample rows do not carry
    if (wanted.find('%') != std::string::npos)
        return likeText(grid::text(*have), wanted);
    // Without a "%" the whole value must be equal; part of a text does not match.
    return grid::text(*have) == wanted;
}

// An entry as a write leaves it.
Json mailerWritten(const Json *stored, const Json &body)
{
    // Create passes a null stored entry, update the current one. The result is a separate value,
    // so the handlers can judge it before anything in the log changes.
    return grid::written(stored, body, {"ActiveUser", "UpdatePasskey", "mailer"});
}

// Why an entry as a write leaves it is refused, naming the key ("" when it
// is taken): its values are texts and numbers, its caller one of the staff
// the screen offers, its kind and flags values of their enumerations, its
// send date and time days, and an entry on a stay names one of the
// clinic's. A value left as stored is not judged again.
std::string mailerRefusal(const Json &written, const Json *stored, const Json &bootstrap, Clinic &clinic)
{
    if (const std::string key = keyNotScalar(written); !key.empty())
        return wrongTypeMessage(key, "κείμενο ή αριθμός");
    const Json &enums = bootstrap.at("enums"), &yesNo = enums.at("YesNo");
    if (const WriteRefusal refusal = unnamedValue(written, stored,
                                                  {Named::code("staffCalledBy", bootstrap.at("staff"), "pk"),
                                                   Named::code("mailerType", enums.at("MailerType"), "value"),
                                                   Named::code("sendSuccess", enums.at("MailerSendSuccess"), "value"),
                                                   Named::code("blocked", yesNo, "value"), Named::code("noReply", yesNo, "value"),
                                                   Named::code("daemon", yesNo, "value"), Named::day("sendDate"), Named::day("sendDateTime")}))
        return refusal->second;
    // A null stored entry reads as empty text, so on create any table or stay given counts as
    // changed.
    const auto field = [](const Json *row, const char *key) { return row ? grid::textOr(*row, key, "") : std::string(); };
    const std::string stay = field(&written, "mailerPk");
    // A change of table alone also counts: an entry moved to "Hosp" with its old mailerPk must
    // have that number looked up as a stay. An empty mailerPk is accepted.
    const bool changed = field(stored, "mailerTable") != field(&written, "mailerTable") || field(stored, "mailerPk") != stay;
    if (changed && field(&written, "mailerTable") == "Hosp" && !stay.empty()) {
        // The create and update handlers already hold the log's mutex here, so the order is log
        // first, then clinic. Code that takes both must keep that order or risk a deadlock.
        std::lock_guard lock(clinic.mutex);
        if (!clinic.hosp(stay))
            return "Δεν βρέθηκε η νοσηλεία \"" + shownText(stay) + "\" (mailerPk).";
    }
    return {};
}

} // namespace

DEVSERVER_ROUTES(mailer)
{
    // The mutex guards the entries, which requests may read and write at once. The bootstrap is
    // filled during set-up and only read afterwards.
    struct State {
        std::mutex mutex;
        Json mails;
        Json bootstrap;
    };
    // Shared ownership keeps the state alive in the handlers after this function returns. The
    // clinic is captured by reference instead, so it must outlive them.
    auto state = std::make_shared<State>();
    const Json data = ctx.loadData("mailer.json");
    Clinic &clinic = Clinic::of(ctx);
    std::vector<long long> stays;
    {
        // The clinic is locked just long enough to copy the stay ids out as numbers.
        std::lock_guard lock(clinic.mutex);
        for (const Json *stay : clinic.billedHosps())
            stays.push_back(wholeNumber(textField(*stay, "Hosp")));
    }
    state->mails = mailerRecentEntries(data.at("mails"), stays);
    state->bootstrap = data.at("bootstrap");

    refuseAs(grid::refused, {"/mailer/w57/list", "/mailer/w57/detail", "/mailer/w57", "/mailer/w57/update"});
    // The ledger must not have lost the log's ids.
    ctx.ids->expect("mailer", grid::nextId(state->mails, "mailer"));

    server.Get("/screen/w57/data", [state](const httplib::Request &, httplib::Response &res) {
        std::lock_guard lock(state->mutex);
        sendJson(res, 200, envelope(state->bootstrap));
    });

    server.Post("/mailer/w57/list", [state](const httplib::Request &req, httplib::Response &res) {
        const auto body = jsonBody(req, res);
        if (!body)
            return;
        const PageAsked paging = pageAsked(*body, "page", "pageSize", 25, 500);
        if (pagingRefused(req, res, paging))
            return;
        Json filters = grid::filtersOf(*body, {"page", "pageSize", "orderBy", "orderDir", "returnBodyTextLength", "ActiveUser", "mailer"});
        std::lock_guard lock(state->mutex);
        Json pool = Json::array();
        // A request that names an entry gets it whether deleted or not, and the other filters are
        // ignored. Otherwise the list shows either the deleted entries or the rest, never both.
        const std::string only = grid::text(body->value("mailer", Json()));
        const bool withDeleted = grid::text(body->value("deleted", Json())) == "ΝΑΙ";
        // Already handled through withDeleted. Left in, it would also be compared with the stored
        // value, which is null on entries that are not deleted.
        filters.erase("deleted");
        for (const Json &row : state->mails) {
            if (!only.empty() && grid::text(row.value("mailer", Json())) != only)
                continue;
            if (only.empty() && (grid::text(row.value("deleted", Json())) == "ΝΑΙ") != withDeleted)
                continue;
            bool passes = true;
            for (const auto &[key, wanted] : filters.items())
                passes = passes && (!only.empty() || mailerPasses(row, key, grid::text(wanted)));
            if (!passes)
                continue;
            // Blanking the body works on a copy, so the stored entry keeps its text. Only a length
            // of 0 has an effect; a missing or other length returns the body whole.
            Json shown = row;
            if (grid::integer(grid::find(*body, "returnBodyTextLength"), -1) == 0)
                shown["body"] = "";
            pool.push_back(shown);
        }
        // The rows are already filtered, hence the empty filter object. By default the latest sent
        // come first.
        const auto page = grid::select(pool, Json::object(), grid::textOr(*body, "orderBy", "sendDateTime"), grid::descending(grid::textOr(*body, "orderDir", "DESC")),
                                       paging);
        sendJson(res, 200, grid::envelope(page.rows, {{"rowsTotal", page.total}, {"page", page.page}, {"pageSize", page.pageSize}}));
    });

    server.Post("/mailer/w57/detail", [state](const httplib::Request &req, httplib::Response &res) {
        const auto body = jsonBody(req, res);
        if (!body)
            return;
        std::lock_guard lock(state->mutex);
        const Json row = grid::rowById(state->mails, "mailer", grid::text(body->value("mailer", Json())));
        if (row.is_null())
            sendJson(res, 200, grid::envelope(Json::array(), Json::object(), grid::errorList("Η εγγραφή δεν βρέθηκε.")));
        else
            sendJson(res, 200, grid::envelope(row, {{"rowsTotal", 1}})); // a single object, as the backend sends it
    });

    server.Post("/mailer/w57", [state, ids = ctx.ids, &clinic](const httplib::Request &req, httplib::Response &res) {
        const auto body = jsonBody(req, res);
        if (!body)
            return;
        std::lock_guard lock(state->mutex);
        Json row = mailerWritten(nullptr, *body);
        // Judged before an id is issued, so a refused entry uses none up.
        if (const std::string refusal = mailerRefusal(row, nullptr, state->bootstrap, clinic); !refusal.empty()) {
            sendRefused(req, res, refusal);
            return;
        }
        row["mailer"] = ids->issue("mailer", grid::nextId(state->mails, "mailer"));
        state->mails.push_back(row);
        sendJson(res, 200, grid::envelope(Json::array({row}), {{"rowsTotal", 1}}));
    });

    server.Post("/mailer/w57/update", [state, &clinic](const httplib::Request &req, httplib::Response &res) {
        const auto body = jsonBody(req, res);
        if (!body)
            return;
        // Checked before the entry is looked up, so a wrong key gets the same answer whether or
        // not the id exists.
        if (!passkeyAccepted(*body)) {
            sendJson(res, 200, grid::envelope(Json::array(), Json::object(), grid::errorList("Μη έγκυρο UpdatePasskey.")));
            return;
        }
        const std::string id = grid::text(body->value("mailer", Json()));
        std::lock_guard lock(state->mutex);
        for (Json &row : state->mails) {
            if (grid::text(row.value("mailer", Json())) != id)
                continue;
            Json written = mailerWritten(&row, *body);
            if (const std::string refusal = mailerRefusal(written, &row, state->bootstrap, clinic); !refusal.empty()) {
                sendRefused(req, res, refusal);
                return;
            }
            // The stored entry is replaced only once the new one is accepted. The reply reads row,
            // as written has been moved from.
            row = std::move(written);
            sendJson(res, 200, grid::envelope(Json::array({row}), {{"rowsTotal", 1}}));
            return;
        }
        sendJson(res, 200, grid::envelope(Json::array(), Json::object(), grid::errorList("Η εγγραφή δεν βρέθηκε.")));
    });
}
