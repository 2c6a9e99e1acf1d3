/*
 * Checks the lookup services that fill dropdowns, the enum lists, the equality of the resulting
 * records and the registry that creates services and repositories. Most tests serve one reply and
 * look at the parsed records or at the kind and text of the failure. The services do not read
 * alike: cities refuse a pk of the wrong JSON type, while clinics convert what they can, yet both
 * refuse a pk beyond 64 bits. Institutions and specialties also try a second address, so the
 * number of requests is checked there.
 */
#include "models/legacy/staff.h"
#include "registry.h"
#include "repositories/city_repository.h"
#include "repositories/clinic_repository.h"
#include "repositories/doctor_repository.h"
#include "repositories/enums_repository.h"
#include "repositories/institution_repository.h"
#include "repositories/specialty_repository.h"
#include "repositories/staff_repository.h"
#include "support/test_support.h"

#include <QTest>

class TestLookups : public QObject {
    Q_OBJECT
    std::unique_ptr<FixtureServer> server;

private Q_SLOTS:
    void init()
    {
        server = std::make_unique<FixtureServer>();
        Config::overrideHost(server->baseUrl());
        // The StaffManager instance is shared by the whole process and outlives the fixture, so it
        // is cleared here to keep one test from seeing the state of another.
        StaffManager::instance().clear();
    }

