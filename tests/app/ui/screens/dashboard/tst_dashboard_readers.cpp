/*
 * Checks how backend replies for the dashboard become records and how figures and addresses become
 * text. Small valid entities are built here, changed by a JSON patch for each data row, and handed
 * to the model readers, which must either fill a record or throw a failure of the Format kind. The
 * envelope around an entity is checked on its own with made-up HTTP replies, so nothing here goes
 * over a network. The remaining tests compare number texts and request URLs with exact strings.
 */
#include "ui/screens/dashboard/dashboard_models.h"

#include "support/test_support.h"
#include "utils/utils.h"

#include <QTest>

namespace {

// The figures the panel reader accepts with no section present. Rows of panelRecord change one
// thing in it, so a refusal comes from that change. The -1 also shows that a count may be
// negative.
Json panelEntity()
{
    return Json::parse(R"({
        "remainingPatients": 12, "remainingPatientsYesterday": 11, "remainingPatientsLastYear": 9,
        "admissions": 4, "admissionsYesterday": 3, "admissionsLastYear": 2,
        "discharges": 5, "dischargesYesterday": 6, "dischargesLastYear": -1
    })");
}

// The base for the user dashboard rows. The empty attendance list has to be there, since a row
// that removes it expects a refusal, and 1e3 shows that an amount may be written with an exponent.
Json userEntity()
{
    return Json::parse(R"({
        "pricingDetailToday": 0.0, "pricingDetailYesterday": 1.5, "pricingDetailLastMonth": 1e3,
        "pricingDetailLastMonthToDate": 2.25, "unbilledPricingDetail": 3.0,
        "unbilledPricingDetailLast12Months": 4.0, "attendanceBookList": []
    })");
}

// Applies a change written as a JSON merge patch ("null" removes a key).
Json patched(Json base, const char *patch)
{
    // base is a copy, so one row's change cannot reach the next. Objects merge key by key, while
    // an array replaces the old value whole. A null inside an array's rows therefore stays null
    // instead of removing its key.
    base.merge_patch(Json::parse(patch));
    return base;
}

// Sets just the status and the body, the two things the envelope rows vary; other fields keep
// their defaults.
HttpResponse reply(int status, const QByteArray &body)
{
    HttpResponse r;
    r.statusCode = status;
    r.body = body;
    return r;
}

} // namespace

// Qt Test runs the private slots in order of declaration. A slot with a twin ending in _data runs
// once for each row of that twin, and the others run once.
class TestDashboardReaders : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void panelRecord_data();
    void panelRecord();
    void panelSections();
    void userRecord_data();
    void userRecord();
    void userSections();
    void envelope_data();
    void envelope();
    void formats_data();
    void formats();
    void addressesEncodeTheirValues();
};

