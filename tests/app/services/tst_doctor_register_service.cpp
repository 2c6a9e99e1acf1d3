/*
 * Exercises the doctor calls of DoctorRepository against a local FixtureServer: listing, reading
 * one doctor and saving. Each test prepares a reply, makes the call, and checks both the result
 * and the JSON that was sent, in particular the ActiveUser added from the session. The init slot
 * renews server, user and repository, so request counts start at zero. The last test leaves the
 * server aside and checks that the registry can make the repositories it lists.
 */
#include "registry.h"
#include "repositories/doctor_repository.h"
#include "repositories/discharge_repository.h"
#include "repositories/er_repository.h"
#include "repositories/hosp_repository.h"
#include "repositories/icd10_repository.h"
#include "repositories/image_repository.h"
#include "repositories/med_image_repository.h"
#include "repositories/patients_repository.h"
#include "repositories/print_repository.h"
#include "repositories/room_repository.h"
#include "support/test_support.h"

#include <QTest>

// The fixture's server must be replaced before the repository, as init does, because the host
// setting is taken from the new server.
class TestDoctorRegisterService : public QObject {
    Q_OBJECT
    std::unique_ptr<FixtureServer> server;
    std::unique_ptr<DoctorRepository> repo;

    // Gives each caller its own object, since the calls take the filter as a modifiable argument
    // and may write ActiveUser into it.
    static Json listFilter()
    {
        return Json::parse(R"({"OrderBy":"DoctorName ASC","Top":"25","PageKey":"1","PageMaxSize":"25",)"
                           R"("Filter":{"Doctor":null,"IncludeDeleted":"ΟΧΙ"},"Options":{"IncludeEnumValues":"ΝΑΙ","IncludeMetrics":"ΝΑΙ"}})");
    }

private Q_SLOTS:
    void init()
    {
        server = std::make_unique<FixtureServer>();
        Config::overrideHost(server->baseUrl());
        signInAs("ΓΙΑΤΡΟΣ1");
        repo = std::make_unique<DoctorRepository>(std::make_shared<DoctorService>());
    }

