// The dataset protocol: GET /db/dataset/<name> (a description) and POST
// /db/dataset/exec (a page of rows, or one detail row). Every screen's sample
// lives in data/datasets/<code>.json: the list and detail descriptions, the
// enumerations and relation pick lists, and rows keyed by column headers;
// "rowsFrom" names the clinic's records made into rows when asked for
// (Clinic::datasetRows), listed after the sample's own. Dates written "@today", "@today-3" or
// "@today+1 09:30" are expanded when the server starts, so the default tabs
// always find rows. PUT /screen/n77/update keeps a case's new remarks for the
// rest of the run.

#include "clinic.h"
#include "text_match.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTimeZone>

#include <map>
#include <mutex>
#include <set>

using namespace devserver;

namespace {

struct DsDataset {
    Json description;                      // the "dataset" object
    std::map<std::string, std::string> types; // header → Type ("" for text)
    std::string screen;                    // the sample it serves
};

struct DsSample {
    Json enumsData;
    Json relationsData;
    Json rows;
    std::string rowsFrom; // the clinic's view the rows are read from, when not canned
};

struct DsStore {
    std::map<std::string, DsDataset> datasets;
    std::map<std::string, DsSample> samples;
    // Requests are served on several threads; a remark changes a row.
    mutable std::mutex rowsLock;
};

// The moments a date-expression token may carry, as the client sends them.
const char *const kDsGreekNow = "(SYSUTCDATETIME() AT TIME ZONE 'UTC' AT TIME ZONE 'GTB Standard Time')";

std::string dsGreekDayStart()
{
    return std::string("CAST(CAST(") + kDsGreekNow + " AS DATE) AS DATETIME)";
}

// The moment of an as-is text, in Greek wall-clock time; nothing for a text
// outside the set.
std::optional<QDateTime> dsMoment(const std::string &text)
{
    const QDateTime greekNow = QDateTime::currentDateTimeUtc().toTimeZone(QTimeZone("Europe/Athens"));
    const QDateTime now(greekNow.date(), greekNow.time());
    const QDateTime start(now.date(), QTime(0, 0));
    const std::string dayStart = dsGreekDayStart();
    const std::string greekNowText = std::string("CAST(") + kDsGreekNow + " AS DATETIME)";
    if (text == "CAST(GETDATE() AS DATE)")
        return QDateTime(QDate::currentDate(), QTime(0, 0));
    if (text == dayStart)
        return start;
    if (text == "DATEADD(SECOND, -1, DATEADD(DAY, 1, " + dayStart + "))")
        return start.addDays(1).addSecs(-1);
    if (text == "DATEADD(DAY, -5, " + dayStart + ")")
        return start.addDays(-5);
    if (text == "DATEADD(SECOND, -1, DATEADD(DAY, 2, " + dayStart + "))")
        return start.addDays(2).addSecs(-1);
    if (text == "DATEADD(SECOND, -1, DATEADD(DAY, 6, " + dayStart + "))")
        return start.addDays(6).addSecs(-1);
    if (text == greekNowText)
        return now;
    if (text == "DATEADD(DAY, -10, " + greekNowText + ")")
        return now.addDays(-10);
    return std::nullopt;
}

QString dsQ(const std::string &s) { return QString::fromStdString(s); }

// "dd/MM/yyyy", "dd/MM/yyyy HH:mm[:ss]", ISO, or the date-time picker's
// "dd MMM yyyy HH:mm:ss" (English months).
std::optional<QDateTime> dsParseDate(const std::string &text)
{
    const QString t = dsQ(text).trimmed();
    for (const char *format : {"dd/MM/yyyy HH:mm:ss", "dd/MM/yyyy HH:mm", "dd/MM/yyyy", "yyyy-MM-ddTHH:mm:ss", "yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd"}) {
        const QDateTime d = QDateTime::fromString(t, QString::fromLatin1(format));
        if (d.isValid())
            return d;
    }
    const QDateTime picked = QLocale::c().toDateTime(t, QStringLiteral("dd MMM yyyy HH:mm:ss"));
    if (picked.isValid())
        return picked;
    return std::nullopt;
}

// The value of a comparison token against a row's text, the value folded
// once per request (text_match.h).
int dsCompare(const std::string &type, const std::string &a, const std::string &b, const FoldedText &foldedB)
{
    if (type == "Int" || type == "Real") {
        const double x = dsQ(a).toDouble(), y = dsQ(b).toDouble();
        return x < y ? -1 : x > y ? 1 : 0;
    }
    if (type == "Date" || type == "DateTime") {
        const auto x = dsParseDate(a), y = dsParseDate(b);
        if (x && y) {
            const QDateTime l = type == "Date" ? QDateTime(x->date(), QTime(0, 0)) : *x;
            const QDateTime r = type == "Date" ? QDateTime(y->date(), QTime(0, 0)) : *y;
            return l < r ? -1 : l > r ? 1 : 0;
        }
    }
    return foldedB.comparedWith(a);
}

// A token's flag; a token without it is false.
bool dsFlag(const Json &token, const char *key)
{
    const auto it = token.find(key);
    return it != token.end() && it->is_boolean() && it->get<bool>();
}

bool dsApply(const std::string &op, int c)
{
    if (op == "=")
        return c == 0;
    if (op == "<>")
        return c != 0;
    if (op == ">=")
        return c >= 0;
    if (op == "<=")
        return c <= 0;
    return c > 0; // ">"
}

// One token's truth for a row; value is the token's value, folded.
bool dsCondition(const Json &token, const FoldedText &value, const Json &row, const DsDataset &dataset)
{
    const std::string column = textField(token, "column");
    const auto typeIt = dataset.types.find(column);
    const std::string type = typeIt == dataset.types.end() ? "" : typeIt->second;
    const Json *cell = row.contains(column) ? &row.at(column) : nullptr;
    const bool empty = !cell || cell->is_null() || textOf(*cell).empty();
    const std::string withOperator = textField(token, "withOperator");
    if (dsFlag(token, "useIsNull"))
        return empty;
    if (empty)
        return false;
    const std::string text = textOf(*cell);
    if (dsFlag(token, "useLike"))
        return value.heldBy(text);
    if (dsFlag(token, "valueAsIs")) {
        const auto moment = dsMoment(textField(token, "value"));
        const auto at = dsParseDate(text);
        if (!moment || !at)
            return false;
        const bool dayOnly = type == "Date" || textField(token, "value") == "CAST(GETDATE() AS DATE)";
        const QDateTime l = dayOnly ? QDateTime(at->date(), QTime(0, 0)) : *at;
        const QDateTime r = dayOnly ? QDateTime(moment->date(), QTime(0, 0)) : *moment;
        return dsApply(withOperator, l < r ? -1 : l > r ? 1 : 0);
    }
    const std::string given = textField(token, "value");
    if (!withOperator.empty())
        return dsApply(withOperator, dsCompare(type, text, given, value));
    // A field of the filter dialog: text contains it, other kinds are equal
    // (a date or a date-time on the same day).
    if (type == "Date" || type == "DateTime") {
        const auto x = dsParseDate(text), y = dsParseDate(given);
        return x && y && x->date() == y->date();
    }
    if (type == "Int")
        return dsCompare(type, text, given, value) == 0;
    return value.heldBy(text);
}

// Evaluates the tokens for a row, AND before OR, with brackets; conditions
// side by side are joined by AND.
class DsExpression {
public:
    DsExpression(const Json &tokens, const std::vector<FoldedText> &values, const Json &row, const DsDataset &dataset)
        : _t(tokens), _values(values), _row(row), _dataset(dataset)
    {
    }

