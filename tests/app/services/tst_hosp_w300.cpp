/*
 * Checks the W300 list, detail and update calls from the service down to the HTTP body, and the
 * reading of their replies. init() starts a fresh local server and signs a user in; a test then
 * registers a reply, awaits the call and looks at the result or the recorded request. The two
 * data-driven tests pick the call from a text in the row, so one test body covers all three. The
 * last test goes through the registered repository instead of its own service.
 */
#include "registry.h"
#include "repositories/hosp_repository.h"
#include "support/test_support.h"

#include <QTest>

class TestHospW300 : public QObject {
    Q_OBJECT
    std::unique_ptr<FixtureServer> server;

private Q_SLOTS:
    // Runs before each data row too, so a row that signs the user out does not affect the next
    // one.
    void init()
    {
        server = std::make_unique<FixtureServer>();
        Config::overrideHost(server->baseUrl());
        signInAs("ΓΙΑΤΡΟΣ1");
    }

    // Rule B: a copy, always the signed-in name; nobody signed in sends nothing.
    void staffName_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QByteArray>("map");
        QTest::addColumn<bool>("signedIn");
        QTest::newRow("list replaces caller's name") << "list" << QByteArray("/hosp/w300/list") << QByteArray(R"({"Page":1,"ActiveUser":"ΑΛΛΟΣ"})") << true;
        QTest::newRow("detail adds name") << "detail" << QByteArray("/hosp/w300/detail") << QByteArray(R"({"Hosp":"3051"})") << true;
        QTest::newRow("update replaces null") << "update" << QByteArray("/hosp/w300/update") << QByteArray(R"({"Hosp":"3051","ActiveUser":null})") << true;
        // The name inside the caller's map does not stand in for a sign-in: this row still expects
        // a failure and no request.
        QTest::newRow("list, nobody signed in") << "list" << QByteArray("/hosp/w300/list") << QByteArray(R"({"Page":1,"ActiveUser":"ΑΛΛΟΣ"})") << false;
        QTest::newRow("update, nobody signed in") << "update" << QByteArray("/hosp/w300/update") << QByteArray(R"({"Hosp":"3051"})") << false;
    }
    void staffName()
    {
        QFETCH(QString, op);
        QFETCH(QByteArray, path);
        QFETCH(QByteArray, map);
        QFETCH(bool, signedIn);
        if (!signedIn)
            signInAs(QString());
        // One reply serves all three operations, so the update also has to accept an empty list
        // under Data.
        server->on("POST", path, FixtureServer::Reply::json(R"({"Data":[],"Metrics":{}})"));
        const Json caller = Json::parse(map.constData());
        bool ok = false;
        HospService service;
        // A new operation in the table needs its own branch here, because any text other than list
        // or detail runs the update.
        if (op == "list")
            ok = await(service.getW300List(caller)).isOk();
        else if (op == "detail")
            ok = await(service.getW300Detail(caller)).isOk();
        else
            ok = await(service.updateW300Hosp(SessionScope(), caller)).isOk();
        // The row text is parsed a second time for comparison, so a change the call made to the
        // caller's map would show here.
        QCOMPARE(caller, Json::parse(map.constData()));
        QCOMPARE(ok, signedIn);
        if (!signedIn) {
            QVERIFY(server->requests().empty());
            return;
        }
        const auto request = *server->lastRequest();
        QCOMPARE(request.path, path);
        QCOMPARE(request.header("Content-Type"), QByteArray("application/json; charset=UTF-8"));
        const Json body = bodyJson(request);
        QCOMPARE(body["ActiveUser"], Json("ΓΙΑΤΡΟΣ1"));
        // Apart from ActiveUser, the caller's keys have to arrive with value and type unchanged:
        // Page stays the number 1.
        for (const auto &[k, v] : caller.items())
            if (k != "ActiveUser")
                QCOMPARE(body[k], v);
    }

    // The first two rows fail on their status although {} is a JSON object; the other three answer
    // 200 and fail on shape, with a text that names what was not an object.
    void failures_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("error");
        QTest::newRow("update 412 without address") << "update" << QByteArray("/hosp/w300/update") << 412 << QByteArray("{}") << "Hosp API response: 412";
        QTest::newRow("list 500 without address") << "list" << QByteArray("/hosp/w300/list") << 500 << QByteArray("{}") << "Hosp API response: 500";
        QTest::newRow("detail array") << "detail" << QByteArray("/hosp/w300/detail") << 200 << QByteArray("[]") << "Hosp API response is not a JSON object.";
        QTest::newRow("list metrics not an object") << "list" << QByteArray("/hosp/w300/list") << 200 << QByteArray(R"({"Metrics":"x"})") << "\"Metrics\" is not a JSON object.";
        QTest::newRow("update metrics not an object") << "update" << QByteArray("/hosp/w300/update") << 200 << QByteArray(R"({"Metrics":[]})") << "\"Metrics\" is not a JSON object.";
    }
    void failures()
    {
        QFETCH(QString, op);
        QFETCH(QByteArray, path);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, error);
        server->on("POST", path, FixtureServer::Reply::json(body, status));
        HospService service;
        QString text;
        if (op == "list")
            text = await(service.getW300List(Json::object())).errorText();
        else if (op == "detail")
            text = await(service.getW300Detail(Json::object())).errorText();
        else
            text = await(service.updateW300Hosp(SessionScope(), Json::object())).errorText();
        QCOMPARE(text, error);
    }

    void listReply()
    {
        server->on("POST", "/hosp/w300/list", FixtureServer::Reply::json(R"({
            "Data":[{"Hosp":3051,"HospNpsCode":"Ν64-2231","PatientName":"ΠΑΠΑΔΟΠΟΥΛΟΣ ΓΕΩΡΓΙΟΣ"},"x"],
            "Metrics":{"rowsTotal":"120","rowsReturned":25,"page":2,"pageSize":25,"executionMs":"14","smartMode":"1"},
            "Errors":[{"Message":""}],"Warnings":[{"message":"Περιορισμένα αποτελέσματα"}]})"));
        // The temporary HospService lives until the end of the full expression, so it is still
        // there while await() waits for the reply.
        const auto r = await(HospService().getW300List(Json{{"Page", 2}, {"PageSize", 25}}));
        QVERIFY2(r.isOk(), qPrintable(r.errorText()));
        const W300ReadEnvelope &e = r.value();
        // Data held two items; the bare text "x" is not an object and is skipped without failing
        // the call, leaving one row.
        QCOMPARE(e.rows.size(), 1);
        QCOMPARE(e.rows[0]["HospNpsCode"], Json("Ν64-2231"));
        // rowsTotal was sent as the text "120" and page as the number 2; both end up as qint64.
        // GetHospResponse is stricter: it keeps metrics as text and refuses numbers.
        QCOMPARE(e.metrics.rowsTotal, qint64(120));
        QCOMPARE(e.metrics.page, qint64(2));
        QCOMPARE(e.metrics.executionMs, qint64(14));
        QCOMPARE(e.metrics.smartMode, qint64(1));
        QCOMPARE(e.errors.size(), 1); // kept even though blank: messages do not fail the call
        QCOMPARE(e.warnings[0].message, QString("Περιορισμένα αποτελέσματα"));
    }

    // An insert reported by the backend is delivered; judging it is the caller's.
    void updateReplyWithInsert()
    {
        server->on("POST", "/hosp/w300/update",
                   FixtureServer::Reply::json(R"({"Data":{"Hosp":"3051","HospNpsCode":"Ν64-2231","IsInsert":"1","IsUpdate":"0","TempHospNpsCode":null,"TempNps":null},"Errors":[]})"));
        const auto r = await(HospService().updateW300Hosp(SessionScope(), Json{{"Hosp", "3051"}, {"HospComments", "Αλλαγή"}}));
        QVERIFY(r.isOk());
        // data is optional, so its presence is checked before -> is used. The nulls sent for
        // TempHospNpsCode and TempNps do not make the reply unreadable.
        QVERIFY(r.value().data.has_value());
        QCOMPARE(r.value().data->hosp, QString("3051"));
        QCOMPARE(r.value().data->isInsert, QString("1"));
    }

    // Takes the repository as registerAppObjects() sets it up and shows that a status failure
    // comes back through it with the same wording as from the service.
    void repositoryForwards()
    {
        Registry reg;
        registerAppObjects(reg);
        server->on("POST", "/hosp/w300/detail", FixtureServer::Reply::withStatus(503));
        QCOMPARE(await(reg.get<HospRepository>()->getW300Detail(Json{{"Hosp", "1"}})).errorText(), QString("Hosp API response: 503"));
    }
};

QTEST_GUILESS_MAIN(TestHospW300)
#include "tst_hosp_w300.moc"