// Each row is a patch over panelEntity() and whether the result may be read. The refused rows
// break one rule each.
void TestDashboardReaders::panelRecord_data()
{
    QTest::addColumn<QByteArray>("patch");
    QTest::addColumn<bool>("readable");
    QTest::newRow("plain") << QByteArray("{}") << true;
    // The value is whole, but the parser stores 12.0 as a real. The way the number is written
    // decides, not its value.
    QTest::newRow("integer written 12.0") << QByteArray(R"({"remainingPatients": 12.0})") << false;
    QTest::newRow("integer with exponent") << QByteArray(R"({"admissions": 1e2})") << false;
    QTest::newRow("integer as text") << QByteArray(R"({"admissions": "4"})") << false;
    QTest::newRow("integer missing") << QByteArray(R"({"dischargesLastYear": null})") << false;
    // This is 2^64 - 1, which the parser can hold as an unsigned number but which does not fit a
    // signed 64-bit field. It has to be refused, not wrapped to -1.
    QTest::newRow("integer too large") << QByteArray(R"({"admissions": 18446744073709551615})") << false;
    // 2^32 does not fit 32 bits and must still be read, so a reader that narrows to int and
    // refuses the excess would fail here.
    QTest::newRow("integer past 32 bits") << QByteArray(R"({"admissions": 4294967296})") << true;
    // One more than the largest qint64, 9223372036854775807, so this is the first value that must
    // be refused.
    QTest::newRow("integer 2^63") << QByteArray(R"({"admissions": 9223372036854775808})") << false;
    // Too large even for an unsigned 64-bit integer, so the parser falls back to a real, and the
    // refusal comes by that way.
    QTest::newRow("integer 2^64") << QByteArray(R"({"admissions": 18446744073709551616})") << false;
    QTest::newRow("sections null") << QByteArray(R"({"clinicDuty": null, "erStats": null, "dutyRoasters": null})") << true;
    QTest::newRow("duty not an object") << QByteArray(R"({"clinicDuty": "Α"})") << false;
    QTest::newRow("duty without director") << QByteArray(R"({"clinicDuty": {"name": "Α", "type": "Β"}})") << false;
    QTest::newRow("roster not a list") << QByteArray(R"({"dutyRoasters": {}})") << false;
    QTest::newRow("roster row not an object") << QByteArray(R"({"dutyRoasters": [1]})") << false;
    QTest::newRow("roster without staff name") << QByteArray(R"({"dutyRoasters": [{"serviceName": "Α"}]})") << false;
    // The null sits inside an array, so the patch keeps it and the reader meets a real null. An
    // optional text accepts that.
    QTest::newRow("roster optional texts null")
        << QByteArray(R"({"dutyRoasters": [{"serviceName": "Α", "staffName": "Β", "mobile": null}]})") << true;
    // Optional means that the text may be missing or null, not that it may have another type.
    QTest::newRow("roster mobile a number")
        << QByteArray(R"({"dutyRoasters": [{"serviceName": "Α", "staffName": "Β", "mobile": 69}]})") << false;
    QTest::newRow("er stats real") << QByteArray(R"({"erStats": {"incidentsToday": 1, "incidentsYesterday": 2.5, "incidentsLastYear": 3}})") << false;
    // The two lists may be missing here although the three incident counts are given;
    // panelSections() shows that a missing one reads as 0.
    QTest::newRow("selvara lists absent")
        << QByteArray(R"({"clinicSelvaraStats": {"incidentsToday": 1, "incidentsYesterday": 2, "incidentsLastYear": 3}})") << true;
    // Once a list count is present it follows the integer rule, so 1.0 is refused like any other
    // count.
    QTest::newRow("selvara list real")
        << QByteArray(R"({"clinicSelvaraStats": {"incidentsToday": 1, "incidentsYesterday": 2, "incidentsLastYear": 3, "listToday": 1.0}})")
        << false;
}

void TestDashboardReaders::panelRecord()
{
    QFETCH(QByteArray, patch);
    QFETCH(bool, readable);
    const Json entity = patched(panelEntity(), patch.constData());
    if (readable) {
        const DashboardModel m = DashboardModel::fromJson(entity);
        QCOMPARE(m.remainingPatients, entity.contains("remainingPatients") ? entity["remainingPatients"].get<qint64>() : 0);
        // No readable row touches this key, so the base's -1 must come through unchanged.
        QCOMPARE(m.dischargesLastYear, -1);
    } else {
        // QFAIL returns from the slot and throws nothing, so it cannot end up in the catch below.
        // That catch sees what the reader threw.
        try {
            DashboardModel::fromJson(entity);
            QFAIL("read a reply that breaks a rule");
        } catch (const OVFailure &f) {
            QCOMPARE(f.kind(), FailureKind::Format);
            QVERIFY(!f.message().isEmpty());
        }
    }
}

// Reads the optional sections with their contents, where panelRecord() asks mainly whether an
// entity is accepted.
void TestDashboardReaders::panelSections()
{
    const Json entity = patched(panelEntity(), R"({
        "clinicDuty": {"name": "Κλινική Α", "director": "Ν. Αλεξίου", "type": "Γενική", "date": "2024-01-01"},
        "dutyRoasters": [{"serviceName": "Σ1", "staffName": "Π1", "specialty": null, "email": "a@b"},
                         {"serviceName": "Σ2", "staffName": "Π2", "specialty": "Παιδίατρος", "mobile": "69"}],
        "clinicSelvaraStats": {"incidentsToday": 1, "incidentsYesterday": 2, "incidentsLastYear": 3, "listYesterday": null, "listToday": 7}
    })");
    const DashboardModel m = DashboardModel::fromJson(entity);
    QVERIFY(m.clinicDuty);
    QCOMPARE(m.clinicDuty->director, QStringLiteral("Ν. Αλεξίου"));
    // A failed QCOMPARE leaves the slot, so the indexing below runs with two rows present.
    QCOMPARE(m.dutyRoasters.size(), 2);
    QCOMPARE(m.dutyRoasters[0].staffName, QStringLiteral("Π1"));
    // The first row has specialty as null and no mobile key at all; both must come out as empty
    // text.
    QCOMPARE(m.dutyRoasters[0].specialty, QString());
    QCOMPARE(m.dutyRoasters[0].mobile, QString());
    QCOMPARE(m.dutyRoasters[1].mobile, QStringLiteral("69"));
    // The entity has no erStats, and the section stays unset instead of becoming a record of
    // zeros.
    QVERIFY(!m.erStats);
    QVERIFY(m.clinicSelvaraStats);
    QCOMPARE(m.clinicSelvaraStats->listToday, 7);
    // The patch drops listYesterday because its null is inside an object, so this is the missing
    // case, while listToday keeps its 7.
    QCOMPARE(m.clinicSelvaraStats->listYesterday, 0);
}

