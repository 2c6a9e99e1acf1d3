/*
 * Reads staff records from JSON and checks what comes out, what is refused, and what storing a
 * record does to the session. Every test starts from the same valid record and changes at most a
 * key or a field, so a failure points at that change. The last two tests go through
 * StaffManager::instance(), which is shared by the whole run, so they clear it when they are done.
 */
#include "models/legacy/staff.h"
#include "utils/session.h"

#include <QSignalSpy>
#include <QTest>

namespace {

Json fullStaff()
{
    return Json::parse(R"({
        "staff": 17, "staffName": "mpapadopoulou", "staffRealName": "Μαρία Παπαδοπούλου",
        "staffeMail": "maria@example.org",
        "staffRights": [{"roleName": "doctor", "functionName": "n32", "create": 1}],
        "restrictScreens": ["w500"]
    })");
}

} // namespace

class TestStaff : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readsFullRecord()
    {
        const auto s = legacy::Staff::fromJson(fullStaff());
        QCOMPARE(s.staffName, QString("mpapadopoulou"));
        QCOMPARE(s.staffRealName, QString("Μαρία Παπαδοπούλου"));
        QCOMPARE(s.staffeMail, QString("maria@example.org"));
        QVERIFY(s.rights.contains("n32"));
        // The record has no photo key, and reading it still succeeds: an optional key that is
        // absent gives an empty value, not a failure.
        QVERIFY(!s.photoURL.has_value());
        QVERIFY(s.restrictScreen("w500"));
        // Screen codes are matched exactly, capitals included, so "w500" in the record does not
        // restrict "W500".
        QVERIFY(!s.restrictScreen("W500"));
        QVERIFY(!s.restrictScreen("w12"));
    }

    void laterRightWins()
    {
        Json j = fullStaff();
        j["staffRights"] = Json::parse(R"([{"roleName": "a", "functionName": "f"}, {"roleName": "b", "functionName": "f"}, {"roleName": "c", "functionName": "g"}])");
        const auto s = legacy::Staff::fromJson(j);
        // Rights are keyed by function name, so the three entries for f, f and g leave two; a
        // repeated name is not an error.
        QCOMPARE(s.rights.size(), 2);
    }

    void restrictScreensMissingOrNull_data()
    {
        QTest::addColumn<bool>("present");
        QTest::newRow("missing") << false;
        QTest::newRow("null") << true;
    }
    void restrictScreensMissingOrNull()
    {
        QFETCH(bool, present);
        Json j = fullStaff();
        if (present)
            j["restrictScreens"] = nullptr;
        else
            j.erase("restrictScreens");
        const auto s = legacy::Staff::fromJson(j);
        QVERIFY(!s.restrictScreen("w500"));
        // With no list there is nothing to match, and the empty code is not taken as restricted
        // either.
        QVERIFY(!s.restrictScreen(""));
    }

    void unreadableRecords_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value"); // JSON text; "<erase>" removes the key
        QTest::newRow("staff as text") << "staff" << R"("17")";
        QTest::newRow("staff missing") << "staff" << "<erase>";
        // A number with a fraction is refused, not cut down to 17.
        QTest::newRow("staff real number") << "staff" << "17.5";
        QTest::newRow("name missing") << "staffName" << "<erase>";
        QTest::newRow("name null") << "staffName" << "null";
        QTest::newRow("name number") << "staffName" << "5";
        QTest::newRow("email null") << "staffeMail" << "null";
        QTest::newRow("rights not a list") << "staffRights" << "{}";
        QTest::newRow("rights missing") << "staffRights" << "<erase>";
        QTest::newRow("right not an object") << "staffRights" << R"(["n32"])";
        QTest::newRow("right without function") << "staffRights" << R"([{"roleName": "x"}])";
        QTest::newRow("restricted entry not text") << "restrictScreens" << "[1]";
    }
    void unreadableRecords()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        Json j = fullStaff();
        // The value is parsed as JSON so a row can change the type as well as the content: "17" in
        // its quotes becomes text, 17.5 a number. The erase marker is not valid JSON, so it cannot
        // be mistaken for a value.
        if (value == "<erase>")
            j.erase(key.toStdString());
        else
            j[key.toStdString()] = Json::parse(value.toStdString());
        try {
            legacy::Staff::fromJson(j);
            QFAIL("the record was read");
        } catch (const OVFailure &f) {
            QCOMPARE(f.kind(), FailureKind::Format);
        }
    }

    // A record of another account ends the session, so nothing kept for one
    // is sent or shown under the other; the same account's record stored
    // again ends nothing. Accounts are told apart as the identity header
    // tells them: spaces around and the letters A to Z in capitals aside,
    // nothing is folded into another character.
    void anotherAccountEndsTheSession_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<bool>("ends");
        QTest::newRow("the same") << "maria@example.org" << "maria@example.org" << false;
        QTest::newRow("in capitals, spaces around") << "maria@example.org" << " Maria@Example.ORG " << false;
        QTest::newRow("another") << "maria@example.org" << "nikos@example.org" << true;
        // Unicode lowercasing turns U+212A into a plain k, so comparing whole addresses in lower
        // case would take these two accounts for one.
        QTest::newRow("the Kelvin sign for k") << "kelvin@example.org" << QStringLiteral("\u212Aelvin@example.org") << true;
        QTest::newRow("a long s for s") << "sofia@example.org" << QStringLiteral("\u017Fofia@example.org") << true;
        QTest::newRow("σ for a final ς") << "γιώργος@example.org" << "γιώργοσ@example.org" << true;
        // QString::trimmed() also strips U+00A0, so trimming with it would make these two
        // addresses equal.
        QTest::newRow("a no-break space after it") << "maria@example.org" << QStringLiteral("maria@example.org\u00A0") << true;
    }
    void anotherAccountEndsTheSession()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(bool, ends);
        legacy::Staff first = legacy::Staff::fromJson(fullStaff());
        first.staffeMail = before;
        legacy::Staff second = first;
        second.staffeMail = after;
        StaffManager::instance().setStaff(first);
        // The key and the spy are taken after the first record is stored, so what that call does
        // to the session is not counted.
        const SessionKey key = Session::key();
        QSignalSpy ended(&Session::instance(), &Session::ended);
        StaffManager::instance().setStaff(second);
        QCOMPARE(!ended.isEmpty(), ends);
        QCOMPARE(Session::key() != key, ends);
        StaffManager::instance().clear();
    }

    void managerHoldsAndClears()
    {
        StaffManager::instance().setStaff(legacy::Staff::fromJson(fullStaff()));
        QVERIFY(StaffManager::instance().staff().has_value());
        StaffManager::instance().clear();
        QVERIFY(!StaffManager::instance().staff().has_value());
    }
};

QTEST_GUILESS_MAIN(TestStaff)
#include "tst_staff.moc"