    bool evaluate()
    {
        if (_t.empty())
            return true;
        const bool v = orExpr();
        if (_i != _t.size())
            throw std::runtime_error("Unbalanced \")\" at token " + std::to_string(_i + 1));
        return v;
    }

private:
    std::string op() const { return _i < _t.size() ? textField(_t[_i], "operator") : std::string(); }

    bool orExpr()
    {
        bool v = andExpr();
        while (op() == "OR") {
            ++_i;
            v = andExpr() || v;
        }
        return v;
    }

    bool andExpr()
    {
        bool v = factor();
        while (_i < _t.size() && op() != "OR" && op() != ")") {
            if (op() == "AND")
                ++_i;
            v = factor() && v;
        }
        return v;
    }

    bool factor()
    {
        if (_i >= _t.size())
            throw std::runtime_error("The filter ends where a condition is expected");
        const std::string o = op();
        ++_i;
        if (o == "(") {
            const bool v = orExpr();
            if (op() != ")")
                throw std::runtime_error("Missing \")\" at token " + std::to_string(_i + 1));
            ++_i;
            return v;
        }
        if (o == "1 = 0")
            return false;
        if (!o.empty())
            throw std::runtime_error("Unexpected \"" + o + "\" at token " + std::to_string(_i));
        return dsCondition(_t[_i - 1], _values[_i - 1], _row, _dataset);
    }

