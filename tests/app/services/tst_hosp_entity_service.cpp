/*
 * Checks how hospital-stay requests and replies pass between the models, the repository, the
 * service and a local HTTP server. Before a test or data row runs, init() builds a fresh server,
 * points the configuration at it and signs a user in. The network tests register a reply, await a
 * repository call, then look at the result and the request the server recorded. The other tests
 * hand JSON straight to the models and pin key order, defaults and the shapes the readers refuse.
 */
#include "models/hosp/get_hosp_response.h"
#include "models/hosp/set_hosp_request.h"
#include "models/hosp/set_hosp_response.h"
#include "repositories/hosp_repository.h"
#include "support/test_support.h"

#include <QTest>

namespace {
Json parsed(const char *text) { return Json::parse(text); }

} // namespace

// Qt Test runs the private slots as tests; a slot ending in _data fills the table for the slot of
// the same name without that ending. The members are rebuilt in init(), so registered replies and
// recorded requests do not carry over.
class TestHospEntityService : public QObject {
    Q_OBJECT
    std::unique_ptr<FixtureServer> server;
    std::shared_ptr<HospService> service;
    std::unique_ptr<HospRepository> repo;

private Q_SLOTS:
    // Called before each test function and again before each data row. The server has to come
    // first, because its base URL goes into the configuration; the name signed in here is the one
    // later expected as ActiveUser.
    void init()
    {
        server = std::make_unique<FixtureServer>();
        Config::overrideHost(server->baseUrl());
        signInAs("ΓΙΑΤΡΟΣ1");
        service = std::make_shared<HospService>();
        repo = std::make_unique<HospRepository>(service);
    }

    void searchWithNpsCode()
    {
        server->on("POST", "/hosp/detail", FixtureServer::Reply::json(R"({"Data":[{"Hosp":"12","HospNpsCode":"Ν64-1"}]})"));
        const auto r = await(repo->searchWithNpsCode("Ν64-1"));
        QVERIFY2(r.isOk(), qPrintable(r.errorText()));
        // Comparing the dumped text checks key order as well as values: the code comes first and
        // ActiveUser after it.
        QCOMPARE(bodyJson(*server->lastRequest()).dump(), std::string(R"({"HospNpsCode":"Ν64-1","ActiveUser":"ΓΙΑΤΡΟΣ1"})"));
        const auto reply = GetHospResponse::fromJson(r.value());
        QCOMPARE(reply.data.value(0).hosp, std::optional<QString>("12"));
    }

    void linkSaveBody()
    {
        server->on("POST", "/hosp", FixtureServer::Reply::json(R"({"Data":{"Hosp":"17","IsInsert":"0","IsUpdate":"1"}})"));
        // A named variable, because storeHosp writes into the object it is given. Fields left
        // unset are sent as null rather than left out.
        Json map = [] { SetHospRequest r; r.hosp = "17"; r.er = "33"; return r; }().toJson();
        const auto r = await(repo->storeHosp(SessionScope(), map));
        QVERIFY2(r.isOk(), qPrintable(r.errorText()));
        const Json body = bodyJson(*server->lastRequest());
        // 24 keys come from SetHospRequest::toJson(), as listed in requestKeyOrder(), and
        // ActiveUser makes 25.
        QCOMPARE(int(body.size()), 25);
        int nulls = 0;
        for (const auto &[k, v] : body.items())
            nulls += v.is_null();
        // 25 keys less the three with a value (Hosp, HospER and ActiveUser) leaves 22 nulls.
        QCOMPARE(nulls, 22);
        QCOMPARE(body["Hosp"], Json("17"));
        QCOMPARE(body["HospER"], Json("33"));
        // The position checks rely on Json keeping insertion order; a type that sorted its keys
        // would put ActiveUser first.
        QCOMPARE(body.begin().key(), std::string("Hosp"));
        QCOMPARE(std::prev(body.end()).key(), std::string("ActiveUser"));
        QCOMPARE(std::prev(body.end(), 2).key(), std::string("Deleted"));
        // The name lands in the caller's own map, not in a copy; the W300 calls differ and leave
        // the caller's map untouched.
        QCOMPARE(map["ActiveUser"], Json("ΓΙΑΤΡΟΣ1"));
        QCOMPARE(SetHospResponse::fromJson(r.value()).data.isUpdate, QString("1"));
    }

