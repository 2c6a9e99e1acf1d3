/*
 * Runs the ICD-10, room and printing services against a local HTTP fixture and checks both sides
 * of the exchange: the request that went out and the value or failure that came back. A test
 * registers a canned reply, waits for the service call with await, then inspects the result and,
 * where the request matters, the last one recorded. Tests with many reply shapes keep them in a
 * _data table and fetch its columns by name. The host address and the signed-in user live outside
 * the test object, so they are set before the calls that depend on them.
 */
#include "models/room/get_room_request.h"
#include "models/room/get_room_response.h"
#include "repositories/icd10_repository.h"
#include "repositories/print_repository.h"
#include "repositories/room_repository.h"
#include "support/test_support.h"

#include <QTest>


class TestIcd10RoomPrintServices : public QObject {
    Q_OBJECT
    std::unique_ptr<FixtureServer> server;

private Q_SLOTS:
    void init()
    {
        // Qt Test runs init before each test function and each table row, so routes and recorded
        // requests do not carry over. The new server is built before the assignment destroys the
        // old one, so its address can differ and the host override must come after this line.
        server = std::make_unique<FixtureServer>();
        Config::overrideHost(server->baseUrl());
        signInAs("ΓΙΑΤΡΟΣ1");
    }

    // ---- ICD-10 -------------------------------------------------------------------

    void icd10Request()
    {
        // The first record has no PrimaryFlag, so the check on it below shows that a missing flag
        // reads as false, not as an empty optional.
        server->on("GET", "/icd10", FixtureServer::Reply::json(
                                        R"([{"Κωδικός":"A00","Περιγραφή":"Χολέρα"},{"Κωδικός":"J18.9","Περιγραφή":"Πνευμονία","PrimaryFlag":false}])"));
        ICD10Repository repo(std::make_shared<ICD10Service>());
        const auto r = await(repo.getICD10List());
        QVERIFY2(r.isOk(), qPrintable(r.errorText()));
        QCOMPARE(r.value().size(), 2);
        QCOMPARE(r.value()[1].pk, std::optional<QString>("J18.9"));
        QCOMPARE(r.value()[0].primaryFlag, std::optional<bool>(false));
        const auto request = *server->lastRequest();
        QCOMPARE(request.method, QByteArray("GET"));
        QVERIFY(request.body.isEmpty());
        QCOMPARE(request.header("X-Paging-Page"), QByteArray("1"));
        QCOMPARE(request.header("X-Paging-PageSize"), QByteArray("11008"));
        QVERIFY(!request.hasHeader("Content-Type"));
        QVERIFY(!request.body.contains("ActiveUser"));
    }