    const Json &_t;
    const std::vector<FoldedText> &_values;
    const Json &_row;
    const DsDataset &_dataset;
    std::size_t _i = 0;
};

// Why the backend refuses a token list, or "" when it accepts it.
std::string dsRefusal(const Json &tokens, const DsDataset &dataset, const std::string &name)
{
    static const std::set<std::string> connectives{"(", ")", "AND", "OR", "1 = 0"};
    static const std::set<std::string> comparisons{"", "=", "<>", ">=", "<=", ">"};
    if (!tokens.is_array())
        return "\"filters\" is not a list";
    // The evaluator descends once per bracket: nesting is bounded as a
    // body's is, so that no filter costs the server its stack.
    int depth = 0;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const Json &t = tokens[i];
        const std::string at = " (token " + std::to_string(i + 1) + ")";
        if (!t.is_object())
            return "Token " + std::to_string(i + 1) + " is not an object";
        for (const char *key : {"operator", "column", "value", "withOperator"})
            if (t.contains(key) && !t.at(key).is_string() && !t.at(key).is_null())
                return std::string("\"") + key + "\" is not text" + at;
        for (const char *key : {"useLike", "useIsNull", "useIsNotNull", "valueAsIs"})
            if (t.contains(key) && !t.at(key).is_boolean() && !t.at(key).is_null())
                return std::string("\"") + key + "\" is neither true nor false" + at;
        const std::string op = textField(t, "operator");
        if (!op.empty()) {
            if (!connectives.count(op))
                return "Unknown operator \"" + op + "\"" + at;
            depth += op == "(" ? 1 : op == ")" ? -1 : 0;
            if (depth > kDepthLimit)
                return "Brackets nested deeper than " + std::to_string(kDepthLimit) + at;
            continue;
        }
        const std::string column = textField(t, "column");
        if (!dataset.types.count(column))
            return "Unknown column \"" + column + "\" in " + name + at;
        const std::string withOperator = textField(t, "withOperator");
        if (!comparisons.count(withOperator))
            return "Unknown comparison \"" + withOperator + "\"" + at;
        if (dsFlag(t, "valueAsIs") && !dsMoment(textField(t, "value")))
            return "Not a date expression: \"" + textField(t, "value") + "\"" + at;
    }
    return {};
}

Json dsProject(const Json &row, const DsDataset &dataset)
{
    Json out = Json::object();
    for (const auto &[header, type] : dataset.types)
        if (row.contains(header))
            out[header] = row.at(header);
    return out;
}

void dsLoad(DsStore &store, const Context &ctx)
{
    for (const auto &entry : std::filesystem::directory_iterator(ctx.dataDir / "datasets")) {
        if (entry.path().extension() != ".json")
            continue;
        const std::string code = entry.path().stem().string();
        Json sample = ctx.loadData("datasets/" + entry.path().filename().string());
        DsSample s;
        s.enumsData = sample.value("enumsData", Json::object());
        s.relationsData = sample.value("relationsData", Json::object());
        s.rows = sample.value("rows", Json::array());
        s.rowsFrom = textField(sample, "rowsFrom");
        if (!s.rowsFrom.empty() && !Clinic::of(ctx).datasetRows(s.rowsFrom))
            throw std::runtime_error(entry.path().string() + ": the clinic has no records \"" + s.rowsFrom + "\"");
        if (sample.contains("rowsFromIcd10")) {
            const Json codes = ctx.loadData("icd10.json");
            int key = 1;
            for (const Json &c : codes)
                s.rows.push_back({{"MDiagnosis", key++}, {"ICD10*", c.at("Κωδικός")}, {"Πλήρης ονομασία ICD10*", c.at("Περιγραφή")}, {"Deleted", nullptr}});
        }
        // The clinic's day, as the default filters' expressions reckon it:
        // between midnight in Athens and midnight here the two dates differ.
        expandTodayDates(s.rows, QDateTime::currentDateTimeUtc().toTimeZone(QTimeZone("Europe/Athens")).date(),
                         QStringLiteral("dd/MM/yyyy"));
        store.samples[code] = s;
        for (const char *part : {"list", "detail"}) {
            if (!sample.contains(part))
                continue;
            DsDataset d;
            d.description = sample.at(part);
            d.screen = code;
            for (const Json &c : d.description.at("Columns"))
                d.types[c.at("Header").get<std::string>()] = textField(c, "Type");
            store.datasets[d.description.at("name").get<std::string>()] = d;
            store.datasets[d.description.at("name").get<std::string>()].description.erase("name");
        }
    }
}

