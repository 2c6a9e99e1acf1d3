/*
 * Runs the patient calls against a local fixture server and checks both the request that leaves
 * and the way the reply is read. init() builds a new server, points Config at it, signs a staff
 * name in and puts a repository on top of a service, so a test may call either layer and reach the
 * same server. A test registers a canned reply with on(), awaits the call, then looks at the
 * result and at lastRequest(). The sign-in lives outside the class: a test that wants nobody
 * signed in clears it, and the next init() sets it again.
 */
#include "models/patient/patient_request.h"
#include "models/patient/patient_response.h"
#include "registry.h"
#include "repositories/patients_repository.h"
#include "support/test_support.h"

#include <QTest>


namespace {

// Throws on malformed text, so a typing slip in a test's own JSON ends that test instead of
// passing as an empty value.
Json parsed(const char *text) { return Json::parse(text); }

// The fourteen filter keys with only the given ones set.
Json filterWith(std::initializer_list<std::pair<const char *, Json>> set)
{
    // Bodies are compared as dumped text, so the order in which keys are inserted here is part of
    // the expectation.
    Json f = Json::object();
    // Nulls go in first to fix the position of each key. An unset filter is expected on the wire
    // as null, not left out.
    for (const char *k : {"Patient", "PatientName", "NameLike", "AMKA", "DOBFrom", "DOBTo", "CityId", "GenderId", "AttendanceId",
                          "FamilyStatusId", "FamilyDoctorId", "PrimaryInsuranceId", "InsurerId", "IncludeDeleted"})
        f[k] = nullptr;
    // Assigning to a key that exists changes its value in place. With AMKA set, the dump still has
    // it fourth, between NameLike and DOBFrom. A key missing from the list above would be appended
    // at the end.
    for (const auto &[k, v] : set)
        f[k] = v;
    return f;
}

} // namespace

class TestPatientsService : public QObject {
    Q_OBJECT
    std::unique_ptr<FixtureServer> server;
    // Shared, because the repository is built on this same object and the tests also call it
    // directly.
    std::shared_ptr<PatientsService> service;
    std::unique_ptr<PatientsRepository> repo;

private Q_SLOTS:
    // Qt Test runs this before each test function and again before each data row, so canned
    // replies and recorded requests do not carry over from one row to the next.
    void init()
    {
        server = std::make_unique<FixtureServer>();
        // Needs the running server's address, so the server has to be made first.
        Config::overrideHost(server->baseUrl());
        signInAs("ΓΙΑΤΡΟΣ1");
        service = std::make_shared<PatientsService>();
        repo = std::make_unique<PatientsRepository>(service);
    }

