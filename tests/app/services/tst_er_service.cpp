/*
 * Checks the ER search and save calls against a fixture HTTP server with prepared replies: first
 * the exact JSON that goes out, then how replies are read back. A request test registers a reply,
 * awaits a repository call and then looks at the last request the server recorded. The reader
 * tests need no network and hand JSON text straight to the response types' fromJson. init() renews
 * the server, the host setting, the signed-in staff name and the repository, so recorded requests
 * do not leak from one test into the next.
 */
#include "models/er/get_er_request.h"
#include "models/er/get_er_response.h"
#include "models/er/set_er_request.h"
#include "models/er/set_er_response.h"
#include "repositories/er_repository.h"
#include "support/test_support.h"

#include <QTest>

namespace {
Json parsed(const char *text) { return Json::parse(text); }

// The order is part of what is checked. Json keeps keys in the order they were inserted (saveBody
// finds Action first and ActiveUser last), and searchBodies compares the dumped text, so moving a
// key here fails that test even with equal values.
const char *const kQueryKeys[] = {
    "ER", "Clinic", "ClinicName", "Patient", "PatientName", "Doctor", "DoctorName", "FamilyDoctor", "FamilyDoctorName", "Insurance",
    "InsuranceName", "Hosp", "HospNpsCode", "ContactedBy", "ContactedByName", "Operator", "OperatorName", "EROutcome",
    "EROutcomeDescription", "ERGrade", "ERGradeDescription", "ERMatchStatus", "ERMatchStatusDescription", "ERRemakePhoto",
    "ERRemakePhotoDescription", "ERPatientName", "ERContactedByStaffName", "ERPatientCodeNps", "ERInstanceCodeNps", "EROcrText",
    "ERMobilePhone", "ERAMKA", "ERIdentityNumber", "ERPassportNumber", "ERPerformingNps", "ERRefferalNps", "ERDAttendingNps",
    "ERCuractorNps", "ERPrintNps", "EROrderNps", "ERRequestNps", "ERPatientNameNps", "ERTypeOfService", "ERComments", "DateFrom",
    "DateTo", "PatientDobFrom", "PatientDobTo", "ModifiedFrom", "ModifiedTo", "ScannedOcrFrom", "ScannedOcrTo", "Page", "PageSize",
    "OrderBy", "OrderDir"};

// The 56 query keys, null unless given, then the staff name.
std::string queryBody(std::initializer_list<std::pair<const char *, const char *>> set)
{
    Json body = Json::object();
    for (const char *k : kQueryKeys)
        body[k] = nullptr;
    // Assigning to a key that is already there changes its value and not its place: ERAMKA stays
    // the 32nd key whether null or filled. A misspelt key would be appended as a 57th and fail the
    // comparison.
    for (const auto &[k, v] : set)
        body[k] = v;
    // Added after the loops so that it comes last, and equal to the name init() signs in with;
    // change both together.
    body["ActiveUser"] = "ΓΙΑΤΡΟΣ1";
    return body.dump();
}

} // namespace

class TestERService : public QObject {
    Q_OBJECT
    std::unique_ptr<FixtureServer> server;
    std::unique_ptr<ERRepository> repo;

private Q_SLOTS:
    // Qt Test runs this before each test function and again before each data row. The server has
    // to exist before its base URL can be given to Config.
    void init()
    {
        server = std::make_unique<FixtureServer>();
        Config::overrideHost(server->baseUrl());
        signInAs("ΓΙΑΤΡΟΣ1");
        repo = std::make_unique<ERRepository>(std::make_shared<ERService>());
    }