void dsExec(const DsStore &store, Clinic &clinic, const Json &body, httplib::Response &res)
{
    const std::string name = textField(body, "datasetId");
    const auto it = store.datasets.find(name);
    if (it == store.datasets.end()) {
        sendJson(res, 400, errorEnvelope("Unknown dataset \"" + name + "\""));
        return;
    }
    const DsDataset &dataset = it->second;
    // Read where it is: nothing is made from a filter before it is taken.
    static const Json noFilters = Json::array();
    const auto filters = body.find("filters");
    const Json &tokens = filters == body.end() ? noFilters : *filters;
    if (const std::string refusal = dsRefusal(tokens, dataset, name); !refusal.empty()) {
        sendJson(res, 400, errorEnvelope(refusal));
        return;
    }
    const Json paging = body.value("paging", Json::object());
    if (!paging.is_object()) {
        sendJson(res, 400, errorEnvelope("\"paging\" is not an object"));
        return;
    }
    long long page = 1, size = 20;
    for (const auto &[key, value] : {std::pair<const char *, long long *>{"pageKey", &page}, {"pageSize", &size}}) {
        const auto it = paging.find(key);
        if (it == paging.end())
            continue;
        if (!it->is_number_integer()) {
            sendJson(res, 400, errorEnvelope(std::string("\"") + key + "\" is not a whole number"));
            return;
        }
        *value = it->get<long long>();
    }
    if (page < 1 || size < 1) {
        sendJson(res, 400, errorEnvelope("Invalid paging"));
        return;
    }
    // Each value folded once, not once per row.
    std::vector<FoldedText> values;
    values.reserve(tokens.size());
    for (const Json &t : tokens)
        values.emplace_back(textField(t, "value"));
    // The rows are copied under the locks and filtered without them, so that
    // a long filter holds up no other request.
    const DsSample &sample = store.samples.at(dataset.screen);
    std::optional<Json> clinicRows;
    if (!sample.rowsFrom.empty()) {
        const std::lock_guard<std::mutex> lock(clinic.mutex);
        clinicRows = clinic.datasetRows(sample.rowsFrom);
    }
    Json sampleRows;
    {
        const std::lock_guard<std::mutex> lock(store.rowsLock);
        sampleRows = sample.rows;
    }
    Json matched = Json::array();
    try {
        const auto consider = [&](const Json &rows) {
            for (const Json &row : rows)
                if (DsExpression(tokens, values, row, dataset).evaluate())
                    matched.push_back(dsProject(row, dataset));
        };
        consider(sampleRows);
        if (clinicRows)
            consider(*clinicRows);
    } catch (const std::runtime_error &e) {
        sendJson(res, 400, errorEnvelope(e.what()));
        return;
    }
    Json rows = Json::array();
    // A page past the end is empty, however far past.
    const std::size_t pageSize = std::size_t(size), before = std::size_t(page - 1);
    const std::size_t from = before > matched.size() / pageSize ? matched.size() : before * pageSize;
    for (std::size_t i = from; i < matched.size() && rows.size() < pageSize; ++i)
        rows.push_back(matched[i]);
    sendJson(res, 200, envelope({{"totalRecords", matched.size()}, {"json", rows.dump()}}));
}

// {"id": "<ArbitrationDetail>", "arbitrationDetailComments": "<all remarks>"}:
// 200 when the case exists, 404 when it does not, 400 without "currentUser".
void dsUpdateRemarks(DsStore &store, const httplib::Request &req, httplib::Response &res)
{
    if (req.get_param_value("currentUser").empty()) {
        sendJson(res, 400, errorEnvelope("currentUser is required"));
        return;
    }
    const auto body = jsonBody(req, res);
    if (!body)
        return;
    // The remarks are one text, as the form sends them: a list is no remark.
    if (const std::string key = keyNotText(*body); !key.empty()) {
        sendJson(res, 400, errorEnvelope(wrongTypeMessage(key, "κείμενο")));
        return;
    }
    const std::string id = textField(*body, "id");
    const std::string remarks = textField(*body, "arbitrationDetailComments");
    const std::lock_guard<std::mutex> lock(store.rowsLock);
    for (Json &row : store.samples.at("n77").rows) {
        if (std::to_string(row.value("ArbitrationDetail", 0)) == id) {
            row["Παρατηρήσεις"] = remarks;
            sendJson(res, 200, Json::object());
            return;
        }
    }
    sendJson(res, 404, errorEnvelope("Unknown arbitration case \"" + id + "\""));
}

} // namespace

DEVSERVER_ROUTES(datasets)
{
    const auto store = std::make_shared<DsStore>();
    dsLoad(*store, ctx);
    Clinic &clinic = Clinic::of(ctx);

    server.Get(R"(/db/dataset/([^/]+))", [store](const httplib::Request &req, httplib::Response &res) {
        const std::string name = req.matches[1];
        const auto it = store->datasets.find(name);
        if (it == store->datasets.end()) {
            sendJson(res, 200, errorEnvelope("Unknown dataset \"" + name + "\""));
            return;
        }
        const DsSample &sample = store->samples.at(it->second.screen);
        sendJson(res, 200, envelope({{"dataset", it->second.description}, {"enumsData", sample.enumsData}, {"relationsData", sample.relationsData}}));
    });

    server.Post("/db/dataset/exec", [store, &clinic](const httplib::Request &req, httplib::Response &res) {
        const auto body = jsonBody(req, res);
        if (!body)
            return;
        dsExec(*store, clinic, *body, res);
    });

    server.Put("/screen/n77/update", [store](const httplib::Request &req, httplib::Response &res) {
        dsUpdateRemarks(*store, req, res);
    });
}
