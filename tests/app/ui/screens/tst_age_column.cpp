// The age column of the detail cards at a fixed now: the three shapes of the
// text, the edges between them, and the dates that do not read.

#include "ui/screens/age_column.h"
#include "utils/clock.h"

#include <QTest>

using namespace legacy;

namespace {

const QDateTime kAgeNow(QDate(2026, 12, 15), QTime(10, 30));

// The date a number of whole days before the fixed now, as the rows write it.
QString daysBefore(int days)
{
    return kAgeNow.date().addDays(-days).toString(QStringLiteral("dd/MM/yyyy"));
}

} // namespace

class TstAgeColumn : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanup() { Clock::setOverride({}); }

    void ageText_data()
    {
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("expected");

        QTest::newRow("12 days") << daysBefore(12) << "12 Ημερών";
        QTest::newRow("born today") << daysBefore(0) << "0 Ημερών";
        QTest::newRow("29 days") << daysBefore(29) << "29 Ημερών";
        QTest::newRow("30 days is a month") << daysBefore(30) << "1 Μηνών 0 Ημ.";
        QTest::newRow("1 year 2 months 3 days") << daysBefore(365 + 2 * 30 + 3) << "14 Μηνών 3 Ημ.";
        QTest::newRow("exactly 1 year") << daysBefore(365) << "12 Μηνών 0 Ημ.";
        QTest::newRow("2 years 5 days") << daysBefore(2 * 365 + 5) << "2 Ετ. 0 Μην. 5 Ημ.";
        QTest::newRow("7 years 11 months 29 days") << daysBefore(7 * 365 + 11 * 30 + 29) << "7 Ετ. 11 Μην. 29 Ημ.";
        QTest::newRow("short parts") << kAgeNow.date().addDays(-12).toString(QStringLiteral("d/M/yyyy")) << "12 Ημερών";
        QTest::newRow("a date after now") << daysBefore(-3) << "0 Ημερών";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("words") << "άγνωστη" << "άγνωστη";
        QTest::newRow("sql form") << "2020-02-01" << "2020-02-01";
        QTest::newRow("31 February") << "31/02/2024" << "31/02/2024";
        QTest::newRow("two parts") << "12/2024" << "12/2024";
    }
    void ageText()
    {
        QFETCH(QString, date);
        QFETCH(QString, expected);
        QCOMPARE(calculateAge(date, kAgeNow), expected);
        // The column reads the clock.
        Clock::setOverride([] { return kAgeNow; });
        QCOMPARE(calculateAge(date), expected);
        QCOMPARE(calculateAgeColumn()({Json(date.toStdString())}), expected);
    }

    void columnArguments_data()
    {
        QTest::addColumn<QString>("args"); // a JSON array of the row values
        QTest::addColumn<QString>("expected");
        QTest::newRow("null") << "[null]" << "";
        QTest::newRow("none") << "[]" << "";
        QTest::newRow("number") << "[42]" << "42";
        QTest::newRow("date and more") << ("[\"" + daysBefore(12) + "\",\"x\"]") << "12 Ημερών";
    }
    void columnArguments()
    {
        QFETCH(QString, args);
        QFETCH(QString, expected);
        Clock::setOverride([] { return kAgeNow; });
        QList<Json> values;
        for (const auto &v : Json::parse(args.toStdString()))
            values << v;
        QCOMPARE(calculateAgeColumn()(values), expected);
    }
};

QTEST_MAIN(TstAgeColumn)
#include "tst_age_column.moc"