void TestDashboardReaders::userRecord_data()
{
    QTest::addColumn<QByteArray>("patch");
    QTest::addColumn<bool>("readable");
    QTest::newRow("plain") << QByteArray("{}") << true;
    // Amounts are looser than counts: a whole number literal is accepted for a real field, though
    // the reverse is refused.
    QTest::newRow("amount as integer literal") << QByteArray(R"({"pricingDetailToday": 0})") << true;
    QTest::newRow("amount as text") << QByteArray(R"({"pricingDetailToday": "0.0"})") << false;
    QTest::newRow("amount missing") << QByteArray(R"({"unbilledPricingDetail": null})") << false;
    // The null removes the base's empty list. An empty list is a valid answer, a missing one is
    // not.
    QTest::newRow("attendance absent") << QByteArray(R"({"attendanceBookList": null})") << false;
    QTest::newRow("attendance not a list") << QByteArray(R"({"attendanceBookList": {}})") << false;
    QTest::newRow("attendance total real") << QByteArray(R"({"attendanceBookList": [{"type": "Α", "total": 1.0}]})") << false;
    QTest::newRow("attendance type missing") << QByteArray(R"({"attendanceBookList": [{"total": 1}]})") << false;
    QTest::newRow("receipts null") << QByteArray(R"({"moneyTransferLast31Days": null})") << true;
    QTest::newRow("receipts with integer amounts")
        << QByteArray(R"({"moneyTransferCurrentYear": {"total": 1, "tax": 0, "toBePaidOff": 0, "paidOff": 1, "pending": 0}})") << true;
    QTest::newRow("receipts missing pending")
        << QByteArray(R"({"moneyTransferCurrentYear": {"total": 1.0, "tax": 0.0, "toBePaidOff": 0.0, "paidOff": 1.0}})") << false;
    // The other counts are integers and trend may be a real, so rankThisYear written as 1.0 is
    // what makes this row fail.
    QTest::newRow("referrals rank real")
        << QByteArray(R"({"incidentReferrals": {"rankThisYear": 1.0, "rankPreviousYear": 2, "trend": 0.5, "hospitalizationsThisYear": 1,
                         "hospitalizationsPreviousYear": 1, "patientsThisYear": 1, "patientsPreviousYear": 1}})")
        << false;
    QTest::newRow("threshold count real")
        << QByteArray(R"({"pricingDetailSmallAmountThreshold": {"sumAllInvoices": 1.0, "totalIncidents": 2.0,
                         "sumSmallAmountThresholdInvoices": 1.0, "pendingInvoicesForSmallAmountThreshold": 1}})")
        << false;
    QTest::newRow("threshold not an object") << QByteArray(R"({"pricingDetailSmallAmountThreshold": []})") << false;
}

void TestDashboardReaders::userRecord()
{
    QFETCH(QByteArray, patch);
    QFETCH(bool, readable);
    const Json entity = patched(userEntity(), patch.constData());
    // Both outcomes end in the one comparison below, so a row fails whether a bad entity is read
    // or a good one is refused.
    bool read = true;
    try {
        UserDashboardModel::fromJson(entity);
    } catch (const OVFailure &f) {
        QCOMPARE(f.kind(), FailureKind::Format);
        read = false;
    }
    QCOMPARE(read, readable);
}

