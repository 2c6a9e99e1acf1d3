/*
 * Checks the date readers, the age calculation, the timestamp and column width helpers and the
 * link tests of Utils, mostly by tables. Qt Test runs a slot once for each row of its "_data"
 * partner, and the slot fetches the row's columns by name. The four date readers share one table:
 * the "op" column picks the function, and "expected" holds either the resulting text or a marker
 * for a failure or the current moment. For three of them the clock is pinned first, so that a
 * fallback to the current moment can be compared exactly.
 */
#include "utils/utils.h"
#include "support/test_support.h"

#include <QTest>

class TstUtilsDates : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // One table for the readers: strict, lenient and the English-month reader.
    void readers_data()
    {
        // Must match the names compared in readers(); a name it does not know there runs
        // dateStrToObj.
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected"); // "!" = a format failure, "now" = the current moment

        // lenient "yyyy-MM-dd" → "dd/MM/yyyy"
        QTest::newRow("toUI plain") << "toUIDate" << "2024-03-07" << "07/03/2024";
        // February 2024 has 29 days, so day 31 lands two days past its end, on 2 March.
        QTest::newRow("toUI day rolls over") << "toUIDate" << "2024-02-31" << "02/03/2024";
        // Month 13 of 2024 is taken as January of the next year.
        QTest::newRow("toUI month rolls over") << "toUIDate" << "2024-13-01" << "01/01/2025";
        QTest::newRow("toUI time after date ignored") << "toUIDate" << "2024-03-07T10:11:12" << "07/03/2024";
        QTest::newRow("toUI empty") << "toUIDate" << "" << "";
        QTest::newRow("toUI other pattern") << "toUIDate" << "07/03/2024" << "";
        QTest::newRow("toUI words") << "toUIDate" << "yesterday" << "";
        // Counted on from 1 March: 31 + 30 + 31 = 92 days fill March to May, and 101 - 92 = 9
        // gives 9 June.
        QTest::newRow("toUI day of three digits rolls over") << "toUIDate" << "2024-03-101" << "09/06/2024";
        // QDate has no year 0, so there is nothing to roll over from and the result is empty.
        QTest::newRow("toUI year 0") << "toUIDate" << "0000-03-07" << "";
        QTest::newRow("toUI short month") << "toUIDate" << "2024-3-07" << "07/03/2024";
        // Day 0 is the day before the 1st, here the leap day.
        QTest::newRow("toUI day 00 rolls back") << "toUIDate" << "2024-03-00" << "29/02/2024";
        QTest::newRow("toUI Arabic-Indic digits") << "toUIDate" << "٢٠٢٤-٠٣-٠٧" << "";
        // The year is taken literally as 24, not as 2024, and padded to four digits.
        QTest::newRow("toUI short year") << "toUIDate" << "24-03-07" << "07/03/0024";

        // strict "dd/MM/yyyy" → "yyyy-MM-dd"
        QTest::newRow("strict plain") << "formatStringDate" << "07/03/2024" << "2024-03-07";
        QTest::newRow("strict short parts") << "formatStringDate" << "7/3/2024" << "2024-03-07";
        QTest::newRow("strict 29 Feb leap") << "formatStringDate" << "29/02/2024" << "2024-02-29";
        // The same kind of date that toUIDate rolls over is a failure for the strict reader.
        QTest::newRow("strict 31 Feb") << "formatStringDate" << "31/02/2024" << "!";
        QTest::newRow("strict 29 Feb common year") << "formatStringDate" << "29/02/2023" << "!";
        QTest::newRow("strict trailing text") << "formatStringDate" << "07/03/2024 10:00" << "!";
        QTest::newRow("strict month 13") << "formatStringDate" << "01/13/2024" << "!";
        QTest::newRow("strict empty") << "formatStringDate" << "" << "!";

        // strict "dd MMM yyyy", English months; a misfit gives now
        QTest::newRow("db plain") << "parseDateForDB" << "07 Mar 2024" << "2024-03-07";
        QTest::newRow("db lower case month") << "parseDateForDB" << "07 mar 2024" << "2024-03-07";
        // Month names are English whatever the user's language, so this ends in the fallback and
        // not in a failure.
        QTest::newRow("db Greek month") << "parseDateForDB" << "07 Μαρ 2024" << "now";
        QTest::newRow("db 30 Feb") << "parseDateForDB" << "30 Feb 2024" << "now";
        QTest::newRow("db numeric month") << "parseDateForDB" << "07/03/2024" << "now";

        // "d/M/yyyy" by parts, rolling over; "" gives now
        QTest::newRow("parts short") << "dateStrToObj" << "1/2/2020" << "2020-02-01";
        QTest::newRow("parts padded") << "dateStrToObj" << "07/03/2024" << "2024-03-07";
        // Two days past 29 February, as in the toUIDate row for day 31.
        QTest::newRow("parts day rolls over") << "dateStrToObj" << "31/2/2024" << "2024-03-02";
        QTest::newRow("parts empty") << "dateStrToObj" << "" << "now";
        QTest::newRow("parts sql form") << "dateStrToObj" << "2020-02-01" << "!";
        QTest::newRow("parts not numbers") << "dateStrToObj" << "a/b/c" << "!";
    }
    void readers()
    {
        QFETCH(QString, op);
        QFETCH(QString, input);
        QFETCH(QString, expected);

        // toUIDate gives text and marks bad input with "", so it needs neither the pinned clock
        // nor the catch below.
        if (op == "toUIDate") {
            QCOMPARE(Utils::toUIDate(input), expected);
            return;
        }
        // A named object, so it lives until the row ends; the "now" rows depend on it while the
        // reader runs.
        const PinnedClock clock;
        QString got;
        // Stays invalid for formatStringDate, which returns text; the midnight check below relies
        // on that.
        QDateTime gotDate;
        bool failed = false;
        try {
            if (op == "formatStringDate") {
                got = Utils::formatStringDate(input);
            } else {
                gotDate = op == "parseDateForDB" ? Utils::parseDateForDB(input) : Utils::dateStrToObj(input);
                got = gotDate.toString("yyyy-MM-dd");
            }
        } catch (const OVFailure &f) {
            // Another kind of failure is an error in the test even in a "!" row.
            QCOMPARE(f.kind(), FailureKind::Format);
            failed = true;
        }
        if (expected == "!") {
            // On a missing failure, prints what the reader returned instead.
            QVERIFY2(failed, qPrintable(got));
        } else if (expected == "now") {
            QVERIFY(!failed);
            // Compares the time as well as the date, so today's date at midnight would not pass
            // for now.
            QCOMPARE(gotDate, PinnedClock::kNow);
        } else {
            QVERIFY(!failed);
            QCOMPARE(got, expected);
            // A date read from text carries no time of day and must stand at midnight.
            if (gotDate.isValid())
                QCOMPARE(gotDate.time(), QTime(0, 0));
        }
    }

    void age_data()
    {
        QTest::addColumn<int>("daysAgo");
        QTest::addColumn<int>("years");
        QTest::addColumn<int>("months");
        QTest::addColumn<int>("days");
        // A year counts as 365 days, and 2 * 365 = 730. By the calendar, 730 days before 15 June
        // 2025 is 16 June 2023, because of the leap day in 2024, which is one day short of two
        // years.
        QTest::newRow("730 days is 2 years, not a calendar age") << 730 << 2 << 0 << 0;
        // 400 - 365 leaves 35 days, which is one month of 30 days and 5 days.
        QTest::newRow("400 days") << 400 << 1 << 1 << 5;
        QTest::newRow("29 days") << 29 << 0 << 0 << 29;
        QTest::newRow("born today") << 0 << 0 << 0 << 0;
        QTest::newRow("future date of birth") << -10 << 0 << 0 << 0;
    }
    void age()
    {
        QFETCH(int, daysAgo);
        QFETCH(int, years);
        QFETCH(int, months);
        QFETCH(int, days);
        const QDateTime now(QDate(2025, 6, 15), QTime(12, 0));
        // The extra 60 seconds put the birth just beyond the full count of days, so the row does
        // not sit on a day boundary. The cast keeps the product out of int, which would overflow
        // past 24855 days.
        const auto a = Utils::getAge(now.addSecs(-qint64(daysAgo) * 86400 - 60), now);
        QCOMPARE(a.value("Years"), years);
        QCOMPARE(a.value("Months"), months);
        QCOMPARE(a.value("Days"), days);
    }

    void timestampAndWidths()
    {
        // Reading the text back with the same pattern checks its form; the moment itself is not
        // compared.
        QVERIFY(QDateTime::fromString(Utils::currentTimestamp(), "dd/MM/yyyy HH:mm:ss").isValid());
        QCOMPARE(Utils::formatDateTime(QDateTime(QDate(2024, 3, 7), QTime(9, 5))), QStringLiteral("07/03/2024"));
        QCOMPARE(Utils::calculateColumnWidth(QString()), 100.0);
        // The two widths are compared with each other, so no exact text measure is fixed here.
        QVERIFY(Utils::calculateColumnWidth("Ημερομηνία εισαγωγής") > Utils::calculateColumnWidth("Α") + 50);
    }

    void links_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("web");
        QTest::addColumn<bool>("onDocs");
        QTest::newRow("https on host") << "https://docs.example.org/d/1" << true << true;
        // The expected name is just the beginning of a longer host, so a prefix comparison would
        // wrongly accept it.
        QTest::newRow("host as a prefix of another") << "https://docs.example.org.evil.net/d/1" << true << false;
        // Whatever stands before the "@" is user information; the host is what follows it.
        QTest::newRow("host in the user part") << "https://docs.example.org@evil.net/d/1" << true << false;
        QTest::newRow("host in the path") << "https://evil.net/docs.example.org" << true << false;
        QTest::newRow("javascript") << "javascript:alert(1)" << false << false;
        QTest::newRow("file") << "file:///etc/passwd" << false << false;
        QTest::newRow("empty") << "" << false << false;
    }
    void links()
    {
        QFETCH(QString, link);
        QFETCH(bool, web);
        QFETCH(bool, onDocs);
        QCOMPARE(Utils::isWebLink(link), web);
        // The host is checked apart from the web test, since a link can be a web link and still
        // lie elsewhere.
        QCOMPARE(Utils::isLinkOnHost(link, "docs.example.org"), onDocs);
    }
};

QTEST_MAIN(TstUtilsDates)
#include "tst_utils_dates.moc"
