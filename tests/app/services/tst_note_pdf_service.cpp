/*
 * Checks the two calls of NotePdfService, counting the PDFs of a stay id and creating one, against
 * a FixtureServer that records what it receives. init() gives each test a new server and a
 * signed-in user; tests about missing sign-in then clear the name. Counting is a GET with the id
 * in the path and needs no user, while creating is a POST that puts the user into the JSON and
 * returns raw bytes. The last tests cover the request record alone and the path through the
 * registry and repository.
 */
#include "registry.h"
#include "repositories/note_pdf_repository.h"
#include "support/test_support.h"

#include <QTest>

class TestNotePdfService : public QObject {
    Q_OBJECT
    std::unique_ptr<FixtureServer> server;

    // Fills all the fields that the expected JSON texts below spell out, so a change here has to
    // be repeated there.
    static CreateNotePdfRequest sample()
    {
        CreateNotePdfRequest r;
        r.admissionDate = "2024-03-14";
        r.hosp = "3051";
        r.patient = "ΠΑΠΑΔΟΠΟΥΛΟΣ ΓΕΩΡΓΙΟΣ";
        r.insurance = "ΕΟΠΥΥ";
        r.pediatrician = "Δρ. Αλεξίου Μαρία";
        r.recommend = "Δρ. Νικολάου Πέτρος";
        r.therapist = "Δρ. Κωνσταντίνου Ελένη";
        r.nps = "Ν64-2231";
        return r;
    }

private Q_SLOTS:
    void init()
    {
        server = std::make_unique<FixtureServer>();
        Config::overrideHost(server->baseUrl());
        signInAs("ΓΙΑΤΡΟΣ1");
    }