    // Pins the keys written by the two save models, set or not. Adding, renaming or moving a field
    // in toJson() breaks this test, and the lists here have to change with it.
    void requestKeyOrder()
    {
        const Json save = SetHospRequest{}.toJson();
        std::string keys;
        for (const auto &[k, v] : save.items())
            keys += k + ",";
        QCOMPARE(keys, std::string("Hosp,HospNpsCode,ERInstanceCodeNPS,ERPatientCodeNPS,HospAdmitionDate,HospAdmitionTime,"
                                   "HospScheduledDischargeDate,HospClinic,HospPatient,HospER,HospReferralDoctor,HospFamilyDoctor,"
                                   "HospAdmitionDoctor,HospRealRefferal,HospTypeOfReferral,HospInsurance,HospSecondaryInsurance,"
                                   "HospInsurer,HospInsurancePercentage,HospSecondaryInsurancePercentage,HospCustomerSatisfaction,"
                                   "HospOverallRating,HospComments,Deleted,"));
        QCOMPARE(([] { SetHospInitialStateRequest r; r.hosp = "5"; r.pricingStatus = "1"; return r; }().toJson().dump()),
                 std::string(R"({"Hosp":"5","HospAttendingDoctor":null,"HospRealAttendingDoctor":null,"HospCommunicationDoctor":null,)"
                             R"("HospCuratorDoctor":null,"HospSupervisorDoctor":null,"HospCoAttendingDoctor":null,"MedNoteLink":null,)"
                             R"("PricingStatus":"1"})"));
    }

    void initialStatePath()
    {
        server->on("POST", "/hosp/intialState", FixtureServer::Reply::json(R"({"Data":{}})"));
        Json map = [] { SetHospInitialStateRequest r; r.hosp = "5"; return r; }().toJson();
        const auto r = await(repo->storeHospInitialState(SessionScope(), map));
        QVERIFY2(r.isOk(), qPrintable(r.errorText()));
        // Compared letter for letter, so the spelling here, in the registered reply and in the
        // service has to change together.
        QCOMPARE(server->lastRequest()->path, QByteArray("/hosp/intialState"));
        QCOMPARE(bodyJson(*server->lastRequest())["ActiveUser"], Json("ΓΙΑΤΡΟΣ1"));
    }

    // copyWith() takes the stay first and the patient second; an argument that is nullopt or left
    // out keeps the value of the base. It follows that nullopt cannot be used to clear either
    // field.
    void copyWith()
    {
        const SetHospRequest base = [] { SetHospRequest r; r.hosp = "1"; r.clinic = "4"; r.patient = "2"; return r; }();
        const auto onlyPatient = base.copyWith(std::nullopt, QString("9"));
        QCOMPARE(onlyPatient.hosp, std::optional<QString>("1"));
        QCOMPARE(onlyPatient.patient, std::optional<QString>("9"));
        QCOMPARE(onlyPatient.clinic, std::optional<QString>("4"));
        const auto onlyHosp = base.copyWith(QString("8"));
        QCOMPARE(onlyHosp.hosp, std::optional<QString>("8"));
        QCOMPARE(onlyHosp.patient, std::optional<QString>("2"));
    }