    void icd10Replies_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("count"); // -1: Error
        QTest::newRow("empty list") << QByteArray("[]") << 200 << 0;
        QTest::newRow("object") << QByteArray("{}") << 200 << -1;
        QTest::newRow("element a text") << QByteArray(R"(["A00"])") << 200 << -1;
        QTest::newRow("flag a text, last of many") << QByteArray(R"([{"Κωδικός":"A00"},{"PrimaryFlag":"no"}])") << 200 << -1;
        // The body is a valid empty list, so the status alone must turn this reply into a failure.
        QTest::newRow("status") << QByteArray("[]") << 500 << -1;
    }
    void icd10Replies()
    {
        QFETCH(QByteArray, reply);
        QFETCH(int, status);
        QFETCH(int, count);
        server->on("GET", "/icd10", FixtureServer::Reply::json(reply, status));
        const auto r = await(ICD10Service().getICD10List());
        if (count >= 0) {
            QVERIFY2(r.isOk(), qPrintable(r.errorText()));
            QCOMPARE(r.value().size(), count);
        } else {
            QVERIFY(r.isError());
            if (status != 200)
                QCOMPARE(r.errorText(), QString("ICD10 API response: %1").arg(status));
        }
    }

    // ---- rooms -------------------------------------------------------------------

    void roomQueryBody()
    {
        server->on("POST", "/room/detail", FixtureServer::Reply::json(
                                               R"({"ResultCode":"0","Data":[{"RoomName":"204","RoomBedDescription":"Κλίνη Β","RoomFloorDescription":"2ος όροφος"}]})"));
        GetRoomRequest query;
        query.filter.hosp = "3051";
        query.paging.pageMaxSize = "1";
        Json map = query.toJson();
        // A name supplied by the caller must not win: the service replaces it with the signed-in
        // user before sending.
        map["ActiveUser"] = "ΑΛΛΟΣ";
        RoomRepository repo(std::make_shared<RoomService>());
        const auto r = await(repo.getRoom(map));
        QVERIFY2(r.isOk(), qPrintable(r.errorText()));
        // Compared as text, so key order and explicit nulls count: filters that were not set go
        // out as null instead of being left out, and ActiveUser comes last because it was added
        // after toJson built the map.
        QCOMPARE(bodyJson(*server->lastRequest()).dump(),
                 std::string(R"({"Mode":null,"OrderBy":null,"Filter":{"Room":null,"RoomNpsCod":null,"RoomPatientName":null,)"
                             R"("ClinicName":null,"RoomName":null,"RoomBed":null,"RoomFloor":null,"RoomBuilding":null,)"
                             R"("RoomAssigmentType":null,"RoomAssigmentStartFrom":null,"RoomAssigmentStartTo":null,)"
                             R"("RoomAssigmentEndFrom":null,"RoomAssigmentEndTo":null,"Hosp":"3051","HospNpsCode":null,)"
                             R"("HospDischargeDateFrom":null,"HospDischargeDateTo":null,"RoomComments":null,"OperatorName":null,)"
                             R"("Deleted":null},"Paging":{"PageKey":null,"PageMaxSize":"1"},"Options":null,"ActiveUser":"ΓΙΑΤΡΟΣ1"})"));
        // getRoom writes the user into the caller's own map, so a caller that reuses the map finds
        // the replaced name in it.
        QCOMPARE(map["ActiveUser"], Json("ΓΙΑΤΡΟΣ1"));
        const auto rows = GetRoomResponse::fromJson(r.value()).data;
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].roomName, QString("204"));
        QCOMPARE(rows[0].bedDescription, QString("Κλίνη Β"));
        QCOMPARE(rows[0].floorDescription, QString("2ος όροφος"));
    }

    void roomFailures()
    {
        RoomService service;
        Json map = Json::object();
        server->on("POST", "/room/detail", FixtureServer::Reply::withStatus(500));
        QCOMPARE(await(service.getRoom(map)).errorText(), QString("Room API response: 500"));
        server->on("POST", "/room/detail", FixtureServer::Reply::json("[]"));
        QCOMPARE(await(service.getRoom(map)).error().kind(), FailureKind::Format);
        signInAs(QString());
        // The two calls above left requests on record. Without clearing them, the empty list below
        // could not show that a call with nobody signed in fails before anything is sent.
        server->clear();
        QVERIFY(await(service.getRoom(map)).isError());
        QVERIFY(server->requests().empty());
    }

    void roomReader_data()
    {
        // Missing or null parts read as empty, but a part of the wrong type fails the whole
        // reading. Errors is a text, so even an empty list is refused there, while an unknown key
        // may hold a value of another type.
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("rows"); // -1: unreadable
        QTest::newRow("no Data") << QByteArray(R"({"ResultCode":"0"})") << 0;
        QTest::newRow("Data null") << QByteArray(R"({"Data":null,"Metrics":null,"Derived":null})") << 0;
        QTest::newRow("no bed description") << QByteArray(R"({"Data":[{"RoomName":"204"}]})") << 1;
        QTest::newRow("Errors a text") << QByteArray(R"({"Errors":"κανένα","Data":[]})") << 0;
        QTest::newRow("Errors a list") << QByteArray(R"({"Errors":[]})") << -1;
        QTest::newRow("TotalRows a number") << QByteArray(R"({"Metrics":{"TotalRows":3}})") << -1;
        QTest::newRow("Derived a list") << QByteArray(R"({"Derived":[]})") << -1;
        QTest::newRow("Data an object") << QByteArray(R"({"Data":{}})") << -1;
        QTest::newRow("row a text") << QByteArray(R"({"Data":["204"]})") << -1;
        QTest::newRow("unkept row value a number") << QByteArray(R"({"Data":[{"RowNum":1}]})") << -1;
        QTest::newRow("unknown keys ignored") << QByteArray(R"({"Extra":1,"Data":[{"Extra":[]}]})") << 1;
    }
    void roomReader()
    {
        QFETCH(QByteArray, reply);
        QFETCH(int, rows);
        GetRoomResponse r;
        QCOMPARE(reads([&] { r = GetRoomResponse::fromJson(Json::parse(reply.constData())); }), rows >= 0);
        if (rows >= 0)
            QCOMPARE(r.data.size(), rows);
        // The table's one-record rows both leave out the bed description, which must read as an
        // empty text. A new one-record row that has a description would break this check.
        if (rows == 1)
            QCOMPARE(r.data[0].bedDescription, QString(""));
    }

    // ---- printing ----------------------------------------------------------------

    void printSendsTextUnchanged()
    {
        signInAs(QString()); // needs nobody
        // The length is explicit because the bytes contain a NUL: from the literal alone the array
        // would end after its first 9 bytes. The 25 must change together with the text.
        const QByteArray pdf("%PDF-1.4\n\x00\x01 binary\n%%EOF\n", 25);
        server->on("POST", "/printing", FixtureServer::Reply::text(pdf, "application/pdf"));
        const QString text = R"({"Ασθενείς":[{"Κωδικός ΝΠΣ":"Ν64"}]})";
        PrintRepository repo(std::make_shared<PrintService>());
        const auto r = await(repo.generateDocument(text));
        QVERIFY2(r.isOk(), qPrintable(r.errorText()));
        QCOMPARE(r.value(), pdf);
        const auto request = *server->lastRequest();
        QCOMPARE(request.target, QByteArray("/printing?templateName=Eksitirio"));
        QCOMPARE(request.body, text.toUtf8());
        QCOMPARE(request.header("Content-Type"), QByteArray("application/json; charset=UTF-8"));
    }

    // A render is the certificate only when it is a whole PDF: a 200 that
    // carries a gateway's or a sign-in page, or a PDF cut where a body
    // without a length ended, is a failure, never the bytes to store.
    void printReplies_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("cut"); // half the body, without a length
        QTest::addColumn<QString>("error");
        const QByteArray pdf("%PDF-1.4\n1 0 obj<<>>endobj\ntrailer<<>>\n%%EOF\n");
        const QString notWhole = QStringLiteral("Printing response is not a whole PDF document.");
        // An empty body with status 200 counts as success and gives back no bytes, whereas the
        // equally empty 204 further down fails on its status.
        QTest::newRow("empty body") << 200 << QByteArray() << false << "";
        QTest::newRow("whole") << 200 << pdf << false << "";
        QTest::newRow("server error") << 500 << QByteArray("%PDF") << false << "Printing API response: 500";
        QTest::newRow("no content") << 204 << QByteArray() << false << "Printing API response: 204";
        QTest::newRow("a sign-in page") << 200 << QByteArray("<html><body><form action=\"/login\"></form></body></html>") << false
                                        << notWhole;
        QTest::newRow("a gateway's page") << 200 << QByteArray("<html><body><h1>502 Bad Gateway</h1></body></html>") << false
                                          << notWhole;
        QTest::newRow("cut, no length") << 200 << pdf << true << notWhole;
    }
    void printReplies()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, cut);
        QFETCH(QString, error);
        FixtureServer::Reply reply = FixtureServer::Reply::text(body, "application/pdf", status);
        // The two flags belong together: with a length declared, the client could notice the
        // missing bytes by itself, and the row would no longer exercise the check of the document.
        reply.truncate = reply.withoutLength = cut;
        server->on("POST", "/printing", reply);
        const auto r = await(PrintService().generateDocument("{}"));
        if (error.isEmpty()) {
            QVERIFY2(r.isOk(), qPrintable(r.errorText()));
            QCOMPARE(r.value(), body);
        } else {
            QCOMPARE(r.errorText(), error);
            // A reply did arrive in these cases, so the failure must not count as one with an
            // unknown outcome, even when the body was cut.
            QVERIFY(!r.error().outcomeUnknown());
        }
    }
};

// The guiless main creates a QCoreApplication, so the tests have an event loop without needing a
// display.
QTEST_GUILESS_MAIN(TestIcd10RoomPrintServices)
#include "tst_icd10_room_print_services.moc"