void TestDashboardReaders::userSections()
{
    const UserDashboardModel plain = UserDashboardModel::fromJson(userEntity());
    QCOMPARE(plain.pricingDetailLastMonth, 1000.0);
    // Without referrals, the record of zeros.
    QCOMPARE(plain.incidentReferrals.rankThisYear, 0);
    QCOMPARE(plain.incidentReferrals.trend, 0.0);
    // Unlike the referrals, missing receipts and a missing threshold stay unset, so a caller can
    // tell them from real zeros.
    QVERIFY(!plain.moneyTransferLast31Days);
    QVERIFY(!plain.pricingDetailSmallAmountThreshold);

    const UserDashboardModel full = UserDashboardModel::fromJson(patched(userEntity(), R"({
        "moneyTransferLast31Days": {"total": 10.5, "tax": 1.5, "toBePaidOff": 2.5, "paidOff": 3.5, "pending": 4.5},
        "incidentReferrals": {"rankThisYear": 3, "rankPreviousYear": 5, "trend": -0.75, "hospitalizationsThisYear": 48,
                              "hospitalizationsPreviousYear": 41, "patientsThisYear": 112, "patientsPreviousYear": 97},
        "attendanceBookList": [{"type": "Εφημερίες", "total": 6}, {"type": "Άδεια", "total": 2}]
    })"));
    // The five amounts all differ, so a reader that mixed up two keys would give another number
    // than 4.5.
    QCOMPARE(full.moneyTransferLast31Days->pending, 4.5);
    QCOMPARE(full.incidentReferrals.patientsPreviousYear, 97);
    QCOMPARE(full.incidentReferrals.trend, -0.75);
    QCOMPARE(full.attendanceBookList.size(), 2);
    QCOMPARE(full.attendanceBookList[1].type, QStringLiteral("Άδεια"));
}

// Rows give a status and body, then the failure text and the status that failure should carry.
void TestDashboardReaders::envelope_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("failure"); // empty: the entity is read
    QTest::addColumn<int>("httpStatus");  // of the failure, -1 for none
    const QString comm = QStringLiteral("Πρόβλημα επικοινωνίας με τον server. Δοκιμάστε αργότερα.");
    QTest::newRow("entity") << 200 << QByteArray(R"({"responseEntity": {"entity": {"a": 1}}, "error": null})") << QString() << -1;
    // The body holds a readable entity, yet the reply fails: the status is judged before the
    // entity is used. 412 has its own text, unlike the other bad statuses below.
    QTest::newRow("412") << 412 << QByteArray(R"({"responseEntity": {"entity": {"a": 1}}})") << "API response: 412" << 412;
    QTest::newRow("500") << 500 << QByteArray("oops") << comm << 500;
    QTest::newRow("404") << 404 << QByteArray() << comm << 404;
    QTest::newRow("redirect") << 302 << QByteArray() << comm << 302;
    QTest::newRow("entity null, backend message")
        << 200 << QByteArray(R"({"responseEntity": null, "error": {"errorMessage": "X"}})") << "X" << -1;
    // The message contains 412 while the HTTP status was 200. The failure must carry no status, so
    // the number may not be picked out of the text.
    QTest::newRow("no entity key, backend message")
        << 200 << QByteArray(R"({"responseEntity": {}, "error": {"errorMessage": "Λάθος 412 τιμή"}})") << "Λάθος 412 τιμή" << -1;
    QTest::newRow("nothing at all") << 200 << QByteArray(R"({"responseEntity": null, "error": null})")
                                    << QStringLiteral("Η απάντηση του server δεν περιέχει δεδομένα.") << -1;
    // An empty backend message counts as none, so the user gets the general text instead of a
    // blank one.
    QTest::newRow("empty message") << 200 << QByteArray(R"({"error": {"errorMessage": ""}})")
                                   << QStringLiteral("Η απάντηση του server δεν περιέχει δεδομένα.") << -1;
    QTest::newRow("entity not an object") << 200 << QByteArray(R"({"responseEntity": {"entity": [1]}})")
                                          << "\"entity\" is not a JSON object." << -1;
}

void TestDashboardReaders::envelope()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, failure);
    QFETCH(int, httpStatus);
    try {
        const Json entity = dashboard::readEntity(reply(status, body));
        // Reached when nothing was thrown, which is right just for rows with an empty failure
        // text.
        QVERIFY2(failure.isEmpty(), "read an entity from a failing reply");
        QCOMPARE(entity["a"].get<int>(), 1);
    } catch (const OVFailure &f) {
        QCOMPARE(f.message(), failure);
        // A failure without a status becomes -1 here, the value the rows use for none.
        QCOMPARE(f.status().value_or(-1), httpStatus);
    }
}