    void count_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("contentType");
        // -1 cannot clash with a real count. The body is trimmed and must then be a whole number:
        // " 3\n" gives 3, but "3.0" and "1 2" are refused. The content type plays no part, as "2"
        // sent as JSON is accepted too.
        QTest::addColumn<qint64>("count"); // -1: "NotePdf invalid response"
        QTest::newRow("zero") << QByteArray("0") << QByteArray("text/plain") << qint64(0);
        QTest::newRow("white space around") << QByteArray(" 3\n") << QByteArray("text/plain; charset=utf-8") << qint64(3);
        QTest::newRow("as JSON number") << QByteArray("2") << QByteArray("application/json") << qint64(2);
        QTest::newRow("empty") << QByteArray("") << QByteArray("text/plain") << qint64(-1);
        QTest::newRow("real") << QByteArray("3.0") << QByteArray("text/plain") << qint64(-1);
        QTest::newRow("JSON object") << QByteArray(R"({"count":3})") << QByteArray("application/json") << qint64(-1);
        QTest::newRow("word") << QByteArray("τρία") << QByteArray("text/plain; charset=utf-8") << qint64(-1);
        QTest::newRow("inner space") << QByteArray("1 2") << QByteArray("text/plain") << qint64(-1);
    }
    void count()
    {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, contentType);
        QFETCH(qint64, count);
        signInAs(QString()); // needs nobody signed in
        server->on("GET", "/notePdf/numberOfNotePdfs/3051", FixtureServer::Reply::text(body, contentType));
        const auto r = await(NotePdfService().numberOfNotePdfs("3051"));
        if (count < 0) {
            QCOMPARE(r.errorText(), QString("NotePdf invalid response"));
        } else {
            QVERIFY2(r.isOk(), qPrintable(r.errorText()));
            QCOMPARE(r.value(), count);
        }
    }

    void countIdIsOneSegment()
    {
        // Slash, question mark and equals sign must be percent-encoded. Otherwise "3051/2?a=1"
        // would become two path segments and a query, and ask for another id.
        server->on("GET", "/notePdf/numberOfNotePdfs/3051%2F2%3Fa%3D1", FixtureServer::Reply::text("1", "text/plain"));
        const auto r = await(NotePdfService().numberOfNotePdfs("3051/2?a=1"));
        QVERIFY2(r.isOk(), qPrintable(r.errorText()));
        QCOMPARE(server->lastRequest()->target, QByteArray("/notePdf/numberOfNotePdfs/3051%2F2%3Fa%3D1"));
        // Two dots contain nothing to encode, yet in a path they mean the parent, so this id is
        // refused outright. The request count stays at 1, from the call above.
        QVERIFY(await(NotePdfService().numberOfNotePdfs("..")).isError());
        QCOMPARE(int(server->requests().size()), 1);
    }

    void countStatusFailure()
    {
        server->on("GET", "/notePdf/numberOfNotePdfs/7", FixtureServer::Reply::withStatus(412));
        const auto r = await(NotePdfService().numberOfNotePdfs("7"));
        QCOMPARE(r.errorText(), QString("NotePdf API response: 412"));
        // The status is also kept as a number, so callers need not pick it out of the text.
        QCOMPARE(r.error().status(), std::optional<int>(412));
    }

    void createSendsRequestWithActiveUser()
    {
        // The high bytes are not valid UTF-8, so the comparison below would fail if the reply were
        // ever passed through a text conversion.
        const QByteArray pdf = "%PDF-1.4\n\xE2\xE3\xCF\xD3\n1 0 obj\n<<>>\nendobj\ntrailer\n<<>>\n%%EOF\n";
        server->on("POST", "/notePdf/createNotePdf", FixtureServer::Reply::text(pdf, "application/pdf"));
        Json map = sample().toJson();
        // A user already present in the map must not survive: the service overwrites it with the
        // signed-in one, in the request and in the caller's map alike.
        map["activeUser"] = "ΚΑΠΟΙΟΣ ΑΛΛΟΣ";
        const auto r = await(NotePdfService().createNotePdf(SessionScope(), map));
        QVERIFY2(r.isOk(), qPrintable(r.errorText()));
        QCOMPARE(r.value(), pdf);
        const auto request = *server->lastRequest();
        QCOMPARE(request.header("Content-Type"), QByteArray("application/json; charset=UTF-8"));
        QCOMPARE(bodyJson(request).dump(),
                 std::string(R"({"admissionDate":"2024-03-14","hosp":"3051","patient":"ΠΑΠΑΔΟΠΟΥΛΟΣ ΓΕΩΡΓΙΟΣ","insurance":"ΕΟΠΥΥ",)"
                             R"("pediatrician":"Δρ. Αλεξίου Μαρία","recommend":"Δρ. Νικολάου Πέτρος","therapist":"Δρ. Κωνσταντίνου Ελένη",)"
                             R"("nps":"Ν64-2231","activeUser":"ΓΙΑΤΡΟΣ1"})"));
        QCOMPARE(map["activeUser"], Json("ΓΙΑΤΡΟΣ1"));
    }

    void createOutcomes_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("error"); // empty: Ok with no bytes
        // An empty body with status 200 counts as success with no bytes; telling it from a real
        // PDF is left to the caller.
        QTest::newRow("empty body") << true << 200 << "";
        QTest::newRow("server error") << true << 500 << "NotePdf API response: 500";
        // The 200 is never reached, because the call fails before a request goes out.
        QTest::newRow("not signed in") << false << 200 << "*";
    }
    void createOutcomes()
    {
        QFETCH(bool, signedIn);
        QFETCH(int, status);
        QFETCH(QString, error);
        if (!signedIn)
            signInAs(QString());
        server->on("POST", "/notePdf/createNotePdf", FixtureServer::Reply::text(QByteArray(), "application/pdf", status));
        Json map = sample().toJson();
        const auto r = await(NotePdfService().createNotePdf(SessionScope(), map));
        if (error.isEmpty()) {
            QVERIFY(r.isOk());
            QVERIFY(r.value().isEmpty());
        } else if (error == "*") {
            QCOMPARE(r.error().kind(), FailureKind::NotSignedIn);
            QVERIFY(server->requests().empty());
        } else {
            QCOMPARE(r.errorText(), error);
        }
    }

    void requestRecord()
    {
        const CreateNotePdfRequest r = sample();
        QStringList keys;
        // Kept in a named variable because items() refers to the object it is called on; a
        // temporary could be gone before the loop reads it.
        const Json written = r.toJson();
        for (const auto &[k, v] : written.items())
            keys.append(json::qs(k));
        // The order matters as well as the names. activeUser is not part of the record, since the
        // service adds it when sending.
        QCOMPARE(keys, (QStringList{"admissionDate", "hosp", "patient", "insurance", "pediatrician", "recommend", "therapist", "nps"}));
        const CreateNotePdfRequest back = CreateNotePdfRequest::fromJson(r.toJson());
        QCOMPARE(back.toJson(), r.toJson());
        QVERIFY(r.toString().contains("nps: Ν64-2231"));
        // Reading is lenient: a number becomes its text, so 3051 gives "3051", and a null field is
        // accepted.
        QCOMPARE(CreateNotePdfRequest::fromJson(Json{{"hosp", 3051}, {"nps", nullptr}}).hosp, QString("3051"));
    }

    // Takes the repository from the registry, so this also fails if registerAppObjects stops
    // providing it.
    void repositoryForwards()
    {
        Registry reg;
        registerAppObjects(reg);
        server->on("GET", "/notePdf/numberOfNotePdfs/9", FixtureServer::Reply::text("4", "text/plain"));
        const auto r = await(reg.get<NotePdfRepository>()->numberOfNotePdfs("9"));
        QCOMPARE(r.value(), qint64(4));
    }
};

QTEST_GUILESS_MAIN(TestNotePdfService)
#include "tst_note_pdf_service.moc"
