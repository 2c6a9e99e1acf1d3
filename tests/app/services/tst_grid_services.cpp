/*
 * Drives the five grid services against a fixture HTTP server and checks what they send, what they
 * return and how they word a failure. Before a test function or data row runs, init makes a new
 * server, points the configuration at it, signs a staff member in and sets the mailer passkey; the
 * tests then change that state as they need. Table tests name an operation in a column, call()
 * runs it, and the outcome is compared together with the recorded request and the caller's map.
 * The typing tests call the gridbody functions directly, and the last test reaches the services
 * through the registry's repositories.
 */
#include "registry.h"
#include "repositories/mailer_repository.h"
#include "repositories/mednote_repository.h"
#include "repositories/pricing_detail_repository.h"
#include "repositories/pricing_repository.h"
#include "repositories/w12_repository.h"
#include "services/grid_body.h"
#include "support/test_support.h"
#include "ui/core/widgets/ov_error.h"

#include <QTest>

namespace {

// A successful reply with its sections filled in or empty, which the W12, W4, W57, W11 and W111
// calls alike accept. The failure table also sends it with status 201, so there the status alone
// is what fails the call.
const char *kEnvelope = R"({"Header":{},"Data":[{"ER":"1"}],"Metrics":{"rowsTotal":1},"Errors":[],"Warnings":[],"Info":[]})";

// Calls one POST operation of the grid services by name with a map, and
// reports the outcome as (ok, error text).
struct Outcome {
    // Starts as a failure, so an outcome that was never filled in cannot pass for a success.
    bool ok = false;
    QString error;
};

// The services return Results with different value types; dropping the value lets one table drive
// them all. The error text is read on success too, where the tests expect it to be empty.
template <typename T>
Outcome outcomeOf(const Result<T> &r)
{
    return {r.isOk(), r.errorText()};
}

// The map is taken by non-const reference because some operations write the staff name into it,
// and staffRules looks at it afterwards. Each service is a temporary that lives until the end of
// the full expression, so it is still there while await waits for the result. A new operation
// needs a branch here before a data row can name it.
Outcome call(const QString &op, Json &map)
{
    if (op == "getW12List")
        return outcomeOf(await(W12Service().getW12List(map)));
    if (op == "getW12Detail")
        return outcomeOf(await(W12Service().getW12Detail(map)));
    if (op == "upsertW12")
        return outcomeOf(await(W12Service().upsertW12(SessionScope(), map)));
    if (op == "getMednoteList")
        return outcomeOf(await(MednoteService().getMednoteList(map)));
    if (op == "getMednoteDetail")
        return outcomeOf(await(MednoteService().getMednoteDetail(map)));
    if (op == "createMednote")
        return outcomeOf(await(MednoteService().createMednote(SessionScope(), map)));
    if (op == "updateMednote")
        return outcomeOf(await(MednoteService().updateMednote(SessionScope(), map)));
    if (op == "softDeleteMednote")
        return outcomeOf(await(MednoteService().softDeleteMednote(SessionScope(), map)));
    if (op == "restoreMednote")
        return outcomeOf(await(MednoteService().restoreMednote(SessionScope(), map)));
    if (op == "getW57List")
        return outcomeOf(await(MailerService().getW57List(map)));
    if (op == "getW57Detail")
        return outcomeOf(await(MailerService().getW57Detail(map)));
    if (op == "createW57Mailer")
        return outcomeOf(await(MailerService().createW57Mailer(SessionScope(), map)));
    if (op == "updateW57Mailer")
        return outcomeOf(await(MailerService().updateW57Mailer(SessionScope(), map)));
    if (op == "getPricingList")
        return outcomeOf(await(PricingService().getPricingList(map)));
    if (op == "getPricingDetail")
        return outcomeOf(await(PricingService().getPricingDetail(map)));
    if (op == "storePricing")
        return outcomeOf(await(PricingService().storePricing(SessionScope(), map)));
    if (op == "getPricingDetailList")
        return outcomeOf(await(PricingDetailService().getPricingDetailList(map)));
    // Both pricing services have a getPricingDetail, so this table-only name picks the one of
    // PricingDetailService, which posts to another path.
    if (op == "getPricingDetail2")
        return outcomeOf(await(PricingDetailService().getPricingDetail(map)));
    if (op == "upsertPricingDetail")
        return outcomeOf(await(PricingDetailService().upsertPricingDetail(SessionScope(), map)));
    // A misspelt operation in a data row ends the whole run here instead of looking like a failed
    // service call. qFatal does not return, so no Outcome is needed after it.
    qFatal("unknown operation");
}

// Keeps three cases apart that a plain text lookup would merge: a key that is missing, a key
// holding null, and a key holding text, which may be "". The staff rules differ in exactly these
// cases. A value with no text form also reads as "".
QString keyText(const Json &obj, const char *key)
{
    const Json *v = json::find(obj, key);
    if (!v)
        return QStringLiteral("<absent>");
    if (v->is_null())
        return QStringLiteral("<null>");
    return json::textForm(*v).value_or(QString());
}

// A note link's reply as some framework labels it.
struct LabelledLink {
    // Empty means that the reply goes out without its headers, not with a blank label.
    QByteArray contentType;
    QByteArray body;
    QString link; // "": refused
};

} // namespace

// Lets QTest store the struct in a data column and fetch it again. The macro must stand at global
// scope, outside the anonymous namespace, and before the first addColumn or QFETCH that uses the
// type.
Q_DECLARE_METATYPE(LabelledLink)

class TestGridServices : public QObject {
    Q_OBJECT
    std::unique_ptr<FixtureServer> server;

private Q_SLOTS:
    // QTest calls this before each test function and again before each data row, but after the row
    // table has been built. Sign-in and passkey changes made by one row are therefore undone
    // before the next.
    void init()
    {
        // A new server starts with no recorded requests, which the checks for "nothing was sent"
        // rely on. It must exist before its base address is handed to the configuration.
        server = std::make_unique<FixtureServer>();
        Config::overrideHost(server->baseUrl());
        signInAs("ΓΙΑΤΡΟΣ1");
        // Seven digits, the form the update accepts. Tests of the missing or malformed setting
        // replace this value themselves.
        qputenv(MailerService::passkeyEnvironmentVariable, "1234567");
    }