    void searchBodies_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("value");
        QTest::addColumn<std::string>("filter");
        // The caller gives the bare beginning of the name and the request must carry it with %
        // added: ΠΑΠΑΔΟ becomes ΠΑΠΑΔΟ%. The AMKA in the next row goes out unchanged.
        QTest::newRow("last name") << "name" << "ΠΑΠΑΔΟ" << filterWith({{"NameLike", "ΠΑΠΑΔΟ%"}}).dump();
        QTest::newRow("AMKA") << "amka" << "01019912345" << filterWith({{"AMKA", "01019912345"}}).dump();
        // An empty AMKA must reach the filter as "", which is not the same as the null of an unset
        // key.
        QTest::newRow("empty AMKA stays a text") << "amka" << "" << filterWith({{"AMKA", ""}}).dump();
    }
    void searchBodies()
    {
        QFETCH(QString, how);
        QFETCH(QString, value);
        QFETCH(std::string, filter);
        server->on("POST", "/patients/detail", FixtureServer::Reply::json(R"({"ResultCode":"0","Data":[]})"));
        // Both searches post to the same route and differ in the filter they build, so one canned
        // reply serves either branch.
        const auto r = await(how == "name" ? repo->searchPatientByLastName(value) : repo->searchPatientByAmka(value));
        QVERIFY2(r.isOk(), qPrintable(r.errorText()));
        const auto request = *server->lastRequest();
        QCOMPARE(request.header("Content-Type"), QByteArray("application/json; charset=UTF-8"));
        // The other envelope keys are sent as nulls in this order, and the signed-in name comes
        // last because it is added when the request goes out.
        const std::string expected = R"({"Top":null,"OrderBy":null,"PageKey":null,"PageMaxSize":null,"Filter":)" + filter +
                                     R"(,"Options":null,"ActiveUser":"ΓΙΑΤΡΟΣ1"})";
        QCOMPARE(bodyJson(request).dump(), expected);
    }

    // getPatient() takes the map by reference and writes the signed-in name into it, so the
    // caller's object is changed too. The key keeps its place after "Top"; just the value changes
    // from ΑΛΛΟΣ to ΓΙΑΤΡΟΣ1.
    void getPatientReplacesActiveUserInCallersMap()
    {
        server->on("POST", "/patients/detail", FixtureServer::Reply::json(R"({"Data":[{"Patient":"5"}]})"));
        Json map = parsed(R"({"Top":"1","ActiveUser":"ΑΛΛΟΣ"})");
        const auto r = await(repo->getPatient(map));
        QVERIFY2(r.isOk(), qPrintable(r.errorText()));
        QCOMPARE(map.dump(), std::string(R"({"Top":"1","ActiveUser":"ΓΙΑΤΡΟΣ1"})"));
        QCOMPARE(bodyJson(*server->lastRequest()).dump(), map.dump());
        // value(0) gives a default row when the list is empty, so a lost row shows up as ""
        // against "5" rather than as an assertion inside QList.
        QCOMPARE(GetPatientResponse::fromJson(r.value()).data.value(0).patient.value_or(""), QString("5"));
    }

    // Each row pairs the "Data" object a caller passes with the one that must be sent:
    // IsForeignerId is kept and its value is repeated under PatientIsForeignerId.
    void storeCopiesForeignerFlag_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<std::string>("sentData");
        // With no flag to copy, the second key is still written, as null, after the keys already
        // there.
        QTest::newRow("without IsForeignerId") << QByteArray(R"({"Patient":"","PatientName":"Α Β"})")
                                               << std::string(R"({"Patient":"","PatientName":"Α Β","PatientIsForeignerId":null})");
        QTest::newRow("with a text") << QByteArray(R"({"IsForeignerId":"1"})")
                                     << std::string(R"({"IsForeignerId":"1","PatientIsForeignerId":"1"})");
        // The copy keeps the JSON type: the number 2 stays 2 and does not become "2".
        QTest::newRow("with a number, kept as sent") << QByteArray(R"({"IsForeignerId":2})")
                                                     << std::string(R"({"IsForeignerId":2,"PatientIsForeignerId":2})");
        // An existing copy is overwritten where it stands, so PatientIsForeignerId stays in front
        // of IsForeignerId here while its value goes from "0" to "1".
        QTest::newRow("replaces an earlier copy") << QByteArray(R"({"PatientIsForeignerId":"0","IsForeignerId":"1"})")
                                                  << std::string(R"({"PatientIsForeignerId":"1","IsForeignerId":"1"})");
    }
    void storeCopiesForeignerFlag()
    {
        QFETCH(QByteArray, data);
        QFETCH(std::string, sentData);
        server->on("POST", "/patients", FixtureServer::Reply::json(R"({"ResultCode":"1","Data":[{"Patient":"901"}]})"));
        // Data goes in before Options, which fixes the order the expected text below depends on.
        // ActiveUser is then appended by the call.
        Json body = Json::object();
        body["Data"] = Json::parse(data.constData());
        body["Options"] = parsed(R"({"StrictNames":"1","NormalizePhones":"1"})");
        const auto r = await(repo->storePatient(SessionScope(), body));
        QVERIFY2(r.isOk(), qPrintable(r.errorText()));
        const std::string expected =
            R"({"Data":)" + sentData + R"(,"Options":{"StrictNames":"1","NormalizePhones":"1"},"ActiveUser":"ΓΙΑΤΡΟΣ1"})";
        QCOMPARE(bodyJson(*server->lastRequest()).dump(), expected);
        QCOMPARE(body.dump(), expected); // the caller's map, "Data" included
        // The reply comes back from the repository as plain JSON; turning it into a typed response
        // is a separate step that the caller takes.
        const auto reply = SetPatientResponse::fromJson(r.value());
        QCOMPARE(reply.resultCode, QString("1"));
        QCOMPARE(reply.data.value(0).patient.value_or(""), QString("901"));
    }

    // Checks the request model alone, without sending. Unset fields are written as null, and the
    // familyDoctor member goes out under the key FamilyDoctorId. There is no ActiveUser, since the
    // model does not add it.
    void setPatientRequestBody()
    {
        SetPatientRequest request;
        request.data = SetPatientRequestData{};
        request.data->patientName = "ΠΑΠΑΔΟΠΟΥΛΟΣ ΓΙΩΡΓΟΣ ΝΙΚΟΣ ΜΑΡΙΑ";
        request.data->familyDoctor = "17";
        request.options = SetPatientRequestOptions{"1", "1"};
        QCOMPARE(request.toJson().dump(),
                 std::string(R"({"Data":{"Patient":null,"PatientName":"ΠΑΠΑΔΟΠΟΥΛΟΣ ΓΙΩΡΓΟΣ ΝΙΚΟΣ ΜΑΡΙΑ","DOB":null,"AMKA":null,)"
                             R"("FatherName":null,"MotherName":null,"Address":null,"Phone":null,"FamilyDoctorId":"17"},)"
                             R"("Options":{"StrictNames":"1","NormalizePhones":"1"}})"));
    }

    // Pins the wording of the error text for a refused call. The save says "Patient" and the other
    // five say "Patients", so a shared message helper must keep that difference.
    void statusTexts_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QString>("text");
        QTest::newRow("save, singular") << "store" << QByteArray("POST") << QByteArray("/patients") << "Patient API response: 412";
        QTest::newRow("query, plural") << "get" << QByteArray("POST") << QByteArray("/patients/detail") << "Patients API response: 412";
        QTest::newRow("list") << "list" << QByteArray("POST") << QByteArray("/patients/list") << "Patients API response: 412";
        QTest::newRow("open cases") << "cases" << QByteArray("GET") << QByteArray("/patients/no_discharge") << "Patients API response: 412";
        QTest::newRow("sync") << "sync" << QByteArray("POST") << QByteArray("/patients/account_sync") << "Patients API response: 412";
        QTest::newRow("AMKA check") << "amka" << QByteArray("POST") << QByteArray("/patients/validate_amka") << "Patients API response: 412";
    }
    void statusTexts()
    {
        QFETCH(QString, op);
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, path);
        QFETCH(QString, text);
        // The route answers with a bare status and no useful body, so the text under test has to
        // be built from the status alone.
        server->on(method, path, FixtureServer::Reply::withStatus(412));
        Json map = Json::object();
        QString error;
        // The op column picks the call. The last branch takes whatever is not named before it, so
        // a new op needs a branch of its own or it will run the AMKA check.
        if (op == "store")
            error = await(service->storePatient(SessionScope(), map)).errorText();
        else if (op == "get")
            error = await(service->getPatient(map)).errorText();
        else if (op == "list")
            error = await(service->getPatientsList(map)).errorText();
        else if (op == "cases")
            error = await(service->getPatientsWithoutDischarge()).errorText();
        else if (op == "sync")
            error = await(service->accountSync(SessionScope())).errorText();
        else
            error = await(service->callAmkaFn(AmkaFnRequest{"1", "2", "3"})).errorText();
        QCOMPARE(error, text);
    }

    // These three calls put the staff name in their body, so without one they must fail before
    // anything is sent. No route is registered here, and the empty request list shows that the
    // refusal happens in the client.
    void notSignedInSendsNothing()
    {
        signInAs(QString());
        Json map = Json::object();
        QVERIFY(await(service->getPatient(map)).isError());
        QVERIFY(await(service->storePatient(SessionScope(), map)).isError());
        QVERIFY(await(service->getPatientsList(map)).isError());
        QVERIFY(server->requests().empty());
    }

    // ---- the envelope reader ------------------------------------------------

    void envelopeReading_data()
    {
        // Each row is a whole reply and whether GetPatientResponse can read it. Missing keys and
        // nulls are accepted, while a value of the wrong JSON type is refused at whatever depth it
        // stands.
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("readable");
        QTest::newRow("empty object") << QByteArray("{}") << true;
        QTest::newRow("nulls everywhere") << QByteArray(R"({"Eligible":null,"Warnings":null,"Metrics":null,"Derived":null,"Stack":null,"Data":null})") << true;
        // Counts travel as texts in this envelope: "3" is read and the bare number 3 in the next
        // row is not.
        QTest::newRow("HospCount as text") << QByteArray(R"({"Data":[{"HospCount":"3"}]})") << true;
        QTest::newRow("HospCount as number") << QByteArray(R"({"Data":[{"HospCount":3}]})") << false;
        QTest::newRow("ResultCode as number") << QByteArray(R"({"ResultCode":1})") << false;
        QTest::newRow("an error that is not a text") << QByteArray(R"({"Errors":[{"m":"x"}]})") << false;
        QTest::newRow("Errors a text") << QByteArray(R"({"Errors":"x"})") << false;
        QTest::newRow("Metrics a list") << QByteArray(R"({"Metrics":[]})") << false;
        QTest::newRow("Metrics value a number") << QByteArray(R"({"Metrics":{"Rows":1}})") << false;
        QTest::newRow("Derived a text") << QByteArray(R"({"Derived":"x"})") << false;
        QTest::newRow("Stack item a text") << QByteArray(R"({"Stack":["x"]})") << false;
        QTest::newRow("Data row a list") << QByteArray(R"({"Data":[[]]})") << false;
        QTest::newRow("AgeValue a text") << QByteArray(R"({"Data":[{"AgeValue":"3"}]})") << false;
        // The type check reaches into the nested age object, whose parts are texts as well.
        QTest::newRow("Years a number") << QByteArray(R"({"Data":[{"AgeValue":{"Years":3}}]})") << false;
    }
    void envelopeReading()
    {
        QFETCH(QByteArray, reply);
        QFETCH(bool, readable);
        server->on("POST", "/patients/detail", FixtureServer::Reply::json(reply));
        Json map = Json::object();
        const auto r = await(service->getPatient(map));
        // The service returns the reply without reading its fields, so the call succeeds for the
        // unreadable rows too. The failure belongs to fromJson() below.
        QVERIFY2(r.isOk(), qPrintable(r.errorText()));
        bool read = true;
        // An OVFailure is the one exception expected here, and its kind must be Format. Another
        // exception type would escape and fail the row.
        try {
            GetPatientResponse::fromJson(r.value());
        } catch (const OVFailure &f) {
            read = false;
            QCOMPARE(f.kind(), FailureKind::Format);
        }
        QCOMPARE(read, readable);
    }

    // Reads one filled envelope to show that each part lands in its own member, and that nulls and
    // absent keys in it end up as empty texts.
    void envelopeFields()
    {
        const auto r = SetPatientResponse::fromJson(parsed(
            R"({"Eligible":"1","ResultCode":"12","Message":"Υπάρχει","Warnings":["w1"],"Errors":["Διπλό όνομα","e2"],)"
            R"("CorrelationId":"c","Metrics":{"TotalMatches":"4","Deleted":null},"Derived":{"ActiveUserID":"9"},)"
            R"("Stack":[{"Proc":"p","ResultCode":"12"}],"Data":[{"Patient":"7","DOB":null,"AgeValue":{"Years":"4","TotalDays":"1500"}}]})"));
        QCOMPARE(r.resultCode, QString("12"));
        QCOMPARE(r.errors, QStringList({"Διπλό όνομα", "e2"}));
        QCOMPARE(r.warnings, QStringList({"w1"}));
        QCOMPARE(r.metrics.totalMatches, QString("4"));
        // "Deleted" is null in the reply and reads as "", the same as a metric that was not sent.
        QCOMPARE(r.metrics.deleted, QString(""));
        QCOMPARE(r.derived.activeUserID, QString("9"));
        QCOMPARE(r.stack.value(0).proc, QString("p"));
        QCOMPARE(r.data.size(), 1);
        // A null DOB gives an optional that holds "", not an empty optional. Code that tests
        // has_value() on a row read from a reply therefore sees a value.
        QCOMPARE(r.data[0].dob, std::optional<QString>(""));
        QCOMPARE(r.data[0].ageValue->years, QString("4"));
        // Months is absent from the nested object, which sent just Years and TotalDays.
        QCOMPARE(r.data[0].ageValue->months, QString(""));
    }

    // A row is written back with its complete set of keys in a fixed order, whichever of them the
    // reply carried.
    void rowWritesBackAllKeys()
    {
        const auto row = PatientRow::fromJson(parsed(R"({"Patient":"7","Age":"4 ετών","Deleted":"ΟΧΙ","Unknown":"x"})"));
        const Json out = row.toJson();
        // Forty-three keys put the last one at index 42, which is where Deleted is checked below.
        // Adding a field to the row moves these numbers.
        QCOMPARE(int(out.size()), 43);
        auto it = out.begin();
        QCOMPARE(it.key(), std::string("Patient"));
        QCOMPARE(std::next(it, 3).key(), std::string("Age"));
        QCOMPARE(std::next(it, 4).key(), std::string("AgeValue"));
        QCOMPARE(std::next(it, 42).key(), std::string("Deleted"));
        // The nested object is written with its four empty texts even though the reply had no
        // AgeValue.
        QCOMPARE(out["AgeValue"].dump(), std::string(R"({"Years":"","Months":"","Days":"","TotalDays":""})"));
        QCOMPARE(out["DOB"], Json(""));
        QCOMPARE(out["Age"], Json("4 ετών"));
        // Keys the row does not know are dropped on reading, so they cannot return to the backend.
        QVERIFY(!out.contains("Unknown"));
        // A row made in the client writes unset texts as "".
        PatientRow fresh;
        fresh.patient = "1";
        QCOMPARE(fresh.toJson()["PatientName"], Json(""));
        // Reading back what was written must give the same JSON, so a row can pass through the
        // client repeatedly without changing.
        QCOMPARE(PatientRow::fromJson(fresh.toJson()).toJson(), fresh.toJson());
    }

    // ---- open cases ---------------------------------------------------------

    void openCases_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("count"); // -1: Error
        QTest::newRow("empty") << QByteArray("[]") << 0;
        QTest::newRow("two") << QByteArray(R"([{"hosp":"1","npsCode":"Ν64","patientName":"Α"},{"hosp":"2"}])") << 2;
        QTest::newRow("object") << QByteArray(R"({"hosp":"1"})") << -1;
        QTest::newRow("number inside") << QByteArray(R"([{"hosp":1}])") << -1;
        // One bad element fails the whole list; the good case before it is not returned on its
        // own.
        QTest::newRow("not an object inside") << QByteArray(R"([{"hosp":"1"}, "x"])") << -1;
    }
    void openCases()
    {
        QFETCH(QByteArray, reply);
        QFETCH(int, count);
        signInAs(QString()); // needs nobody
        server->on("GET", "/patients/no_discharge", FixtureServer::Reply::json(reply));
        const auto r = await(repo->getPatientsWithoutDischarge());
        // A failed result has no list to look at, so the row ends here.
        if (count < 0) {
            QCOMPARE(r.error().kind(), FailureKind::Format);
            return;
        }
        QVERIFY2(r.isOk(), qPrintable(r.errorText()));
        QCOMPARE(r.value().size(), count);
        if (count == 2) {
            QCOMPARE(r.value()[0].npsCode, std::optional<QString>("Ν64"));
            QCOMPARE(r.value()[1].hosp, std::optional<QString>("2"));
            // In this list an absent key leaves the optional empty, unlike a patient row, where it
            // becomes "".
            QVERIFY(!(r.value()[1].npsCode).has_value());
            QVERIFY(!(r.value()[1].patientName).has_value());
        }
    }

    // ---- the register ---------------------------------------------------------

    void patientList_data()
    {
        QTest::addColumn<QByteArray>("reply");
        // Counts arrive as texts and come out as 64-bit numbers, so "120" must become 120.
        QTest::addColumn<qint64>("matches"); // -1: format failure
        QTest::addColumn<qint64>("pages");
        QTest::addColumn<int>("rows");
        QTest::newRow("texts") << QByteArray(R"({"Metrics":{"TotalMatches":"120","PageCount":"3"},"Data":[{"Patient":"1"},{"Patient":"2"}]})") << qint64(120) << qint64(3) << 2;
        // Totals are taken from Metrics and not counted from the rows: one row without Metrics
        // still gives 0 matches and 0 pages.
        QTest::newRow("no Metrics") << QByteArray(R"({"Data":[{"Patient":"1"}]})") << qint64(0) << qint64(0) << 1;
        QTest::newRow("null counts") << QByteArray(R"({"Metrics":{"TotalMatches":null},"Data":[]})") << qint64(0) << qint64(0) << 0;
        QTest::newRow("number count") << QByteArray(R"({"Metrics":{"TotalMatches":120},"Data":[]})") << qint64(-1) << qint64(0) << 0;
        // The text must be a whole number; "3.5" is refused rather than cut to 3.
        QTest::newRow("count not whole") << QByteArray(R"({"Metrics":{"PageCount":"3.5"},"Data":[]})") << qint64(-1) << qint64(0) << 0;
        QTest::newRow("Metrics a list") << QByteArray(R"({"Metrics":[],"Data":[]})") << qint64(-1) << qint64(0) << 0;
        // The register needs a "Data" list. The envelope reader above accepts an empty object, but
        // here a missing or null list is a format failure, so it cannot pass for an empty
        // register.
        QTest::newRow("no Data") << QByteArray(R"({"Metrics":{}})") << qint64(-1) << qint64(0) << 0;
        QTest::newRow("Data null") << QByteArray(R"({"Data":null})") << qint64(-1) << qint64(0) << 0;
        QTest::newRow("row a number") << QByteArray(R"({"Data":[1]})") << qint64(-1) << qint64(0) << 0;
        QTest::newRow("array reply") << QByteArray(R"([])") << qint64(-1) << qint64(0) << 0;
    }
    void patientList()
    {
        QFETCH(QByteArray, reply);
        QFETCH(qint64, matches);
        QFETCH(qint64, pages);
        QFETCH(int, rows);
        server->on("POST", "/patients/list", FixtureServer::Reply::json(reply));
        // The paging values are sent as the numbers the caller gave, since the request is compared
        // with the map itself at the end.
        Json filter = parsed(R"({"OrderBy":"Patient DESC","PageKey":2,"PageMaxSize":25,"Filter":{},)"
                             R"("Options":{"IncludeHospCount":1,"IncludeEnumValues":1,"IncludeAge":1}})");
        const auto r = await(repo->getPatientsList(filter));
        if (matches < 0) {
            QCOMPARE(r.error().kind(), FailureKind::Format);
            return;
        }
        QVERIFY2(r.isOk(), qPrintable(r.errorText()));
        QCOMPARE(r.value().totalMatches, matches);
        QCOMPARE(r.value().totalPages, pages);
        QCOMPARE(r.value().patients.size(), rows);
        // The register's map keeps the staff name for its next request.
        QCOMPARE(filter.back(), Json("ΓΙΑΤΡΟΣ1"));
        QCOMPARE(bodyJson(*server->lastRequest()), filter);
    }

    // Works with nobody signed in. The POST has an empty body and therefore no Content-Type, yet
    // it still carries the version header.
    void accountSyncSendsNoBody()
    {
        signInAs(QString());
        server->on("POST", "/patients/account_sync", FixtureServer::Reply::json("{}"));
        const auto r = await(repo->accountSync(SessionScope()));
        QVERIFY2(r.isOk(), qPrintable(r.errorText()));
        const auto request = *server->lastRequest();
        QCOMPARE(request.method, QByteArray("POST"));
        QVERIFY(request.body.isEmpty());
        QVERIFY(!request.hasHeader("Content-Type"));
        QVERIFY(request.hasHeader("X-VERSION"));
    }

    // The answer is handed over as text exactly as it came, including the line break at its end.
    void amkaCheckGivesTextUnparsed()
    {
        signInAs(QString());
        server->on("POST", "/patients/validate_amka", FixtureServer::Reply::text("01019912345\n", "text/plain; charset=utf-8"));
        const auto r = await(repo->callAmkaFn(AmkaFnRequest{"01019912345", "01/01/1999", "dd/MM/yyyy"}));
        QVERIFY2(r.isOk(), qPrintable(r.errorText()));
        QCOMPARE(r.value(), QString("01019912345\n"));
        // The three values of the request become AMKA, DOB and DOBFormat, in that order.
        QCOMPARE(bodyJson(*server->lastRequest()).dump(),
                 std::string(R"({"AMKA":"01019912345","DOB":"01/01/1999","DOBFormat":"dd/MM/yyyy"})"));
        // Registering the route again puts this reply in place of the first. The text is broken
        // JSON under a JSON content type, so an attempt to parse it would fail the call.
        server->on("POST", "/patients/validate_amka", FixtureServer::Reply::text("{\"not\": parsed", "application/json"));
        QCOMPARE(await(repo->callAmkaFn(AmkaFnRequest{})).value(), QString("{\"not\": parsed"));
    }

    // Uses a registry of its own, so nothing made earlier can satisfy the checks. Asking for the
    // repository must also have made the service it rests on.
    void reachableThroughRegistry()
    {
        Registry r;
        registerAppObjects(r);
        QVERIFY(r.get<PatientsRepository>() != nullptr);
        QVERIFY(r.made<PatientsService>());
    }
};

// Starts a QCoreApplication without a GUI, which gives the awaited network calls an event loop.
QTEST_GUILESS_MAIN(TestPatientsService)
#include "tst_patients_service.moc"