void TestDashboardReaders::formats_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    // Dots group the thousands, a comma starts the decimals, and two decimals are kept: .891
    // becomes ,89.
    QTest::newRow("amount grouping") << "amount" << 1234567.891 << "1.234.567,89";
    QTest::newRow("amount small") << "amount" << 1234.5 << "1.234,50";
    QTest::newRow("amount zero") << "amount" << 0.0 << "0,00";
    QTest::newRow("amount negative") << "amount" << -1234.5 << "-1.234,50";
    // Counts get no grouping, so 1234 stays 1234 where an amount would show 1.234,00.
    QTest::newRow("count") << "count" << 1234.0 << "1234";
    QTest::newRow("count negative") << "count" << -7.0 << "-7";
    QTest::newRow("trend zero") << "trend" << 0.0 << "0.0";
    QTest::newRow("trend whole") << "trend" << 2.0 << "2.0";
    QTest::newRow("trend fraction") << "trend" << 0.1 << "0.1";
    QTest::newRow("trend negative") << "trend" << -1.25 << "-1.25";
    QTest::newRow("trend large whole") << "trend" << 123456789.0 << "123456789.0";
    // Any real figure from a reply is written the same way.
    QTest::newRow("real a million") << "real" << 1000000.0 << "1000000.0";
    QTest::newRow("real a ten-thousandth") << "real" << 0.0001 << "0.0001";
    QTest::newRow("real 12.5") << "real" << 12.5 << "12.5";
    QTest::newRow("real zero") << "real" << 0.0 << "0.0";
    QTest::newRow("real negative small") << "real" << -0.0001 << "-0.0001";
    // Still written out in full with .0 at the end; the next row, 1.5e21, has switched to an
    // exponent.
    QTest::newRow("real large") << "real" << 1e20 << "100000000000000000000.0";
    QTest::newRow("real past 1e21") << "real" << 1.5e21 << "1.5e+21";
    // Small values switch too: 0.0001 is written out, while 1e-7 takes an exponent of at least two
    // digits.
    QTest::newRow("real under 1e-6") << "real" << 1e-7 << "1e-07";
    // The addition binds tighter than <<, so the sum is the value. Its text needs 17 digits to
    // read back as the same double; fewer would give 0.3, a different number.
    QTest::newRow("real shortest of a sum") << "real" << 0.1 + 0.2 << "0.30000000000000004";
}

// Rows of kind trend and real both end in the last branch and share one formatter.
void TestDashboardReaders::formats()
{
    QFETCH(QString, kind);
    QFETCH(double, value);
    QFETCH(QString, text);
    if (kind == QLatin1String("amount"))
        QCOMPARE(dashboard::amount(value), text);
    else if (kind == QLatin1String("count"))
        QCOMPARE(dashboard::count(qint64(value)), text);
    else
        QCOMPARE(Utils::formatReal(value), text);
}

void TestDashboardReaders::addressesEncodeTheirValues()
{
    // The URLs are only built and compared, so no server has to listen at this host.
    Config::overrideHost(QStringLiteral("http://127.0.0.1:9"));
    // Left as they are, & and = would split the value into further parameters, and many servers
    // read + as a space. All three, and the @, must be percent-encoded.
    QCOMPARE(dashboard::userDashboardUrl(QStringLiteral("a+b&c=d@x.gr")).toEncoded(),
             QByteArray("http://127.0.0.1:9/screen/userdashboard/data?user=a%2Bb%26c%3Dd%40x.gr"));
    QCOMPARE(dashboard::dutyRoasterUrl(QStringLiteral("2015-01-01")).toEncoded(),
             QByteArray("http://127.0.0.1:9/screen/dashboard/v2/dutyRoaster?date=2015-01-01"));
    QCOMPARE(dashboard::dashboardDataUrl().toEncoded(), QByteArray("http://127.0.0.1:9/screen/dashboard/v2/data"));
}

// Supplies main(). The moc include after it is needed because the Q_OBJECT class is declared in
// this source file.
QTEST_MAIN(TestDashboardReaders)
#include "tst_dashboard_readers.moc"