    // Each operation's path, and how its staff name lands in the body sent and
    // in the caller's map afterwards.
    void staffRules_data()
    {
        // The rows are grouped by rule. The rules differ in the spelling of the key, in whether
        // the caller's own map is changed, and in what happens when nobody is signed in.
        QTest::addColumn<QString>("op");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QByteArray>("callerMap");
        QTest::addColumn<bool>("signedIn");
        // The same spelling is used to look into the caller's map afterwards. Case matters:
        // "activeUser" and "ActiveUser" are different keys.
        QTest::addColumn<QString>("sentKey");    // key to look at in the body sent
        QTest::addColumn<QString>("sentValue");  // "<not sent>" when nothing went out
        QTest::addColumn<QString>("callerAfter"); // that key in the caller's map afterwards

        // Rule D: the caller's own map, only when absent or null.
        QTest::newRow("W12 list, absent") << "getW12List" << QByteArray("/er/w12/list") << QByteArray(R"({"Page":1})") << true << "ActiveUser" << "ΓΙΑΤΡΟΣ1" << "ΓΙΑΤΡΟΣ1";
        // Null counts as not given: the signed-in name replaces it, both in the body and in the
        // caller's map.
        QTest::newRow("W12 list, null") << "getW12List" << QByteArray("/er/w12/list") << QByteArray(R"({"ActiveUser":null})") << true << "ActiveUser" << "ΓΙΑΤΡΟΣ1" << "ΓΙΑΤΡΟΣ1";
        QTest::newRow("W12 list, given") << "getW12List" << QByteArray("/er/w12/list") << QByteArray(R"({"ActiveUser":"ΑΛΛΟΣ"})") << true << "ActiveUser" << "ΑΛΛΟΣ" << "ΑΛΛΟΣ";
        // With no name in the map and nobody signed in, the call fails before sending and leaves
        // the map without the key.
        QTest::newRow("W12 detail, not signed in") << "getW12Detail" << QByteArray("/er/w12/detail") << QByteArray(R"({"ER":"5"})") << false << "ActiveUser" << "<not sent>" << "<absent>";
        // A name given by the caller is enough by itself; the session is not needed then.
        QTest::newRow("W12 upsert, given, not signed in") << "upsertW12" << QByteArray("/er/w12") << QByteArray(R"({"ActiveUser":"ΑΛΛΟΣ"})") << false << "ActiveUser" << "ΑΛΛΟΣ" << "ΑΛΛΟΣ";
        QTest::newRow("pricing list") << "getPricingList" << QByteArray("/pricing/list") << QByteArray(R"({"Page":"1"})") << true << "ActiveUser" << "ΓΙΑΤΡΟΣ1" << "ΓΙΑΤΡΟΣ1";
        QTest::newRow("pricing detail, given") << "getPricingDetail" << QByteArray("/pricing/detail") << QByteArray(R"({"ActiveUser":"ΑΛΛΟΣ"})") << true << "ActiveUser" << "ΑΛΛΟΣ" << "ΑΛΛΟΣ";
        QTest::newRow("pricing store, not signed in") << "storePricing" << QByteArray("/pricing") << QByteArray(R"({"Match":{}})") << false << "ActiveUser" << "<not sent>" << "<absent>";

        // Rule Cm: lower-case key in a copy; "" when nobody is signed in.
        QTest::newRow("W4 list, upper-case given") << "getMednoteList" << QByteArray("/mednote/w4/list") << QByteArray(R"({"ActiveUser":"ΑΛΛΟΣ"})") << true << "activeUser" << "ΓΙΑΤΡΟΣ1" << "<absent>";
        // Unlike the W12 calls, this one goes out without a session and carries an empty name.
        QTest::newRow("W4 list, not signed in") << "getMednoteList" << QByteArray("/mednote/w4/list") << QByteArray(R"({"page":1})") << false << "activeUser" << "" << "<absent>";
        // A name under the lower-case key is kept, whereas the first row of this group shows that
        // one under the upper-case key does not count.
        QTest::newRow("W4 detail, given") << "getMednoteDetail" << QByteArray("/mednote/w4/detail") << QByteArray(R"({"activeUser":"ΑΛΛΟΣ"})") << true << "activeUser" << "ΑΛΛΟΣ" << "ΑΛΛΟΣ";
        // The body gets the signed-in name while the caller's map still holds null, which shows
        // that the name was put into a copy.
        QTest::newRow("W4 create, null") << "createMednote" << QByteArray("/mednote/w4") << QByteArray(R"({"activeUser":null})") << true << "activeUser" << "ΓΙΑΤΡΟΣ1" << "<null>";
        QTest::newRow("W4 update") << "updateMednote" << QByteArray("/mednote/w4/update") << QByteArray(R"({"mednote":3})") << true << "activeUser" << "ΓΙΑΤΡΟΣ1" << "<absent>";
        QTest::newRow("W4 soft delete") << "softDeleteMednote" << QByteArray("/mednote/w4/soft-delete") << QByteArray(R"({"mednote":3})") << true << "activeUser" << "ΓΙΑΤΡΟΣ1" << "<absent>";
        QTest::newRow("W4 restore") << "restoreMednote" << QByteArray("/mednote/w4/restore") << QByteArray(R"({"mednote":3})") << true << "activeUser" << "ΓΙΑΤΡΟΣ1" << "<absent>";

        // Rule C: a copy; the caller's value when present and not null.
        QTest::newRow("W57 list, absent") << "getW57List" << QByteArray("/mailer/w57/list") << QByteArray(R"({"page":1})") << true << "ActiveUser" << "ΓΙΑΤΡΟΣ1" << "<absent>";
        // Null is replaced in the body only. Compare the W12 row for null, where the caller's map
        // changes as well.
        QTest::newRow("W57 list, null") << "getW57List" << QByteArray("/mailer/w57/list") << QByteArray(R"({"ActiveUser":null})") << true << "ActiveUser" << "ΓΙΑΤΡΟΣ1" << "<null>";
        QTest::newRow("W57 detail, given") << "getW57Detail" << QByteArray("/mailer/w57/detail") << QByteArray(R"({"ActiveUser":"ΑΛΛΟΣ"})") << true << "ActiveUser" << "ΑΛΛΟΣ" << "ΑΛΛΟΣ";
        // The W57 calls work on a copy, yet like W12 they refuse to send without any name.
        QTest::newRow("W57 list, not signed in") << "getW57List" << QByteArray("/mailer/w57/list") << QByteArray(R"({"page":1})") << false << "ActiveUser" << "<not sent>" << "<absent>";
        QTest::newRow("W57 create, given, not signed in") << "createW57Mailer" << QByteArray("/mailer/w57") << QByteArray(R"({"ActiveUser":"ΑΛΛΟΣ"})") << false << "ActiveUser" << "ΑΛΛΟΣ" << "ΑΛΛΟΣ";
        QTest::newRow("W57 update") << "updateW57Mailer" << QByteArray("/mailer/w57/update") << QByteArray(R"({"mailer":"8"})") << true << "ActiveUser" << "ΓΙΑΤΡΟΣ1" << "<absent>";

        // Rule Cp: only the write, in a copy, "" when nobody is signed in.
        QTest::newRow("W111 list sends none") << "getPricingDetailList" << QByteArray("/pricingDetail/list") << QByteArray(R"({"page":1})") << true << "ActiveUser" << "<absent>" << "<absent>";
        // The reads of this service add no staff name even when someone is signed in, so the key
        // is missing from the body.
        QTest::newRow("W111 detail sends none") << "getPricingDetail2" << QByteArray("/pricingDetail/detail") << QByteArray(R"({"pricingDetail":4})") << true << "ActiveUser" << "<absent>" << "<absent>";
        QTest::newRow("W111 write") << "upsertPricingDetail" << QByteArray("/pricingDetail") << QByteArray(R"({"mode":"INSERT"})") << true << "ActiveUser" << "ΓΙΑΤΡΟΣ1" << "<absent>";
        QTest::newRow("W111 write, given") << "upsertPricingDetail" << QByteArray("/pricingDetail") << QByteArray(R"({"mode":"INSERT","ActiveUser":"ΑΛΛΟΣ"})") << true << "ActiveUser" << "ΑΛΛΟΣ" << "ΑΛΛΟΣ";
        // The write goes out with an empty name when nobody is signed in, where the W57 and W12
        // writes would send nothing.
        QTest::newRow("W111 write, not signed in") << "upsertPricingDetail" << QByteArray("/pricingDetail") << QByteArray(R"({"mode":"INSERT"})") << false << "ActiveUser" << "" << "<absent>";
    }
    void staffRules()
    {
        QFETCH(QString, op);
        QFETCH(QByteArray, path);
        QFETCH(QByteArray, callerMap);
        QFETCH(bool, signedIn);
        QFETCH(QString, sentKey);
        QFETCH(QString, sentValue);
        QFETCH(QString, callerAfter);
        // Undoes the sign-in made by init. It has to happen before the call, which takes the name
        // from the session.
        if (!signedIn)
            signInAs(QString());
        // The route is set up even for rows that should send nothing. Such a row then fails
        // because of the service's own check and not because the server had no answer.
        server->on("POST", path, FixtureServer::Reply::json(kEnvelope));
        Json map = Json::parse(callerMap.constData());
        const Outcome outcome = call(op, map);
        // Kept in a named variable so that the pointer from c_str() stays valid for both lookups
        // below.
        const std::string key = json::str(sentKey);
        if (sentValue == "<not sent>") {
            // Both halves matter: the call must report a failure, and the server must not have
            // seen a request.
            QVERIFY(!outcome.ok);
            QVERIFY(server->requests().empty());
        } else {
            QVERIFY2(outcome.ok, qPrintable(outcome.error));
            const auto request = server->lastRequest();
            // The request is checked before it is dereferenced, so a call that sent nothing fails
            // here with a clear message.
            QVERIFY(request);
            QCOMPARE(request->path, path);
            QCOMPARE(request->header("Content-Type"), QByteArray("application/json; charset=UTF-8"));
            QCOMPARE(keyText(bodyJson(*request), key.c_str()), sentValue);
        }
        // Runs for refused calls too, so a refused call must not have left a name behind in the
        // map.
        QCOMPARE(keyText(map, key.c_str()), callerAfter);
    }