    // Only "true" and "false" answer the check, in any case, with the line
    // ends and spaces a framework writes around a plain answer, under any
    // label; any other text (a cut "true", a number, two words) is a check
    // that failed, never a "no" that would stop an admission.
    void admissionAllowed_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<int>("allowed"); // 1 yes, 0 no, -1 the check failed
        const QByteArray plain = "text/plain";
        QTest::newRow("true") << QByteArray("true") << plain << 1;
        QTest::newRow("True") << QByteArray("True") << plain << 1;
        QTest::newRow("TRUE") << QByteArray("TRUE") << plain << 1;
        QTest::newRow("false") << QByteArray("false") << plain << 0;
        QTest::newRow("FALSE") << QByteArray("FALSE") << plain << 0;
        QTest::newRow("cut true") << QByteArray("tr") << plain << -1;
        QTest::newRow("cut false") << QByteArray("fals") << plain << -1;
        QTest::newRow("trailing newline") << QByteArray("true\n") << plain << 1;
        QTest::newRow("trailing CR LF") << QByteArray("true\r\n") << plain << 1;
        QTest::newRow("false, trailing CR LF") << QByteArray("false\r\n") << plain << 0;
        QTest::newRow("leading blank") << QByteArray(" true") << plain << 1;
        QTest::newRow("trailing blank") << QByteArray("TRUE ") << plain << 1;
        QTest::newRow("false between blanks and a tab") << QByteArray(" \tfalse \n") << plain << 0;
        QTest::newRow("labelled text/html") << QByteArray("true\n") << QByteArray("text/html; charset=utf-8") << 1;
        QTest::newRow("labelled application/json") << QByteArray("false") << QByteArray("application/json") << 0;
        QTest::newRow("empty") << QByteArray("") << plain << -1;
        QTest::newRow("only a line end") << QByteArray("\r\n") << plain << -1;
        QTest::newRow("one") << QByteArray("1") << plain << -1;
        // The quotes count as part of the text, so a JSON string holding true is refused, whereas
        // the bare word false labelled as JSON passes.
        QTest::newRow("quoted") << QByteArray("\"true\"") << plain << -1;
        QTest::newRow("truer") << QByteArray("truer") << plain << -1;
        QTest::newRow("a space inside") << QByteArray("tr ue") << plain << -1;
        QTest::newRow("two answers") << QByteArray("true\nfalse") << plain << -1;
        QTest::newRow("a page") << QByteArray("<html><body>true</body></html>") << QByteArray("text/html") << -1;
    }
    void admissionAllowed()
    {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, contentType);
        QFETCH(int, allowed);
        signInAs(QString()); // needs nobody
        server->on("GET", "/hosp/admissionAllowed", FixtureServer::Reply::text(body, contentType));
        const auto r = await(repo->admissionAllowed("901"));
        QCOMPARE(server->lastRequest()->query, QByteArray("patient=901"));
        if (allowed < 0) {
            // The Format kind sets an unreadable answer apart from a plain false; the return is
            // needed because an error has no value to compare.
            QVERIFY(r.isError());
            QCOMPARE(r.error().kind(), FailureKind::Format);
            return;
        }
        QVERIFY2(r.isOk(), qPrintable(r.errorText()));
        QCOMPARE(r.value(), allowed == 1);
    }

    // The id is percent-encoded as a single value: 9&x=1#f becomes 9%26x%3D1%23f. Left raw, the &
    // would start a second parameter and the # would cut off the rest as a fragment.
    void admissionAllowedIdIsOneQueryValue()
    {
        server->on("GET", "/hosp/admissionAllowed", FixtureServer::Reply::text("true", "text/plain"));
        QVERIFY(await(repo->admissionAllowed("9&x=1#f")).value());
        QCOMPARE(server->lastRequest()->query, QByteArray("patient=9%26x%3D1%23f"));
    }

    // 204 stands beside two error codes because a success status other than 200 is reported as a
    // failure too.
    void statusFailures_data()
    {
        QTest::addColumn<int>("status");
        QTest::newRow("412") << 412;
        QTest::newRow("204") << 204;
        QTest::newRow("500") << 500;
    }
    void statusFailures()
    {
        QFETCH(int, status);
        server->on("POST", "/hosp/detail", FixtureServer::Reply::withStatus(status));
        server->on("POST", "/hosp", FixtureServer::Reply::withStatus(status));
        server->on("GET", "/hosp/admissionAllowed", FixtureServer::Reply::withStatus(status));
        const QString text = QString("Hosp API response: %1").arg(status);
        Json map = Json::object();
        QCOMPARE(await(repo->getHosp(map)).errorText(), text);
        // A write answered with a success other than 200 may have stored
        // the stay: its outcome is unknown, and its text still names the reply.
        const auto stored = await(repo->storeHosp(SessionScope(), map));
        // The expected flag is true for 204 and false for 412 and 500, where the write counts as
        // failed rather than undecided.
        QCOMPARE(stored.error().outcomeUnknown(), status == 204);
        QCOMPARE(stored.error().status(), std::optional<int>(status));
        QVERIFY2(stored.errorText().startsWith(text), qPrintable(stored.errorText()));
        QCOMPARE(await(repo->admissionAllowed("1")).errorText(), text);
    }

    // The body is valid JSON, yet a top-level array is refused as a format failure.
    void notAnObjectIsAnError()
    {
        server->on("POST", "/hosp/detail", FixtureServer::Reply::json("[]"));
        Json map = Json::object();
        QCOMPARE(await(repo->getHosp(map)).error().kind(), FailureKind::Format);
    }

    // An absent key or a null name is accepted, a value of the wrong type is not: RowsTotal as "3"
    // reads, RowsTotal as 3 does not. Data has to be a list here, while the save reader wants an
    // object.
    void queryReader_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("readable");
        QTest::newRow("empty object") << QByteArray("{}") << true;
        QTest::newRow("null name, no pricing") << QByteArray(R"({"Data":[{"PatientName":null}]})") << true;
        QTest::newRow("Hosp a number") << QByteArray(R"({"Data":[{"Hosp":12}]})") << false;
        QTest::newRow("metrics as texts") << QByteArray(R"({"Metrics":{"RowsTotal":"3"}})") << true;
        QTest::newRow("metrics as numbers") << QByteArray(R"({"Metrics":{"RowsTotal":3}})") << false;
        QTest::newRow("Metrics a list") << QByteArray(R"({"Metrics":[]})") << false;
        QTest::newRow("Data an object") << QByteArray(R"({"Data":{}})") << false;
        QTest::newRow("Errors item a text") << QByteArray(R"({"Errors":["x"]})") << false;
        QTest::newRow("Info code a boolean") << QByteArray(R"({"Info":[{"Code":true}]})") << false;
    }
    void queryReader()
    {
        QFETCH(QByteArray, reply);
        QFETCH(bool, readable);
        GetHospResponse r;
        QCOMPARE(reads([&] { r = GetHospResponse::fromJson(Json::parse(reply.constData())); }), readable);
        if (readable && reply == "{}") {
            QVERIFY(r.data.isEmpty() && r.errors.isEmpty() && r.warnings.isEmpty() && r.info.isEmpty());
            QCOMPARE(r.metrics.rowsTotal, QString(""));
            QCOMPARE(r.metrics.executionMs, QString(""));
        }
        if (readable && reply.contains("PatientName")) {
            // The null name and the absent pricing both come out as a present but empty text, so
            // has_value() cannot tell them from an empty string sent by the backend.
            QCOMPARE(r.data[0].patientName, std::optional<QString>(""));
            QCOMPARE(r.data[0].pricing, std::optional<QString>(""));
        }
    }

    void rowKeys()
    {
        // The \/ in the links is JSON's optional escape for a slash; parsing turns it into a plain
        // / before the members are filled.
        const auto row = GetHospResponseData::fromJson(parsed(
            R"({"HospAdmitionDate":"14/03/2024","HospRealRefferal":"ΝΑΙ","OperatorName":"Χ","HospER":"33","HospPatient":"901",)"
            R"("NotePDFLink":"https:\/\/x/n.pdf","MedNoteLink":"https:\/\/x/m","CommunicationStaffName":"Κ"})"));
        QCOMPARE(row.admissionDate, std::optional<QString>("14/03/2024"));
        QCOMPARE(row.realReferral, std::optional<QString>("ΝΑΙ"));
        QCOMPARE(row.operator_, std::optional<QString>("Χ"));
        QCOMPARE(row.er, std::optional<QString>("33"));
        QCOMPARE(row.patient, std::optional<QString>("901"));
        QCOMPARE(row.notePdfLink, std::optional<QString>("https://x/n.pdf"));
        QCOMPARE(row.medNoteLink, std::optional<QString>("https://x/m"));
        QCOMPARE(row.communicationStaff, std::optional<QString>("Κ"));
        // Hosp is missing from this row and reads as an empty text, while SetHospRequest writes a
        // missing one as null.
        QCOMPARE(row.hosp, std::optional<QString>(""));
    }

    void saveReader_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("readable");
        QTest::newRow("no Data") << QByteArray(R"({"Errors":[]})") << true;
        QTest::newRow("Data a list") << QByteArray(R"({"Data":[]})") << false;
        QTest::newRow("IsInsert a boolean") << QByteArray(R"({"Data":{"IsInsert":true}})") << false;
        QTest::newRow("ExecutionMs a number") << QByteArray(R"({"Metrics":{"ExecutionMs":3}})") << false;
    }
    void saveReader()
    {
        QFETCH(QByteArray, reply);
        QFETCH(bool, readable);
        SetHospResponse r;
        QCOMPARE(reads([&] { r = SetHospResponse::fromJson(Json::parse(reply.constData())); }), readable);
        // A reply without Data still reads, with empty texts in its place, so a successful read
        // alone does not prove that a stay number came back.
        if (readable) {
            QCOMPARE(r.data.hosp, QString(""));
            QCOMPARE(r.data.tempNps, QString(""));
        }
    }

    // The text is the message, then code and field in brackets. Missing parts leave their places
    // empty, so {} gives " ( / )".
    void displayError_data()
    {
        QTest::addColumn<QByteArray>("item");
        QTest::addColumn<QString>("text");
        QTest::newRow("full") << QByteArray(R"({"Code":"E1","Field":"HospClinic","Message":"Λείπει η κλινική"})") << "Λείπει η κλινική (E1 / HospClinic)";
        QTest::newRow("empty") << QByteArray("{}") << " ( / )";
    }
    void displayError()
    {
        QFETCH(QByteArray, item);
        QFETCH(QString, text);
        // The item is wrapped in an Errors list to pass through the reader. The joined bytes are a
        // temporary that lives until the whole expression ends, so the pointer from constData()
        // holds during the parse.
        const auto r = SetHospResponse::fromJson(Json::parse(("{\"Errors\":[" + item + "]}").constData()));
        QCOMPARE(r.errors.value(0).displayError(), text);
    }
};

QTEST_GUILESS_MAIN(TestHospEntityService)
#include "tst_hosp_entity_service.moc"