    // All rows search for the same text, so only the key it lands under tells them apart. The date
    // search puts it into both DateFrom and DateTo, unchanged although it is no date.
    void searchBodies_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<std::string>("body");
        QTest::newRow("AMKA") << "amka" << queryBody({{"ERAMKA", "01019912345"}});
        QTest::newRow("ER id") << "er" << queryBody({{"ER", "01019912345"}});
        QTest::newRow("date") << "date" << queryBody({{"DateFrom", "01019912345"}, {"DateTo", "01019912345"}});
    }
    void searchBodies()
    {
        QFETCH(QString, how);
        QFETCH(std::string, body);
        server->on("POST", "/er/detail", FixtureServer::Reply::json(R"({"Info":[{"code":"NO_RESULTS"}]})"));
        const QString value = "01019912345";
        // Any value of "how" other than amka and er takes the date search, so a new data row needs
        // its own branch here.
        const auto r = await(how == "amka" ? repo->searchWithAMKA(value) : how == "er" ? repo->searchWithER(value) : repo->searchWithDate(value));
        QVERIFY2(r.isOk(), qPrintable(r.errorText()));
        QCOMPARE(bodyJson(*server->lastRequest()).dump(), body);
        // value(0) gives a default entry when the list is empty, so a missing message fails the
        // comparison instead of reading out of bounds.
        QCOMPARE(GetERResponse::fromJson(r.value()).info.value(0).code, QString("NO_RESULTS"));
    }

    void saveBody()
    {
        server->on("POST", "/er", FixtureServer::Reply::json(R"({"Data":[{"action":"INSERT","er":"77","rowsAffected":"1"},{"er":"78"}]})"));
        SetERRequest request;
        request.action = "INSERT";
        request.erAttendingNPS = "Δρ. Α";
        request.erAMKA = "01019912345";
        request.erPatientName = "ΠΑΠΑΔΟΠΟΥΛΟΣ ΓΙΩΡΓΟΣ";
        Json map = request.toJson();
        const auto r = await(repo->storeER(SessionScope(), map));
        QVERIFY2(r.isOk(), qPrintable(r.errorText()));
        const Json body = bodyJson(*server->lastRequest());
        // Four fields are filled but 37 keys arrive: fields left unset are sent as well, as
        // ERAdressNPS shows with its null.
        QCOMPARE(int(body.size()), 37);
        QCOMPARE(body.begin().key(), std::string("Action"));
        // The key differs from the field: erAttendingNPS goes out as ERDAttendingNPS.
        QCOMPARE(body["ERDAttendingNPS"], Json("Δρ. Α"));
        QCOMPARE(body["ERAMKA"], Json("01019912345"));
        QCOMPARE(body["ERAdressNPS"], Json(nullptr));
        QCOMPARE(std::prev(body.end(), 2).key(), std::string("ERPatientName"));
        QCOMPARE(std::prev(body.end()).key(), std::string("ActiveUser"));
        const auto reply = SetERResponse::fromJson(r.value());
        QCOMPARE(reply.data.size(), 2);
        QCOMPARE(reply.data[0].er, QString("77"));
        QCOMPARE(reply.data[1].er, QString("78"));
        // The second row has no action, and a missing key reads as empty text.
        QCOMPARE(reply.data[1].action, QString(""));
    }

    void statusAndShape()
    {
        server->on("POST", "/er/detail", FixtureServer::Reply::withStatus(412));
        Json map = Json::object();
        const auto r = await(repo->getER(map));
        QCOMPARE(r.errorText(), QString("ER API response: 412"));
        // A store answered with something that is not its record may have
        // stored all the same.
        server->on("POST", "/er", FixtureServer::Reply::json("[1]"));
        QVERIFY(await(repo->storeER(SessionScope(), map)).error().outcomeUnknown());
        signInAs(QString());
        // The two calls above have left their requests in the record. Without clearing it, the
        // last check could not show that a search with nobody signed in fails before anything is
        // sent.
        server->clear();
        QVERIFY(await(repo->searchWithER("1")).isError());
        QVERIFY(server->requests().empty());
    }

    void rowReading()
    {
        // The two raw strings are joined into one JSON text. The first row uses the key
        // erDAttendingNps and the second erAttendingNps; only the former is read into the field
        // erAttendingNps.
        const auto r = GetERResponse::fromJson(parsed(
            R"({"Data":[{"er":"5","erDate":"2024-03-14T10:20:00","erDAttendingNps":"Δρ. Β","erReport":"Πυρετός","hosp":"12",)"
            R"("operator":"Χ","erAmka":"0101"},{"erAttendingNps":"αγνοείται"}]})"));
        QCOMPARE(r.data.size(), 2);
        QCOMPARE(r.data[0].erAttendingNps, std::optional<QString>("Δρ. Β"));
        QCOMPARE(r.data[0].erReport, std::optional<QString>("Πυρετός"));
        QCOMPARE(r.data[0].hosp, std::optional<QString>("12"));
        QCOMPARE(r.data[0].operator_, std::optional<QString>("Χ"));
        QCOMPARE(r.data[0].erAmka, std::optional<QString>("0101"));
        // An absent key leaves an optional that holds empty text, not an empty optional, so
        // has_value() does not tell whether the reply had the key.
        QCOMPARE(r.data[1].erAttendingNps, std::optional<QString>(""));
        QCOMPARE(r.data[1].er, std::optional<QString>(""));
    }

    // A list that is missing or null counts as empty, but a value of the wrong type makes the
    // whole reply unreadable. Numbers are not turned into text: "er" must be "5", not 5.
    void readers_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("readable");
        QTest::newRow("no Data") << QByteArray("{}") << true;
        QTest::newRow("Data null") << QByteArray(R"({"Data":null})") << true;
        QTest::newRow("row value a number") << QByteArray(R"({"Data":[{"er":5}]})") << false;
        QTest::newRow("row a text") << QByteArray(R"({"Data":["5"]})") << false;
        QTest::newRow("Info an object") << QByteArray(R"({"Info":{}})") << false;
        QTest::newRow("code a number") << QByteArray(R"({"Errors":[{"code":1}]})") << false;
        QTest::newRow("metrics a number") << QByteArray(R"({"Metrics":{"page":1}})") << false;
        QTest::newRow("Metrics a text") << QByteArray(R"({"Metrics":"x"})") << false;
    }
    void readers()
    {
        QFETCH(QByteArray, reply);
        QFETCH(bool, readable);
        QCOMPARE(reads([&] { GetERResponse::fromJson(Json::parse(reply.constData())); }), readable);
    }

    void saveReader_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("readable");
        QTest::newRow("empty") << QByteArray("{}") << true;
        QTest::newRow("Data an object") << QByteArray(R"({"Data":{"er":"1"}})") << false;
        QTest::newRow("rowsAffected a number") << QByteArray(R"({"Data":[{"rowsAffected":1}]})") << false;
        QTest::newRow("executionMs a number") << QByteArray(R"({"Metrics":{"executionMs":3}})") << false;
        // The same reply is unreadable as a GetERResponse, which reads page and wants text there.
        // SetERResponse does not look at page, so its type does not matter.
        QTest::newRow("other metrics ignored") << QByteArray(R"({"Metrics":{"page":1}})") << true;
    }
    void saveReader()
    {
        QFETCH(QByteArray, reply);
        QFETCH(bool, readable);
        QCOMPARE(reads([&] { SetERResponse::fromJson(Json::parse(reply.constData())); }), readable);
    }

    // Message keys are matched with their case: "Code" is not taken for "code", and the text stays
    // empty.
    void messageKeyIsLowerCase()
    {
        const auto r = GetERResponse::fromJson(parsed(R"({"Errors":[{"Code":"E1"}],"Metrics":{"rowsReturned":"3","smartMode":"1"}})"));
        QCOMPARE(r.errors.value(0).code, QString(""));
        QCOMPARE(r.metrics.rowsReturned, QString("3"));
        QCOMPARE(r.metrics.smartMode, QString("1"));
    }

    // The text form is compared to the space, with six before the field and four before the
    // closing bracket, and each message type writes its own name in front.
    void messageTextForm()
    {
        const auto r = SetERResponse::fromJson(parsed(R"({"Errors":[{"code":"DUP"}],"Info":[{"code":"OK"}]})"));
        QCOMPARE(r.errors.value(0).toString(), QString("SetERResponseError(\n      code: DUP,\n    )"));
        QCOMPARE(r.info.value(0).toString(), QString("SetERResponseInfo(\n      code: OK,\n    )"));
        QCOMPARE(GetERResponseWarning{"W"}.toString(), QString("GetERResponseWarning(\n      code: W,\n    )"));
    }
};

// Gives the tests a QCoreApplication without a GUI. The .moc include below is needed because the
// Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestERService)
#include "tst_er_service.moc"