    // Rows for the reply checks of the list call. An empty error means success; otherwise the
    // exact message is expected and the three numbers after it are not compared.
    void doctorsList_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("error"); // "" for Ok
        QTest::addColumn<qint64>("matches");
        QTest::addColumn<qint64>("pages");
        QTest::addColumn<int>("rows");
        // Counters may come as a number or as text: 5 and "1" are both read as integers.
        QTest::newRow("number and text") << QByteArray(R"({"Metrics":{"TotalMatches":5,"PageCount":"1"},"Data":[{"Doctor":"1"},{"Doctor":"2"}]})")
                                         << "" << qint64(5) << qint64(1) << 2;
        // Data that is null or missing means no rows and is not an error, but an object in its
        // place is refused further down.
        QTest::newRow("Data null") << QByteArray(R"({"Metrics":{"TotalMatches":"0","PageCount":"0"},"Data":null})") << "" << qint64(0) << qint64(0) << 0;
        QTest::newRow("no Data") << QByteArray(R"({"Metrics":{"TotalMatches":"0","PageCount":"0"}})") << "" << qint64(0) << qint64(0) << 0;
        QTest::newRow("no Metrics") << QByteArray(R"({"Data":[]})") << "Doctor list response missing Metrics." << qint64(0) << qint64(0) << 0;
        // Metrics of the wrong type is reported with the same message as missing Metrics.
        QTest::newRow("Metrics a list") << QByteArray(R"({"Metrics":[],"Data":[]})") << "Doctor list response missing Metrics." << qint64(0) << qint64(0) << 0;
        QTest::newRow("no PageCount") << QByteArray(R"({"Metrics":{"TotalMatches":"3"}})") << "Doctor API response missing PageCount." << qint64(0) << qint64(0) << 0;
        // A null counter counts as missing, while "x", 12.5 and true count as invalid and are
        // quoted in the message.
        QTest::newRow("TotalMatches null") << QByteArray(R"({"Metrics":{"TotalMatches":null,"PageCount":"1"}})") << "Doctor API response missing TotalMatches." << qint64(0) << qint64(0) << 0;
        QTest::newRow("TotalMatches x") << QByteArray(R"({"Metrics":{"TotalMatches":"x","PageCount":"1"}})") << "Doctor API response invalid TotalMatches: x" << qint64(0) << qint64(0) << 0;
        // A fraction is refused instead of being cut down to 12.
        QTest::newRow("TotalMatches 12.5") << QByteArray(R"({"Metrics":{"TotalMatches":12.5,"PageCount":"1"}})") << "Doctor API response invalid TotalMatches: 12.5" << qint64(0) << qint64(0) << 0;
        QTest::newRow("PageCount true") << QByteArray(R"({"Metrics":{"TotalMatches":"1","PageCount":true}})") << "Doctor API response invalid PageCount: true" << qint64(0) << qint64(0) << 0;
        QTest::newRow("Data an object") << QByteArray(R"({"Metrics":{"TotalMatches":"1","PageCount":"1"},"Data":{}})") << "Doctor API response invalid Data payload." << qint64(0) << qint64(0) << 0;
        QTest::newRow("row a number") << QByteArray(R"({"Metrics":{"TotalMatches":"1","PageCount":"1"},"Data":[3]})") << "Doctor API response Data row is not an object." << qint64(0) << qint64(0) << 0;
    }
    void doctorsList()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, error);
        QFETCH(qint64, matches);
        QFETCH(qint64, pages);
        QFETCH(int, rows);
        server->on("POST", "/doctors/list", FixtureServer::Reply::json(reply));
        Json filter = listFilter();
        const auto r = await(repo->getDoctorsList(filter));
        // Checked before the result, so the rows that end in an error also confirm that the user
        // name was sent.
        QCOMPARE(bodyJson(*server->lastRequest())["ActiveUser"], Json("ΓΙΑΤΡΟΣ1"));
        if (!error.isEmpty()) {
            QCOMPARE(r.errorText(), error);
            QCOMPARE(r.error().kind(), FailureKind::Format);
            // Stops here because a failed result has no list to compare.
            return;
        }
        QVERIFY2(r.isOk(), qPrintable(r.errorText()));
        QCOMPARE(r.value().totalMatches, matches);
        QCOMPARE(r.value().totalPages, pages);
        QCOMPARE(r.value().doctors.size(), rows);
    }

    // The message for a bad status holds the full address that was called as well as the code, so
    // the expected text is built from the server's current base address.
    void statusNamesTheAddress()
    {
        server->on("POST", "/doctors/list", FixtureServer::Reply::withStatus(404));
        Json filter = listFilter();
        QCOMPARE(await(repo->getDoctorsList(filter)).errorText(),
                 QString("Doctor API response (%1/doctors/list): 404").arg(server->baseUrl()));
        server->on("POST", "/doctors", FixtureServer::Reply::withStatus(412));
        QCOMPARE(await(repo->storeDoctor(SessionScope(), filter)).errorText(), QString("Doctor API response (%1/doctors): 412").arg(server->baseUrl()));
    }

    // The expected value is the dumped row, "{}" when no row came back, or "!" for a Format
    // failure.
    void getDoctor_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<std::string>("value"); // "!" for Error
        QTest::newRow("first row") << QByteArray(R"({"Data":[{"Doctor":"4","DoctorName":"Δρ. Αλεξίου"},{"Doctor":"5"}]})")
                                   << std::string(R"({"Doctor":"4","DoctorName":"Δρ. Αλεξίου"})");
        QTest::newRow("no rows") << QByteArray(R"({"Data":[]})") << std::string("{}");
        // A list under Metrics fails the list call but passes here, because this call takes only
        // Data into account.
        QTest::newRow("Data missing, Metrics not read") << QByteArray(R"({"Metrics":[]})") << std::string("{}");
        QTest::newRow("Data a text") << QByteArray(R"({"Data":"x"})") << std::string("!");
        QTest::newRow("not an object") << QByteArray(R"([{"Doctor":"4"}])") << std::string("!");
    }
    void getDoctor()
    {
        QFETCH(QByteArray, reply);
        QFETCH(std::string, value);
        server->on("POST", "/doctors/detail", FixtureServer::Reply::json(reply));
        Json filter = Json::parse(R"({"Top":"1","OrderBy":"Doctor ASC","Filter":{"Doctor":"4"}})");
        const auto r = await(repo->getDoctor(filter));
        // The name is written into the caller's own object, not just into the request. A filter
        // that is used again therefore still carries the user of the earlier call.
        QCOMPARE(filter["ActiveUser"], Json("ΓΙΑΤΡΟΣ1"));
        if (value == "!") {
            QCOMPARE(r.error().kind(), FailureKind::Format);
            return;
        }
        QVERIFY2(r.isOk(), qPrintable(r.errorText()));
        // The first row comes back whole and the second is dropped, with keys in the order they
        // were sent.
        QCOMPARE(r.value().dump(), value);
    }

    // ResultCode must be present and not null, as a number or as text. Its value is not judged:
    // both 0 and "2" give a successful result, so reading its meaning is left to the caller.
    void storeDoctor_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("error");
        QTest::newRow("number code") << QByteArray(R"({"ResultCode":0,"Data":[{"Doctor":"4"}]})") << "";
        QTest::newRow("text code") << QByteArray(R"({"ResultCode":"2"})") << "";
        QTest::newRow("no code") << QByteArray(R"({"Data":[]})") << "Doctor store response missing ResultCode.";
        QTest::newRow("null code") << QByteArray(R"({"ResultCode":null})") << "Doctor store response missing ResultCode.";
    }
    void storeDoctor()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, error);
        server->on("POST", "/doctors", FixtureServer::Reply::json(reply));
        Json body = Json::parse(R"({"Match":{"Doctor":"4"},"Data":{"Doctor":"4"},"Options":{"StrictNames":1,"NormalizePhones":1}})");
        const auto r = await(repo->storeDoctor(SessionScope(), body));
        // The body is sent as given, with ActiveUser added as the last key. The dumped text would
        // differ if a key moved or a number became text.
        QCOMPARE(bodyJson(*server->lastRequest()).dump(),
                 std::string(R"({"Match":{"Doctor":"4"},"Data":{"Doctor":"4"},"Options":{"StrictNames":1,"NormalizePhones":1},"ActiveUser":"ΓΙΑΤΡΟΣ1"})"));
        if (!error.isEmpty()) {
            QCOMPARE(r.errorText(), error);
            return;
        }
        QVERIFY2(r.isOk(), qPrintable(r.errorText()));
        // The caller gets the entire reply, including Data, and not only the code.
        QCOMPARE(r.value(), Json::parse(reply.constData()));
    }

    // The doctor calls need a user and fail without one before anything is sent, as the empty
    // request list proves. Saving a discharge differs: it goes out with a null ActiveUser.
    void notSignedIn()
    {
        signInAs(QString());
        Json filter = listFilter();
        QVERIFY(await(repo->getDoctorsList(filter)).isError());
        QVERIFY(await(repo->getDoctor(filter)).isError());
        QVERIFY(await(repo->storeDoctor(SessionScope(), filter)).isError());
        QVERIFY(server->requests().empty());
    }

    // Every service and repository of the entity families is made through the
    // registry, each repository holding the registry's one service.
    void entityFamiliesReachableThroughRegistry()
    {
        Registry r;
        // Has to come before the lookups, which rely on what is registered here.
        registerAppObjects(r);
        QVERIFY(r.get<DoctorRepository>());
        QVERIFY(r.get<PatientsRepository>());
        QVERIFY(r.get<HospRepository>());
        QVERIFY(r.get<ERRepository>());
        QVERIFY(r.get<DischargeRepository>());
        QVERIFY(r.get<ICD10Repository>());
        QVERIFY(r.get<RoomRepository>());
        QVERIFY(r.get<PrintRepository>());
        QVERIFY(r.get<MedImageRepository>());
        QVERIFY(r.get<ImageRepository>());
        // Two lookups must give the same object, so that repositories share one service instead of
        // each having its own.
        QCOMPARE(r.get<PatientsService>(), r.get<PatientsService>());
        // ImageService is not asked for by name in this test, so it has to have been made along
        // the way by this point.
        QVERIFY(r.made<ImageService>());
    }
};

// No GUI is needed. The moc file is included below because the Q_OBJECT class is defined in this
// source file and not in a header.
QTEST_GUILESS_MAIN(TestDoctorRegisterService)
#include "tst_doctor_register_service.moc"