    // Rule D's name stays in the caller's map: sending it again sends the first name.
    void ruleDKeepsFirstName()
    {
        // The first call finds no name and writes ΓΙΑΤΡΟΣ1 into the map. The second finds that
        // name already present, treats it as given by the caller and sends it, although ΓΙΑΤΡΟΣ2
        // is signed in by then. A caller who wants the current name has to pass a map without the
        // key.
        server->on("POST", "/er/w12/list", FixtureServer::Reply::json(kEnvelope));
        Json map = {{"Page", 1}};
        QVERIFY(await(W12Service().getW12List(map)).isOk());
        signInAs("ΓΙΑΤΡΟΣ2");
        QVERIFY(await(W12Service().getW12List(map)).isOk());
        QCOMPARE(keyText(bodyJson(*server->lastRequest()), "ActiveUser"), QString("ΓΙΑΤΡΟΣ1"));
    }

    // Covers the two ways a reply can fail, by status and by shape, and the wording of each
    // service. The W4 and W12 calls name themselves by the screen, the others as Mailer, Pricing
    // and PricingDetail.
    void failureTexts_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        // The address is a placeholder because QTest builds this table before init has made the
        // server for the row.
        QTest::addColumn<QString>("expected"); // "{addr}" stands for the full address

        QTest::newRow("W12 412") << "upsertW12" << QByteArray("/er/w12") << 412 << QByteArray("{}") << "W12 API response ({addr}): 412";
        QTest::newRow("W12 array") << "getW12List" << QByteArray("/er/w12/list") << 200 << QByteArray("[]") << "W12 API response is not a JSON object.";
        // Text that does not parse gives the same message as valid JSON of the wrong kind, so a
        // caller cannot tell the two apart.
        QTest::newRow("W12 not JSON") << "getW12Detail" << QByteArray("/er/w12/detail") << 200 << QByteArray("<html>") << "W12 API response is not a JSON object.";
        // The body is a complete envelope, yet the call fails: 201 is not taken as success
        // although it is a 2xx status.
        QTest::newRow("W12 201") << "getW12List" << QByteArray("/er/w12/list") << 201 << QByteArray(kEnvelope) << "W12 API response ({addr}): 201";
        // The envelope itself is an object here, so the failure comes from reading one section,
        // and the text names that section instead of the service.
        QTest::newRow("W12 metrics array") << "getW12List" << QByteArray("/er/w12/list") << 200 << QByteArray(R"({"Metrics":[]})") << "\"Metrics\" is not a JSON object.";
        QTest::newRow("W4 500") << "createMednote" << QByteArray("/mednote/w4") << 500 << QByteArray("{}") << "W4 API response ({addr}): 500";
        QTest::newRow("W4 array") << "getMednoteDetail" << QByteArray("/mednote/w4/detail") << 200 << QByteArray("[1]") << "W4 API response is not a JSON object.";
        QTest::newRow("W57 500") << "getW57Detail" << QByteArray("/mailer/w57/detail") << 500 << QByteArray("{}") << "Mailer API response ({addr}): 500";
        // The reply is valid JSON, a bare string, but still not the object that is needed.
        QTest::newRow("W57 text") << "getW57List" << QByteArray("/mailer/w57/list") << 200 << QByteArray(R"("ok")") << "Mailer API response is not a JSON object.";
        QTest::newRow("Pricing 404") << "getPricingList" << QByteArray("/pricing/list") << 404 << QByteArray("{}") << "Pricing API response ({addr}): 404";
        QTest::newRow("Pricing array") << "storePricing" << QByteArray("/pricing") << 200 << QByteArray("[]") << "Pricing API response is not a JSON object.";
        QTest::newRow("PricingDetail 503") << "upsertPricingDetail" << QByteArray("/pricingDetail") << 503 << QByteArray("{}") << "PricingDetail API response ({addr}): 503";
        QTest::newRow("PricingDetail array") << "getPricingDetailList" << QByteArray("/pricingDetail/list") << 200 << QByteArray("[]") << "PricingDetail API response is not a JSON object.";
    }
    void failureTexts()
    {
        QFETCH(QString, op);
        QFETCH(QByteArray, path);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        server->on("POST", path, FixtureServer::Reply::json(body, status));
        // An empty map is enough because init has signed someone in. Otherwise some calls would
        // fail before reaching the server, with another text.
        Json map = Json::object();
        const Outcome outcome = call(op, map);
        QVERIFY(!outcome.ok);
        // The expected text is copied because replace changes the string it is called on, and the
        // fetched column is const in newer Qt or shared with the table's row only by value. The
        // address is the base address followed by the path.
        QCOMPARE(outcome.error, QString(expected).replace("{addr}", server->baseUrl() + QString::fromLatin1(path)));
    }

    // Errors in the envelope fail the pricing calls and no other grid call.
    void envelopeErrors_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QByteArray>("errors");
        QTest::addColumn<QString>("failure"); // empty: Ok

        // Two entries in the two readable forms, a plain string and an object with a Description.
        // The pricing calls join them with a line break in their original order.
        const QByteArray two = R"(["Η εγγραφή είναι κλειδωμένη",{"Description":"Λείπει ασφάλεια"}])";
        QTest::newRow("pricing list fails, joined") << "getPricingList" << QByteArray("/pricing/list") << two << "Η εγγραφή είναι κλειδωμένη\nΛείπει ασφάλεια";
        // An object without a readable description is shown as its JSON text, so the user still
        // sees something.
        QTest::newRow("pricing store fails") << "storePricing" << QByteArray("/pricing") << QByteArray(R"([{"code":"E9"}])") << R"({"code":"E9"})";
        // Empty, blank and null entries are dropped. With nothing left the call counts as a
        // success, although the Errors list is not empty.
        QTest::newRow("pricing blank errors pass") << "getPricingDetail" << QByteArray("/pricing/detail") << QByteArray(R"(["", "  ", null])") << "";
        QTest::newRow("pricing-line list delivers") << "getPricingDetailList" << QByteArray("/pricingDetail/list") << two << "";
        QTest::newRow("W12 delivers") << "getW12List" << QByteArray("/er/w12/list") << two << "";
        QTest::newRow("W4 delivers") << "updateMednote" << QByteArray("/mednote/w4/update") << two << "";
        QTest::newRow("W57 delivers") << "createW57Mailer" << QByteArray("/mailer/w57") << two << "";
    }
    void envelopeErrors()
    {
        QFETCH(QString, op);
        QFETCH(QByteArray, path);
        QFETCH(QByteArray, errors);
        QFETCH(QString, failure);
        // The pieces join into one envelope: with errors ["a"] the reply is
        // {"Data":[],"Errors":["a"]}.
        server->on("POST", path, FixtureServer::Reply::json(R"({"Data":[],"Errors":)" + errors + "}"));
        Json map = Json::object();
        const Outcome outcome = call(op, map);
        // One column decides both checks: an empty failure text means the call must succeed and
        // its error text must be empty.
        QCOMPARE(outcome.ok, failure.isEmpty());
        QCOMPARE(outcome.error, failure.isEmpty() ? QString() : failure);
    }

    // Passing the call does not mean losing the errors: they travel in the value beside the rows,
    // and the caller has to look there.
    void pricingDetailListKeepsErrors()
    {
        server->on("POST", "/pricingDetail/list",
                   FixtureServer::Reply::json(R"({"Data":[{"pricingDetail":1}],"Errors":["Πρώτο","Δεύτερο"]})"));
        const auto r = await(PricingDetailService().getPricingDetailList(Json{{"page", 1}}));
        QVERIFY(r.isOk());
        // The extra parentheses keep the preprocessor from splitting the braced list at its comma
        // into further macro arguments.
        QCOMPARE(r.value().errors, (QStringList{"Πρώτο", "Δεύτερο"}));
        QCOMPARE(r.value().rows.size(), 1);
    }

    // The five screens accept slightly different replies. The rows set the same body against
    // several screens, so a change to shared reading code shows which screen it affects.
    void bootstraps_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("failure"); // empty: Ok

        // Enums at the root together with an error. W12 and W11 let the enums settle the matter
        // and ignore the error, while the other three report it.
        const QByteArray rootEnums = R"({"enums":{"YesNo":[{"description":"ΝΑΙ","value":"ΝΑΙ"}]},"error":{"errorMessage":"Σφάλμα"}})";
        QTest::newRow("W12 root enums skip the check") << "W12" << rootEnums << "";
        QTest::newRow("W11 root enums skip the check") << "W11" << rootEnums << "";
        QTest::newRow("W57 root enums still checked") << "W57" << rootEnums << "Σφάλμα";
        QTest::newRow("W111 root enums still checked") << "W111" << rootEnums << "Σφάλμα";
        QTest::newRow("W4 root enums still checked") << "W4" << rootEnums << "Σφάλμα";

        // The entity is null and the error has only the second-choice field, message.
        const QByteArray onlyMessage = R"({"responseEntity":null,"error":{"message":"Δεν βρέθηκε"}})";
        QTest::newRow("W12 message fallback") << "W12" << onlyMessage << "Δεν βρέθηκε";
        QTest::newRow("W11 message fallback") << "W11" << onlyMessage << "Δεν βρέθηκε";
        QTest::newRow("W57 message fallback") << "W57" << onlyMessage << "Δεν βρέθηκε";
        QTest::newRow("W111 message fallback") << "W111" << onlyMessage << "Δεν βρέθηκε";
        // W4 does not read message. It finds neither an entity nor an error text it knows, and
        // reports the missing entity in its own words.
        QTest::newRow("W4 ignores message") << "W4" << onlyMessage << "W4 bootstrap missing responseEntity.";

        // When both fields are filled, errorMessage is the one shown.
        const QByteArray both = R"({"error":{"errorMessage":"Πρώτο","message":"Δεύτερο"}})";
        QTest::newRow("W12 errorMessage first") << "W12" << both << "Πρώτο";
        QTest::newRow("W4 errorMessage") << "W4" << both << "Πρώτο";
        // A number in the text field is turned into text instead of being ignored.
        QTest::newRow("numeric error text") << "W111" << QByteArray(R"({"error":{"errorMessage":500}})") << "500";

        // Even an empty entity object is enough to make these two screens disregard the error.
        const QByteArray entityAndError = R"({"responseEntity":{},"error":{"errorMessage":"Σφάλμα"}})";
        QTest::newRow("W57 entity wins over error") << "W57" << entityAndError << "";
        QTest::newRow("W4 entity wins over error") << "W4" << entityAndError << "";
        // An error that is a plain string is not read at all, so this reply passes as a success.
        QTest::newRow("W12 error not an object") << "W12" << QByteArray(R"({"error":"Σφάλμα"})") << "";
        // W11 does not insist on an entity, so an empty object loads as a screen without data.
        QTest::newRow("W11 nothing at all") << "W11" << QByteArray(R"({})") << "";
        QTest::newRow("W12 not an object") << "W12" << QByteArray("[]") << "W12 API response is not a JSON object.";
        QTest::newRow("W4 not an object") << "W4" << QByteArray("[]") << "W4 API response is not a JSON object.";
        QTest::newRow("W57 not an object") << "W57" << QByteArray("[]") << "Mailer API response is not a JSON object.";
        QTest::newRow("W11 not an object") << "W11" << QByteArray("[]") << "Pricing API response is not a JSON object.";
        QTest::newRow("W111 not an object") << "W111" << QByteArray("[]") << "PricingDetail API response is not a JSON object.";
    }
    void bootstraps()
    {
        QFETCH(QString, op);
        QFETCH(QByteArray, reply);
        QFETCH(QString, failure);
        // The path is built from the screen's name in lower case: W111 gives /screen/w111/data.
        const QByteArray path = "/screen/" + op.toLower().toLatin1() + "/data";
        server->on("GET", path, FixtureServer::Reply::json(reply));
        Outcome outcome;
        if (op == "W12") {
            const auto r = await(W12Service().getW12Data());
            outcome = outcomeOf(r);
            // A plain text search of the reply is enough to pick out the row with root enums. Its
            // single YesNo entry must arrive in the value.
            if (r.isOk() && reply.contains("enums"))
                QCOMPARE(r.value().yesNo.size(), 1); // read from the root
        } else if (op == "W4") {
            outcome = outcomeOf(await(MednoteService().getW4Data()));
        } else if (op == "W57") {
            outcome = outcomeOf(await(MailerService().getW57Data()));
        } else if (op == "W11") {
            const auto r = await(PricingService().getW11Data());
            outcome = outcomeOf(r);
            // W11 skips the error check because of root enums but does not use them: its list
            // stays empty in every row that succeeds.
            if (r.isOk())
                QVERIFY(r.value().yesNo.isEmpty()); // the root is not read
        } else {
            outcome = outcomeOf(await(PricingDetailService().getW111Data()));
        }
        // The text is compared first, so a mismatch prints the actual message and not just true
        // against false.
        QCOMPARE(outcome.error, failure);
        QCOMPARE(outcome.ok, failure.isEmpty());
        const auto request = server->lastRequest();
        QCOMPARE(request->method, QByteArray("GET"));
        // The bootstrap reads are bare GETs, with neither a body nor a content type to describe
        // one.
        QVERIFY(request->body.isEmpty());
        QVERIFY(!request->hasHeader("Content-Type"));
    }

    // Pairs each screen with the name its service uses in messages. They differ for three screens,
    // for example W57 and Mailer.
    void bootstrapStatusNamesService_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("name");
        QTest::newRow("W12") << "W12" << "W12";
        QTest::newRow("W4") << "W4" << "W4";
        QTest::newRow("W57") << "W57" << "Mailer";
        QTest::newRow("W11") << "W11" << "Pricing";
        QTest::newRow("W111") << "W111" << "PricingDetail";
    }
    void bootstrapStatusNamesService()
    {
        QFETCH(QString, op);
        QFETCH(QString, name);
        const QByteArray path = "/screen/" + op.toLower().toLatin1() + "/data";
        server->on("GET", path, FixtureServer::Reply::withStatus(412));
        QString error;
        if (op == "W12")
            error = await(W12Service().getW12Data()).errorText();
        else if (op == "W4")
            error = await(MednoteService().getW4Data()).errorText();
        else if (op == "W57")
            error = await(MailerService().getW57Data()).errorText();
        else if (op == "W11")
            error = await(PricingService().getW11Data()).errorText();
        else
            error = await(PricingDetailService().getW111Data()).errorText();
        // The message carries the service's name, the full address and the status, in the same
        // form as for the POST calls.
        QCOMPARE(error, name + " API response (" + server->baseUrl() + QString::fromLatin1(path) + "): 412");
    }

    // The link the backend made is recorded and linked to the stay for good:
    // only a whole web link is taken. Any other text may still stand for a
    // document the backend made, so the write's outcome is unknown.
    void mednoteLink_data()
    {
        // Each row checks two independent things: how the file name is encoded in the query, and
        // whether the reply is taken as a link.
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("query");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("link"); // "": refused
        const QString made = QStringLiteral("https://docs.example.org/d/abc");
        QTest::newRow("spaces and Greek") << "Σημείωμα Παπαδόπουλου 2024.docx"
                                          << QByteArray("filename=%CE%A3%CE%B7%CE%BC%CE%B5%CE%AF%CF%89%CE%BC%CE%B1%20%CE%A0%CE%B1%CF%80%CE%B1%CE%B4%CF%8C%CF%80%CE%BF%CF%85%CE%BB%CE%BF%CF%85%202024.docx")
                                          << QByteArray("https://docs.example.org/d/abc") << made;
        // Line ends around the link are trimmed off, so the value is the bare link.
        QTest::newRow("a line end after it") << "x.docx" << QByteArray("filename=x.docx") << QByteArray("https://docs.example.org/d/abc\r\n") << made;
        QTest::newRow("plain http") << "x.docx" << QByteArray("filename=x.docx") << QByteArray("http://127.0.0.1:18090/d/7") << "http://127.0.0.1:18090/d/7";
        // Characters with a meaning of their own in a query must be escaped: & becomes %26, #
        // becomes %23, + becomes %2B and = becomes %3D. Left as they are, they would cut or change
        // the file name. The blank reply is refused.
        QTest::newRow("query characters, blank reply") << "a&b#c+d=e" << QByteArray("filename=a%26b%23c%2Bd%3De") << QByteArray("  ") << "";
        QTest::newRow("empty reply") << "x.docx" << QByteArray("filename=x.docx") << QByteArray() << "";
        // A scheme without a host is not a whole link, as could be left of a reply that broke off.
        QTest::newRow("cut before its host") << "x.docx" << QByteArray("filename=x.docx") << QByteArray("https:/") << "";
        QTest::newRow("words, not a link") << "x.docx" << QByteArray("filename=x.docx") << QByteArray("Δεν δόθηκε σύνδεσμος") << "";
        QTest::newRow("another scheme") << "x.docx" << QByteArray("filename=x.docx") << QByteArray("javascript:alert(1)") << "";
        // Each half would be a link alone, but the text as a whole is not one, and the call does
        // not pick between them.
        QTest::newRow("two links") << "x.docx" << QByteArray("filename=x.docx") << QByteArray("https://a.example/1 https://b.example/2") << "";
    }
    void mednoteLink()
    {
        QFETCH(QString, fileName);
        QFETCH(QByteArray, query);
        QFETCH(QByteArray, reply);
        QFETCH(QString, link);
        server->on("POST", "/mednote/n32/createMednoteLink", FixtureServer::Reply::text(reply, "text/plain; charset=utf-8"));
        const auto r = await(MednoteService().createMednoteLink(SessionScope(), fileName));
        const auto request = *server->lastRequest();
        // The request is checked before the result, so rows whose reply is refused still test the
        // encoding.
        QCOMPARE(request.query, query);
        QCOMPARE(request.header("Content-Type"), QByteArray("text/plain; charset=UTF-8"));
        // The file name travels in the query alone; the body stays empty although a content type
        // is sent.
        QVERIFY(request.body.isEmpty());
        QVERIFY(!bodyTextHas(request, "activeUser"));
        if (link.isEmpty()) {
            QVERIFY2(r.isError(), qPrintable(r.isOk() ? r.value() : QString()));
            // A refusal here is not a plain failure: the document may exist already, so the caller
            // must not treat the write as not done.
            QVERIFY2(r.error().outcomeUnknown(), qPrintable(r.errorText()));
            return;
        }
        QVERIFY2(r.isOk(), qPrintable(r.errorText()));
        QCOMPARE(r.value(), link);
    }

    // This call names itself Mednote where the other note calls say W4, and its message shows the
    // address with the encoded query.
    void mednoteLinkFailureNamesAddress()
    {
        server->on("POST", "/mednote/n32/createMednoteLink", FixtureServer::Reply::withStatus(500));
        // Signing out before the call shows that a missing staff name does not stop it: the
        // request still reaches the server and gets its 500.
        signInAs(QString()); // needs no staff member
        const auto r = await(MednoteService().createMednoteLink(SessionScope(), "σημείωμα.docx"));
        QCOMPARE(r.errorText(), "Mednote API response (" + server->baseUrl() +
                                    "/mednote/n32/createMednoteLink?filename=%CF%83%CE%B7%CE%BC%CE%B5%CE%AF%CF%89%CE%BC%CE%B1.docx): 500");
    }

    // The link is judged by its text, never by the label it came under: a
    // backend whose framework sends the plain link as text/html (its default)
    // gets its link taken, while a page is refused by what it holds, under any
    // label. A refused text came with a success, so the user is told that the
    // server answered without confirming, never that no reply came.
    void mednoteLinkWhateverItsLabel_data()
    {
        QTest::addColumn<LabelledLink>("reply");
        const QString made = QStringLiteral("https://docs.example.org/d/abc");
        const QByteArray link = "https://docs.example.org/d/abc";
        const QByteArray page = "<!DOCTYPE html><html><head><title>Sign in</title></head><body>Please sign in</body></html>";
        QTest::newRow("plain text") << LabelledLink{"text/plain", link, made};
        QTest::newRow("labelled text/html") << LabelledLink{"text/html", link, made};
        QTest::newRow("labelled text/html, a line end after it") << LabelledLink{"text/html; charset=utf-8", link + "\r\n", made};
        QTest::newRow("labelled application/xhtml+xml") << LabelledLink{"application/xhtml+xml", link, made};
        QTest::newRow("labelled application/octet-stream") << LabelledLink{"application/octet-stream", link + "\n", made};
        QTest::newRow("no label") << LabelledLink{"", link, made};
        QTest::newRow("a page labelled text/html") << LabelledLink{"text/html", page, ""};
        QTest::newRow("a page labelled text/plain") << LabelledLink{"text/plain", page, ""};
        // The link is in the text twice, yet the text is not itself a link. Nothing is picked out
        // of markup.
        QTest::newRow("a page holding only the link") << LabelledLink{"text/html", "<a href=\"" + link + "\">" + link + "</a>", ""};
        // A text that merely starts with a link is refused as well, even under the plain text
        // label. Only white space may follow it, as in the rows with a line end.
        QTest::newRow("the link, then a page") << LabelledLink{"text/plain", link + "\n<html></html>", ""};
    }
    void mednoteLinkWhateverItsLabel()
    {
        QFETCH(LabelledLink, reply);
        FixtureServer::Reply answer = FixtureServer::Reply::text(reply.body, reply.contentType);
        // Clearing the headers makes a reply with no content type at all, which text() by itself
        // would set.
        if (reply.contentType.isEmpty())
            answer.headers.clear();
        server->on("POST", "/mednote/n32/createMednoteLink", answer);
        const auto r = await(MednoteService().createMednoteLink(SessionScope(), QStringLiteral("x.docx")));
        // Checked for refused replies too: the write must be sent once and not repeated, since a
        // repeat could make a second document.
        QCOMPARE(server->requestsTo("/mednote/n32/createMednoteLink").size(), std::size_t(1));
        if (!reply.link.isEmpty()) {
            QVERIFY2(r.isOk(), qPrintable(r.errorText()));
            QCOMPARE(r.value(), reply.link);
            return;
        }
        QVERIFY2(r.isError(), qPrintable(r.isOk() ? r.value() : QString()));
        const Error &e = r.error();
        QVERIFY2(e.outcomeUnknown(), qPrintable(e.message()));
        // The failure has the kind of a transport problem but keeps the status 200, and that
        // status shows that an answer did arrive.
        QCOMPARE(e.kind(), FailureKind::Transport);
        QCOMPARE(e.status(), std::optional<int>(200));
        QVERIFY2(e.message().contains(QStringLiteral("not a web link")), qPrintable(e.message()));
        // Ties the service's error to the words on screen: this mix of unknown outcome and
        // received status must lead to the unconfirmed text.
        QCOMPARE(OVError::userText(e), OVError::kOutcomeUnconfirmedText);
    }

    // The write guard comes from the settings, at the same place in every update.
    void mailerUpdateCarriesPasskey_data()
    {
        // The expected keys are in sending order, not sorted. The JSON type keeps insertion order,
        // so the lists below also fix where the added keys go.
        QTest::addColumn<QByteArray>("map");
        QTest::addColumn<QStringList>("keys");
        // The passkey is placed straight after mailer, ahead of the other fields, and the staff
        // name is added at the end.
        QTest::newRow("update") << QByteArray(R"({"mailer":"41","comments":"Ξαναστάλθηκε","sendSuccess":"1"})")
                                << QStringList{"mailer", "UpdatePasskey", "comments", "sendSuccess", "ActiveUser"};
        QTest::newRow("mark deleted") << QByteArray(R"({"mailer":"41","deleted":"ΝΑΙ"})")
                                      << QStringList{"mailer", "UpdatePasskey", "deleted", "ActiveUser"};
        // A passkey already in the map is overwritten where it stands: the 0 becomes the
        // configured number. The null for deleted is sent on as it is, not dropped.
        QTest::newRow("mark not deleted, placeholder kept in place") << QByteArray(R"({"mailer":"41","UpdatePasskey":0,"deleted":null})")
                                                                     << QStringList{"mailer", "UpdatePasskey", "deleted", "ActiveUser"};
    }
    void mailerUpdateCarriesPasskey()
    {
        QFETCH(QByteArray, map);
        QFETCH(QStringList, keys);
        server->on("POST", "/mailer/w57/update", FixtureServer::Reply::json(R"({"Data":{"mailer":"41"}})"));
        const Json caller = Json::parse(map.constData());
        const auto r = await(MailerService().updateW57Mailer(SessionScope(), caller));
        QVERIFY2(r.isOk(), qPrintable(r.errorText()));
        // Data is a single object here, not an array, and is read as one row.
        QCOMPARE(r.value().rows.size(), 1);
        const Json body = bodyJson(*server->lastRequest());
        QStringList sent;
        for (const auto &[k, v] : body.items())
            sent.append(json::qs(k));
        QCOMPARE(sent, keys);
        // The setting is text in the environment but must go out as a JSON number, not as a
        // string.
        QVERIFY(body["UpdatePasskey"].is_number_integer());
        QCOMPARE(body["UpdatePasskey"].get<qint64>(), qint64(1234567));
        // Parsing the row again gives an untouched copy to compare with: neither passkey nor staff
        // name may appear in the caller's map.
        QCOMPARE(caller, Json::parse(map.constData()));
    }

    // A missing setting and a malformed one have different messages. Malformed covers both a wrong
    // length and a character that is not a digit.
    void mailerUpdateWithoutPasskeySendsNothing_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("fragment");
        QTest::newRow("missing") << QByteArray() << "Λείπει η ρύθμιση";
        QTest::newRow("six digits") << QByteArray("123456") << "επταψήφιος";
        QTest::newRow("letters") << QByteArray("12345a7") << "επταψήφιος";
    }
    void mailerUpdateWithoutPasskeySendsNothing()
    {
        QFETCH(QByteArray, value);
        QFETCH(QString, fragment);
        // Stands in for the stored preferences and finds nothing, so a passkey saved on the
        // machine running the test cannot fill the gap.
        class EmptyStore : public PreferenceStore {
        public:
            std::optional<QString> getString(const QString &) override { return std::nullopt; }
            bool setString(const QString &, const QString &) override { return true; }
            bool remove(const QString &) override { return true; }
        };
        Config::setPreferenceStore(std::make_unique<EmptyStore>());
        // A null value means the variable is removed, which differs from setting it to an empty
        // text.
        if (value.isNull())
            qunsetenv(MailerService::passkeyEnvironmentVariable);
        else
            qputenv(MailerService::passkeyEnvironmentVariable, value);
        server->on("POST", "/mailer/w57/update", FixtureServer::Reply::json("{}"));
        const auto r = await(MailerService().updateW57Mailer(SessionScope(), Json{{"mailer", "41"}, {"deleted", "ΝΑΙ"}}));
        QVERIFY(r.isError());
        QVERIFY2(r.errorText().contains(fragment), qPrintable(r.errorText()));
        // A rejected setting must not be quoted back in the message, which could end up on screen
        // or in a log.
        if (!value.isNull())
            QVERIFY(!r.errorText().contains(QString::fromLatin1(value)));
        // The setting is checked before sending, so the server sees no update without a valid
        // passkey.
        QVERIFY(server->requests().empty());
        // Reads other than the update do not need it.
        server->on("POST", "/mailer/w57/detail", FixtureServer::Reply::json("{}"));
        // Only the update depends on the setting; the detail read still works in the same state.
        QVERIFY(await(MailerService().getW57Detail(Json{{"mailer", "41"}})).isOk());
    }

    void mailerPasskeyFromPreferences()
    {
        class Store : public PreferenceStore {
        public:
            std::optional<QString> getString(const QString &key) override
            {
                // Answers for the passkey's key alone, so the test also proves that the service
                // asks under that key.
                return key == MailerService::passkeyPreferenceKey ? std::optional<QString>("7654321") : std::nullopt;
            }
            bool setString(const QString &, const QString &) override { return true; }
            bool remove(const QString &) override { return true; }
        };
        Config::setPreferenceStore(std::make_unique<Store>());
        // Removes the value set by init, so that the number sent can only have come from the
        // store.
        qunsetenv(MailerService::passkeyEnvironmentVariable);
        server->on("POST", "/mailer/w57/update", FixtureServer::Reply::json("{}"));
        QVERIFY(await(MailerService().updateW57Mailer(SessionScope(), Json{{"mailer", "41"}})).isOk());
        QCOMPARE(bodyJson(*server->lastRequest())["UpdatePasskey"].get<qint64>(), qint64(7654321));
    }

    // Entries whose text sits under a capitalised Message yield no error text here, so the list
    // comes out empty while the row is still delivered.
    void w57ReplyWithCapitalMessageHasNoErrors()
    {
        server->on("POST", "/mailer/w57/list",
                   FixtureServer::Reply::json(R"({"Data":{"mailer":"1"},"Errors":[{"Message":"Κεφαλαίο"},{"Message":"Άλλο"}]})"));
        const auto r = await(MailerService().getW57List(Json{{"page", 1}}));
        QVERIFY(r.isOk());
        QVERIFY(r.value().errors.isEmpty());
        QCOMPARE(r.value().rows.size(), 1);
    }

    // How the pricing-line bodies type their values.
    void pricingDetailTyping_data()
    {
        // Amounts accept Greek notation and are refused when unclear. Whole-number fields turn
        // into numbers when they can and stay text otherwise; other fields stay text.
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("json"); // empty: refused
        QTest::newRow("price with comma") << "pricingDetailPrice" << "12,50" << QByteArray("12.5");
        QTest::newRow("price with dot") << "pricingDetailPrice" << "12.5" << QByteArray("12.5");
        // An amount is a real number even without decimals: "40" is written as 40.0.
        QTest::newRow("integer price is a real") << "pricingDetailTotal" << "40" << QByteArray("40.0");
        QTest::newRow("negative total") << "pricingDetailTotal" << "-3,2" << QByteArray("-3.2");
        QTest::newRow("blank price stays empty") << "pricingDetailPrice" << "  " << QByteArray(R"("")");
        QTest::newRow("word refused") << "pricingDetailPrice" << "δώδεκα" << QByteArray();
        // A comma marks the decimals, so the dots before it can only separate thousands: 1.234,56
        // becomes 1234.56.
        QTest::newRow("Greek thousands and decimals") << "pricingDetailTotal" << "1.234,56" << QByteArray("1234.56");
        // More than one dot can only mean thousands, so this is one and a half million.
        QTest::newRow("Greek thousands, two dots") << "pricingDetailTotal" << "1.500.000" << QByteArray("1500000.0");
        // Could mean 1500 in Greek notation or 1.5 with a decimal dot. Guessing could be wrong by
        // a factor of a thousand, so it is refused.
        QTest::newRow("one thousands dot is ambiguous") << "pricingDetailPrice" << "1.500" << QByteArray();
        QTest::newRow("negative, ambiguous") << "pricingDetailTotal" << "-12.345" << QByteArray();
        // A group of thousands does not start with a lone zero, so the dot must mark decimals, and
        // 0.500 is 0.5.
        QTest::newRow("dot before three decimals of zero") << "pricingDetailPrice" << "0.500" << QByteArray("0.5");
        // A first group has at most three digits. Four digits before the dot rule out thousands
        // and leave 1234.5.
        QTest::newRow("dot after four digits") << "pricingDetailPrice" << "1234.500" << QByteArray("1234.5");
        QTest::newRow("dot before one decimal") << "pricingDetailPrice" << "1.5" << QByteArray("1.5");
        // The group after a thousands dot must have three digits; here it has two.
        QTest::newRow("thousands dot misplaced refused") << "pricingDetailTotal" << "1.50,00" << QByteArray();
        QTest::newRow("decimals before thousands refused") << "pricingDetailTotal" << "1,500.00" << QByteArray();
        QTest::newRow("exponent refused") << "pricingDetailPrice" << "1e3" << QByteArray();
        QTest::newRow("two commas refused") << "pricingDetailPrice" << "1,2,3" << QByteArray();
        QTest::newRow("unit refused") << "pricingDetailPrice" << "12€" << QByteArray();
        QTest::newRow("not finite refused") << "pricingDetailPrice" << "1e999" << QByteArray();
        QTest::newRow("quantity integer") << "pricingDetailQuantity" << "3" << QByteArray("3");
        // Unlike a price, a quantity that is not whole is not refused but sent on as the text that
        // was typed.
        QTest::newRow("quantity not integer") << "pricingDetailQuantity" << "2,5" << QByteArray(R"("2,5")");
        QTest::newRow("quantity in Greek thousands") << "pricingDetailQuantity" << "1.200.000" << QByteArray("1200000");
        QTest::newRow("hosp integer") << "hosp" << "3051" << QByteArray("3051");
        QTest::newRow("pricing empty") << "pricing" << "" << QByteArray(R"("")");
        QTest::newRow("line id") << "pricingDetail" << "77" << QByteArray("77");
        // As a number, 00012 would lose its leading zeros.
        QTest::newRow("receipt stays text") << "pricingDetailReceiptNo" << "00012" << QByteArray(R"("00012")");
        QTest::newRow("date text") << "pricingDetailDate" << "2024-03-01" << QByteArray(R"("2024-03-01")");
    }
    void pricingDetailTyping()
    {
        QFETCH(QString, key);
        QFETCH(QString, text);
        QFETCH(QByteArray, json);
        bool refused = false;
        Json value;
        try {
            value = gridbody::pricingDetailValue(key, text);
        } catch (const OVFailure &f) {
            refused = true;
            // The message must name the field, so the user can find the value that was turned
            // down.
            QVERIFY(f.message().contains(key));
        }
        // An empty expectation stands for a refusal. That is free to use because even an empty
        // text is written as two quotation marks.
        QCOMPARE(refused, json.isEmpty());
        if (!refused)
            QCOMPARE(QByteArray::fromStdString(value.dump()), json);
        // No value at all is sent as an empty string, not as null. This does not depend on the row
        // and is simply repeated with each.
        QCOMPARE(QByteArray::fromStdString(gridbody::pricingDetailValue("pricingDetailComments", std::nullopt).dump()), QByteArray(R"("")"));
    }

    // The write itself refuses a price that is no number and sends a typed one.
    void upsertPricingDetailTypesAmounts()
    {
        // Set up before the bad write, so the empty request list below means the service held it
        // back by itself.
        server->on("POST", "/pricingDetail", FixtureServer::Reply::json(R"({"Data":[{"pricingDetail":90}]})"));
        // A unit after the number makes the price unreadable: 12,5 ευρώ is refused as a whole, not
        // cut down to 12,5.
        const Json bad = {{"mode", "UPDATE"}, {"pricingDetail", 90}, {"pricingDetailPrice", "12,5 ευρώ"}};
        const auto refused = await(PricingDetailService().upsertPricingDetail(SessionScope(), bad));
        QVERIFY(refused.isError());
        QVERIFY(refused.errorText().contains("pricingDetailPrice"));
        QVERIFY(server->requests().empty());

        // One amount as typed text and one as a number already: the first is converted, the second
        // passes through.
        const Json good = {{"mode", "UPDATE"}, {"pricingDetail", 90}, {"pricingDetailPrice", "12,5"}, {"pricingDetailTotal", 25.0}};
        QVERIFY(await(PricingDetailService().upsertPricingDetail(SessionScope(), good)).isOk());
        const Json sent = bodyJson(*server->lastRequest());
        // Comparing the whole text fixes types and order together: 12.5 without quotes, 25.0 still
        // a real, and the staff name last.
        QCOMPARE(sent.dump(), std::string(R"({"mode":"UPDATE","pricingDetail":90,"pricingDetailPrice":12.5,"pricingDetailTotal":25.0,"ActiveUser":"ΓΙΑΤΡΟΣ1"})"));
        // The conversion happened in a copy; the caller's map still holds the typed text.
        QCOMPARE(good["pricingDetailPrice"], Json("12,5"));
    }

    // Note fields are never refused in these rows: an id or grade made of digits becomes a number,
    // and anything else stays text.
    void mednoteTyping_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("id") << "mednote" << "120" << QByteArray("120");
        QTest::newRow("id not a number") << "mednoteHosp" << "Ν64-12" << QByteArray(R"("Ν64-12")");
        QTest::newRow("grade") << "medNoteGrade" << "4" << QByteArray("4");
        QTest::newRow("empty id") << "mednoteWriter" << "" << QByteArray(R"("")");
        // The field decides, not the look of the text: digits in a comment are still a comment.
        QTest::newRow("comment digits stay text") << "mednoteComments" << "12" << QByteArray(R"("12")");
        QTest::newRow("date stays text") << "mednoteSendDate" << "2024-05-02" << QByteArray(R"("2024-05-02")");
    }
    void mednoteTyping()
    {
        QFETCH(QString, key);
        QFETCH(QString, text);
        QFETCH(QByteArray, json);
        QCOMPARE(QByteArray::fromStdString(gridbody::mednoteValue(key, text).dump()), json);
    }

    // The repositories from the registry forward to their services unchanged.
    void repositoriesForward()
    {
        // The test's own registry, so that what it has made so far depends on this test alone.
        Registry r;
        registerAppObjects(r);
        // Registering only records how to make the objects. The service must not exist until a
        // repository is first asked for, as the check after the call confirms.
        QVERIFY(!r.made<W12Service>());
        server->on("POST", "/er/w12/detail", FixtureServer::Reply::withStatus(500));
        Json map = {{"ER", "5"}};
        const auto w12 = await(r.get<W12Repository>()->getW12Detail(map));
        QCOMPARE(w12.errorText(), "W12 API response (" + server->baseUrl() + "/er/w12/detail): 500");
        // The name added by the service shows up in this map, so the repository passes the
        // caller's map on by reference and not a copy, even for a call that fails.
        QCOMPARE(keyText(map, "ActiveUser"), QString("ΓΙΑΤΡΟΣ1"));
        QVERIFY(r.made<W12Service>());

        server->on("GET", "/screen/w4/data", FixtureServer::Reply::json(R"({"responseEntity":{"activeHospCases":[{"pk":3051,"name":"Ν64-2231 Παπαδόπουλος"}]}})"));
        const auto w4 = await(r.get<MednoteRepository>()->getW4Data());
        QVERIFY(w4.isOk());
        // The numeric key from the reply is held as text in the model.
        QCOMPARE(w4.value().activeHospCases[0].pk, QString("3051"));

        // For the remaining repositories a failing status is enough: the service's name at the
        // start of the message shows which service was reached.
        server->on("GET", "/screen/w57/data", FixtureServer::Reply::withStatus(404));
        QVERIFY(await(r.get<MailerRepository>()->getW57Data()).errorText().startsWith("Mailer API response ("));
        server->on("GET", "/screen/w11/data", FixtureServer::Reply::withStatus(404));
        QVERIFY(await(r.get<PricingRepository>()->getW11Data()).errorText().startsWith("Pricing API response ("));
        server->on("GET", "/screen/w111/data", FixtureServer::Reply::withStatus(404));
        QVERIFY(await(r.get<PricingDetailRepository>()->getW111Data()).errorText().startsWith("PricingDetail API response ("));
    }

private:
    // Looks in the request's target as well as its body, since the link call puts its only
    // argument into the query.
    static bool bodyTextHas(const FixtureServer::Request &r, const char *text) { return r.body.contains(text) || r.target.contains(text); }
};

// Runs the tests with a core application and its event loop but no GUI. That is enough here
// because OVError is used only through its static text functions and no widget is created.
QTEST_GUILESS_MAIN(TestGridServices)
#include "tst_grid_services.moc"
