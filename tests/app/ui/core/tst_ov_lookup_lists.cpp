// The shared holder of a screen's reference lists, against the loopback fixture.
#include "repositories/city_repository.h"
#include "repositories/doctor_repository.h"
#include "repositories/enums_repository.h"
#include "support/loopback_backend.h"
#include "ui/core/view_model/ov_lookup_lists.h"

#include <QTest>

namespace {

using List = OVLookupLists::List;

// These paths serve both as routes on the fixture server and as the expected entries of the
// "asked" column, so a change here moves both sides of the comparison together.
const QByteArray kEnums = "/enums/Gender";
const QByteArray kCities = "/city/for_dropdown";
const QByteArray kDoctors = "/doctor/for_dropdown";

// Each list answers with exactly one item, so a size of 1 or 0 later tells a filled list from an
// emptied one. A test that calls server.on() again for the same path puts its own answer in place
// of the one set here.
struct LookupBackend : LoopbackBackend {
    LookupBackend() : LoopbackBackend(QStringLiteral("dpapadopoulos"))
    {
        server.on("GET", kEnums, FixtureServer::Reply::json(R"({"Gender": [{"description": "Θήλυ", "value": "2"}]})"));
        server.on("GET", kCities, FixtureServer::Reply::json(R"([{"pk":"12","name":"Αθήνα"}])"));
        server.on("GET", kDoctors, FixtureServer::Reply::json(R"([{"pk":"7","name":"Δρ. Οικονόμου Ελένη"}])"));
    }
    // The last argument fixes the order of the requests: enums, cities, doctors. Only the cities
    // get an explicit required flag, since theirs is the failure the tests vary.
    OVLookupLists lists(bool citiesRequired) const
    {
        return OVLookupLists({.enums = std::make_shared<EnumsRepository>(std::make_shared<EnumsService>()),
                              .cities = std::make_shared<CityRepository>(std::make_shared<CityService>()),
                              .doctors = std::make_shared<DoctorRepository>(std::make_shared<DoctorService>())},
                             {QStringLiteral("Gender")}, {{List::Enums}, {List::Cities, citiesRequired}, {List::Doctors}});
    }
    // Paths come in order of arrival with repeats kept, so comparing this list checks both the
    // order of the requests and where the load stopped.
    QList<QByteArray> asked() const
    {
        QList<QByteArray> paths;
        for (const auto &r : server.requests())
            paths << r.path;
        return paths;
    }
};

} // namespace

class TstOVLookupLists : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void load_data()
    {
        QTest::addColumn<bool>("citiesFail");
        QTest::addColumn<bool>("citiesRequired");
        QTest::addColumn<bool>("unwantedAfterCities"); // the owner stops wanting the lists once the cities answer
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QList<QByteArray>>("asked");
        QTest::addColumn<int>("cities");  // the cities held afterwards
        QTest::addColumn<bool>("citiesHeld");
        QTest::addColumn<bool>("doctorsHeld");
        const QList<QByteArray> all{kEnums, kCities, kDoctors};
        const QList<QByteArray> untilCities{kEnums, kCities};
        QTest::newRow("every list answers") << false << true << false << true << all << 1 << true << true;
        // The 503 comes from a required list, so the load ends there as an error: two paths asked,
        // no doctors.
        QTest::newRow("a required list fails") << true << true << false << false << untilCities << 0 << false << false;
        // The same 503 on a list that is not required lets the load go on to the doctors. The
        // cities then count as held, with no items.
        QTest::newRow("another list fails") << true << false << false << true << all << 0 << true << true;
        // Being no longer wanted is not an error, so ok stays true. The cities did answer, but
        // their item is dropped and the list is not marked as held.
        QTest::newRow("no longer wanted") << false << true << true << true << untilCities << 0 << false << false;
    }
    void load()
    {
        QFETCH(bool, citiesFail);
        QFETCH(bool, citiesRequired);
        QFETCH(bool, unwantedAfterCities);
        QFETCH(bool, ok);
        QFETCH(QList<QByteArray>, asked);
        QFETCH(int, cities);
        QFETCH(bool, citiesHeld);
        QFETCH(bool, doctorsHeld);
        LookupBackend b;
        // The failing answer has to be in place before load() sends its first request.
        if (citiesFail)
            b.server.on("GET", kCities, FixtureServer::Reply::json("[]", 503));
        OVLookupLists lists = b.lists(citiesRequired);
        const int before = lists.revision();
        // Three of the four rows leave this empty, so load() must take an empty function as "still
        // wanted".
        std::function<bool()> wanted;
        // True until the server has recorded a request for the cities, so it turns false while
        // that answer is on its way and is already false when the answer would be stored.
        if (unwantedAfterCities)
            wanted = [&b] { return b.requestsTo(kCities).empty(); };
        const Result<Unit> loaded = await(lists.load(wanted));
        QCOMPARE(loaded.isOk(), ok);
        QCOMPARE(b.asked(), asked);
        // The enums come first and answer in every row, so they are held even where the load stops
        // later.
        QVERIFY(lists.holds(List::Enums));
        QCOMPARE(lists.enumList("Gender").size(), 1);
        QCOMPARE(lists.cities().size(), cities);
        QCOMPARE(lists.holds(List::Cities), citiesHeld);
        QCOMPARE(lists.holds(List::Doctors), doctorsHeld);
        QCOMPARE(lists.doctors().size(), doctorsHeld ? 1 : 0);
        // The revision moves even when the load fails or is given up, because the enums were
        // already replaced by then.
        QVERIFY(lists.revision() != before);
    }

    // A list the load may go on without is emptied when it fails: what it
    // held came from an earlier load and would no longer be true.
    void aListThatMayFailIsEmptied()
    {
        LookupBackend b;
        OVLookupLists lists = b.lists(false);
        QVERIFY(await(lists.load()).isOk());
        QCOMPARE(lists.cities().size(), 1);
        b.server.on("GET", kCities, FixtureServer::Reply::json("[]", 503));
        QVERIFY(await(lists.load()).isOk());
        // holds() stays true with nothing in the list: it does not mean that there are items.
        QVERIFY(lists.holds(List::Cities));
        QVERIFY(lists.cities().isEmpty());
        QCOMPARE(lists.doctors().size(), 1);
    }

    // A list that fails ends the load with the earlier lists new and the
    // later ones as they were; clear() forgets them all.
    void laterListsKeepWhatTheyHeld()
    {
        LookupBackend b;
        OVLookupLists lists = b.lists(true);
        QVERIFY(await(lists.load()).isOk());
        // An empty answer makes the second load tell itself apart from the first: the enum list
        // goes from 1 item to 0, while the cities and doctors keep the 1 they had.
        b.server.on("GET", kEnums, FixtureServer::Reply::json(R"({"Gender": []})"));
        b.server.on("GET", kCities, FixtureServer::Reply::json("[]", 503));
        QVERIFY(await(lists.load()).isError());
        QVERIFY(lists.enumList("Gender").isEmpty());
        QCOMPARE(lists.cities().size(), 1);
        QCOMPARE(lists.doctors().size(), 1);
        lists.clear();
        QVERIFY(!lists.holds(List::Enums) && !lists.holds(List::Doctors));
        QVERIFY(lists.cities().isEmpty() && lists.doctors().isEmpty());
    }
};

QTEST_MAIN(TstOVLookupLists)
#include "tst_ov_lookup_lists.moc"