    void cityRows_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("first"); // text form of the first record
        QTest::newRow("pk as text") << QByteArray(R"([{"pk":"12","name":"Αθήνα"}])") << true << "City(pk: 12, name: Αθήνα)";
        // A text that is no integer gives pk 0 and the list is still read; this covers the empty
        // text, "12a" and, further down, "12.0". A pk that is a JSON number or is missing fails
        // the list.
        QTest::newRow("empty pk, null name") << QByteArray(R"([{"pk":"","name":null}])") << true << "City(pk: 0, name: null)";
        QTest::newRow("pk not a number") << QByteArray(R"([{"pk":"12a","name":"x"}])") << true << "City(pk: 0, name: x)";
        QTest::newRow("pk as number fails") << QByteArray(R"([{"pk":12,"name":"Αθήνα"}])") << false << "";
        QTest::newRow("pk missing fails") << QByteArray(R"([{"name":"Αθήνα"}])") << false << "";
        QTest::newRow("name as number fails") << QByteArray(R"([{"pk":"1","name":5}])") << false << "";
        QTest::newRow("element not an object") << QByteArray(R"(["Αθήνα"])") << false << "";
        QTest::newRow("object instead of list") << QByteArray(R"({"pk":"1"})") << false << "";
        QTest::newRow("empty list") << QByteArray("[]") << true << "";
        // A pk is kept whole in 64 bits, or the list is refused: never cut,
        // nor read as the 0 of a text that is no number.
        QTest::newRow("pk 2^31") << QByteArray(R"([{"pk":"2147483648","name":"x"}])") << true << "City(pk: 2147483648, name: x)";
        // Cut to 32 bits, 4294967308 would become 12 and look like a valid pk of another city, so
        // the whole number is expected back.
        QTest::newRow("pk 2^32 + 12") << QByteArray(R"([{"pk":"4294967308","name":"x"}])") << true << "City(pk: 4294967308, name: x)";
        QTest::newRow("pk 2^63 - 1") << QByteArray(R"([{"pk":"9223372036854775807","name":"x"}])") << true
                                     << "City(pk: 9223372036854775807, name: x)";
        QTest::newRow("negative pk") << QByteArray(R"([{"pk":"-4294967308","name":"x"}])") << true << "City(pk: -4294967308, name: x)";
        QTest::newRow("pk a real") << QByteArray(R"([{"pk":"12.0","name":"x"}])") << true << "City(pk: 0, name: x)";
        // This is one more than the largest signed 64-bit value. It must not turn into 0 like the
        // texts that are no number, so the whole list is refused.
        QTest::newRow("pk 2^63 fails") << QByteArray(R"([{"pk":"9223372036854775808","name":"x"}])") << false << "";
        QTest::newRow("pk 2^64 - 1 fails") << QByteArray(R"([{"pk":"18446744073709551615","name":"x"}])") << false << "";
        QTest::newRow("pk below -2^63 fails") << QByteArray(R"([{"pk":"-9223372036854775809","name":"x"}])") << false << "";
    }
    void cityRows()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, ok);
        QFETCH(QString, first);
        server->on("GET", "/city/for_dropdown", FixtureServer::Reply::json(body));
        const auto result = await(CityService().getCitiesForDropdown());
        QCOMPARE(result.isOk(), ok);
        if (ok && !first.isEmpty())
            QCOMPARE(result.value().first().toString(), first);
        // An empty first has two uses: with ok it means that the list must be empty, and without
        // ok it is ignored.
        if (ok && first.isEmpty())
            QVERIFY(result.value().isEmpty());
        if (!ok)
            QCOMPARE(result.error().kind(), FailureKind::Format);
    }

    void clinicIsLenient()
    {
        // The same records would fail as cities. Here pk 7 and "7" both give 7, the name 3 becomes
        // the text "3", and a missing pk or the text "x" leaves the pk empty, not 0; the list
        // keeps its four records.
        server->on("GET", "/clinic/for_dropdown",
                   FixtureServer::Reply::json(R"([{"pk":7,"name":"Α΄ Παιδιατρική"},{"pk":"7","name":3},{"name":null},{"pk":"x"}])"));
        const auto result = await(ClinicService().getClinicsForDropdown());
        QVERIFY2(result.isOk(), qPrintable(result.errorText()));
        const auto &c = result.value();
        QCOMPARE(c.size(), 4);
        QCOMPARE(c[0].pk, std::optional<qint64>(7));
        QCOMPARE(c[0].name, std::optional<QString>("Α΄ Παιδιατρική"));
        QCOMPARE(c[1].pk, std::optional<qint64>(7));
        QCOMPARE(c[1].name, std::optional<QString>("3"));
        QVERIFY(!c[2].pk.has_value());
        QVERIFY(!c[2].name.has_value());
        QVERIFY(!c[3].pk.has_value());
    }

    // The lenient reader keeps a pk whole too: a number or a text past 64
    // bits refuses the list instead of leaving the clinic without its pk.
    void clinicPks_data()
    {
        QTest::addColumn<QByteArray>("pk"); // as written in the reply
        QTest::addColumn<QString>("expected"); // "fails", "none" or the pk
        QTest::newRow("number 2^32 + 7") << QByteArray("4294967303") << "4294967303";
        QTest::newRow("text 2^32 + 7") << QByteArray("\"4294967303\"") << "4294967303";
        QTest::newRow("number 2^63 - 1") << QByteArray("9223372036854775807") << "9223372036854775807";
        QTest::newRow("negative number") << QByteArray("-2147483649") << "-2147483649";
        // A real is not rounded: 7.5 leaves the clinic without a pk, while a number too large for
        // 64 bits fails the list. The two outcomes must stay apart.
        QTest::newRow("real") << QByteArray("7.5") << "none";
        QTest::newRow("number 2^63") << QByteArray("9223372036854775808") << "fails";
        QTest::newRow("number 2^64 - 1") << QByteArray("18446744073709551615") << "fails";
        QTest::newRow("text 2^64") << QByteArray("\"18446744073709551616\"") << "fails";
    }
    void clinicPks()
    {
        QFETCH(QByteArray, pk);
        QFETCH(QString, expected);
        // pk is pasted in as raw JSON, so the quotes inside a row's bytes decide whether the
        // reader meets a text or a number.
        server->on("GET", "/clinic/for_dropdown", FixtureServer::Reply::json("[{\"pk\":" + pk + ",\"name\":\"Α\"}]"));
        const auto result = await(ClinicService().getClinicsForDropdown());
        if (expected == QLatin1String("fails")) {
            QVERIFY(result.isError());
            QCOMPARE(result.error().kind(), FailureKind::Format);
            return;
        }
        QVERIFY2(result.isOk(), qPrintable(result.errorText()));
        QCOMPARE(result.value().size(), 1);
        const std::optional<qint64> read = result.value().first().pk;
        QCOMPARE(read ? QString::number(*read) : QStringLiteral("none"), expected);
    }

    void clinicFailureNamesAddress()
    {
        server->on("GET", "/clinic/for_dropdown", FixtureServer::Reply::withStatus(500));
        const auto result = await(ClinicService().getClinicsForDropdown());
        // The clinic text includes the full address that was called, unlike the staff text in the
        // next test, which has just the status.
        QCOMPARE(result.errorText(), server->baseUrl() .prepend("Clinic API response (") + "/clinic/for_dropdown): 500");
    }

    void staffLookupsUseTheirPaths()
    {
        // The two staff paths answer differently, so a service method that used the wrong one
        // would get the wrong outcome. Here too the pk is a text and is read as the number 3.
        server->on("GET", "/staff/all_doctors", FixtureServer::Reply::json(R"([{"pk":"3","name":"Δρ. Νίκος Γεωργίου"}])"));
        server->on("GET", "/staff/attending_doctors", FixtureServer::Reply::withStatus(412));
        const auto all = await(StaffService().getAllDoctors());
        QVERIFY(all.isOk());
        QCOMPARE(all.value().first().pk, std::optional<qint64>(3));
        const auto attending = await(StaffService().getAttendingDoctors());
        QCOMPARE(attending.errorText(), QString("Staff API response: 412"));
    }

    void secondPathFallback_data()
    {
        QTest::addColumn<bool>("institution");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("second");
        QTest::addColumn<QString>("outcome"); // "ok" or the error text
        QTest::addColumn<int>("requests");
        // Only a 404 on the first path leads to the second one. Another failure, such as 500,
        // stops at once with one request, even though the second path would have answered. When
        // both give 404, the error is reported after two requests.
        QTest::newRow("institution second path") << true << 404 << 200 << "ok" << 2;
        QTest::newRow("institution first path") << true << 200 << 200 << "ok" << 1;
        QTest::newRow("institution 500 stops") << true << 500 << 200 << "Institution API response: 500" << 1;
        QTest::newRow("institution both 404") << true << 404 << 404 << "Institution API response: 404" << 2;
        QTest::newRow("specialty second path") << false << 404 << 200 << "ok" << 2;
        QTest::newRow("specialty both 404") << false << 404 << 404 << "Specialty API response: 404" << 2;
    }
    void secondPathFallback()
    {
        QFETCH(bool, institution);
        QFETCH(int, first);
        QFETCH(int, second);
        QFETCH(QString, outcome);
        QFETCH(int, requests);
        const QByteArray a = institution ? "/institution/for_dropdown" : "/specialty/for_dropdown";
        const QByteArray b = institution ? "/institutions/for_dropdown" : "/specialties/for_dropdown";
        // The fixture sends a readable list even with a 404 or 500, so the status and not the body
        // must decide. The pks 1 and 2 tell which path supplied the result.
        server->on("GET", a, FixtureServer::Reply::json(R"([{"pk":"1","name":"first"}])", first));
        server->on("GET", b, FixtureServer::Reply::json(R"([{"pk":"2","name":"second"}])", second));
        std::optional<qint64> pk;
        QString error;
        if (institution) {
            const auto r = await(InstitutionService().getInstitutionsForDropdown());
            // The branches assign to different types, an optional and a QString, so both are cast
            // to void to give the conditional one common type.
            r.isOk() ? void(pk = r.value().first().pk) : void(error = r.errorText());
        } else {
            const auto r = await(SpecialtyService().getSpecialtiesForDropdown());
            r.isOk() ? void(pk = r.value().first().pk) : void(error = r.errorText());
        }
        QCOMPARE(int(server->requests().size()), requests);
        if (outcome == "ok")
            QCOMPARE(pk, std::optional<qint64>(first == 404 ? 2 : 1));
        else
            QCOMPARE(error, outcome);
    }

    void multipleEnums()
    {
        // The comma stays as it is in the path, so both names are asked for in one request. The
        // reply also has a group that was not requested.
        server->on("GET", "/enums/Gender,YesNo", FixtureServer::Reply::json(R"({
            "Gender": [{"description":"Άρρεν","value":"M"},{"description":"Θήλυ","value":"F"}],
            "YesNo": [],
            "Extra": [{"description":null,"value":1}]
        })"));
        const auto result = await(EnumsService().getMultipleEnumValues("Gender,YesNo"));
        QVERIFY2(result.isOk(), qPrintable(result.errorText()));
        QCOMPARE(server->lastRequest()->path, QByteArray("/enums/Gender,YesNo"));
        const EnumMap &m = result.value();
        // The groups keep the order of the reply; sorted by name, Extra would come first. A group
        // that was not asked for is kept, and an empty one stays in the map with an empty list.
        QCOMPARE(m.keys(), (QStringList{"Gender", "YesNo", "Extra"}));
        QCOMPARE(m.value("Gender").size(), 2);
        QCOMPARE(m.value("Gender")[1].description, std::optional<QString>("Θήλυ"));
        QVERIFY(m.contains("YesNo"));
        QVERIFY(m.value("YesNo").isEmpty());
        QCOMPARE(m.value("Extra")[0].valueText(), QString("1"));
    }

    void multipleEnumsRejectsWrongShapes_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("entry not a list") << QByteArray(R"({"Gender": {"a":1}})");
        QTest::newRow("item not an object") << QByteArray(R"({"Gender": ["M"]})");
        // Enum descriptions are read strictly: null is accepted, as in the test above, but a
        // number is refused and not turned into text as a clinic's name is.
        QTest::newRow("description a number") << QByteArray(R"({"Gender": [{"description":1,"value":"M"}]})");
    }
    void multipleEnumsRejectsWrongShapes()
    {
        QFETCH(QByteArray, body);
        server->on("GET", "/enums/Gender", FixtureServer::Reply::json(body));
        const auto result = await(EnumsService().getMultipleEnumValues("Gender"));
        QVERIFY(result.isError());
        QCOMPARE(result.error().kind(), FailureKind::Format);
    }

    void equality()
    {
        // Doctors with the same pk are equal whatever their names, and their hashes must agree, or
        // hashed containers would treat them as two different entries.
        QCOMPARE(Doctor(5, QString("a")), Doctor(5, QString("b")));
        QCOMPARE(qHash(Doctor(5, QString("a"))), qHash(Doctor(5, QString("b"))));
        // Without a pk there is nothing to identify a doctor by, so two such records differ even
        // when their names match.
        QVERIFY(!(Doctor(std::nullopt, QString("a")) == Doctor(std::nullopt, QString("a"))));
        QVERIFY(!(Enum(QString("Άρρεν"), Json("M")) == Enum(QString("Άρρεν"), Json("F"))));
        QVERIFY(Enum(QString("Άρρεν"), Json("M")) == Enum(QString("Άρρεν"), Json("M")));
        const Enum noValue(QString(""), std::nullopt);
        QVERIFY(noValue == noValue);
        // An enum without a value equals itself but not a second object built the same way, so it
        // cannot be found again through a copy made from the same arguments.
        QVERIFY(!(noValue == Enum(QString(""), std::nullopt)));
        QCOMPARE(Enum(QString("Ναι"), Json(1)).toString(), QString("Enum(description: Ναι, value: 1)"));
    }

    // Repositories and services are made at the first lookup, once.
    void registryMakesOnFirstLookup()
    {
        Registry r;
        registerAppObjects(r);
        // made asks whether an object exists without creating it. Getting the repository must
        // create the service it needs but leave unrelated ones such as CityService alone, and a
        // second get must return the same object.
        QVERIFY(!r.made<EnumsService>());
        auto repo = r.get<EnumsRepository>();
        QVERIFY(r.made<EnumsService>());
        QVERIFY(!r.made<CityService>());
        QCOMPARE(r.get<EnumsRepository>().get(), repo.get());
        // A type that was never registered is a programming error and throws, instead of giving
        // back a null pointer.
        QVERIFY_THROWS_EXCEPTION(std::logic_error, r.get<QObject>());
    }

    void repositoryForwardsUnchanged()
    {
        server->on("GET", "/doctor/for_dropdown", FixtureServer::Reply::withStatus(404));
        Registry r;
        registerAppObjects(r);
        // The call goes through the registry, the repository and the service, and the service's
        // text must come out unaltered. A 404 here is final: the doctor lookup reports the address
        // it called and names no second path.
        const auto result = await(r.get<DoctorRepository>()->getDoctorsForDropdown());
        QCOMPARE(result.errorText(), "Doctor API response (" + server->baseUrl() + "/doctor/for_dropdown): 404");
    }
};

// No widgets are involved, so a main without a GUI application is enough to run the event loop
// that the requests need.
QTEST_GUILESS_MAIN(TestLookups)
#include "tst_lookups.moc"
