// The attendance register (N60) on the loopback fixture: reading the rows of
// a reply, the staff name in the query, and the refresh button.

#include "forms_fixture.h"

#include "ui/core/themes/ov_theme.h"
#include "ui/core/widgets/ov_scaffold.h"
#include "ui/core/widgets/ov_error.h"
#include "ui/screens/n60/n60.h"

#include <cmath>
#include <limits>

namespace {

// Goes by the object name the page gives its subtitle labels, so a rename there empties this list.
// A page without content gives an empty list as well, which is why reply() looks at the state
// before it compares the list.
QStringList n60Subtitles(N60 *page)
{
    QStringList out;
    if (page->content())
        for (QLabel *l : page->content()->findChildren<QLabel *>(QStringLiteral("n60Subtitle")))
            out << l->text();
    return out;
}

// The text has to match a label exactly and the label has to be visible: one that exists but is
// hidden counts as not shown. A page without content shows nothing.
bool n60Shows(N60 *page, const QString &text)
{
    if (!page->content())
        return false;
    const auto labels = page->content()->findChildren<QLabel *>();
    return std::any_of(labels.begin(), labels.end(), [&text](QLabel *l) { return l->text() == text && l->isVisible(); });
}

// Builds the four lines a card should read. With March, 4, 38, 2 and "Σάββατο" the first line is
// "Μήνας (Μάρτιος): 4" and the last "Επισημάνσεις: Σάββατο". The notes go in last, so a percent
// marker inside them would not be filled by a later arg(). The year is fixed in the text, so the
// helper only fits a page whose year is 2026.
QString n60Subtitle(const QString &month, qint64 monthValue, qint64 yearValue, qint64 balance, const QString &notes)
{
    return QStringLiteral("Μήνας (%1): %2\nΈτος (2026): %3\nΥπόλοιπο: %4\nΕπισημάνσεις: %5")
        .arg(month)
        .arg(monthValue)
        .arg(yearValue)
        .arg(balance)
        .arg(notes);
}

} // namespace

class TestN60 : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void reply_data()
    {
        // The names and types here must match the QFETCH lines of reply(), which looks the columns
        // up by name while the test runs.
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("subtitles"); // with the list shown
        QTest::addColumn<QString>("error");         // empty: the list; "*": any text
        QTest::addColumn<bool>("upgrade");
        const QString march = QStringLiteral("Μάρτιος");
        // April stands before March in each object, yet March's figure is expected, so the order
        // of the keys does not decide. In the second row March is 0 and April 1: a zero is a
        // figure like any other and does not make the read fall through to April.
        QTest::newRow("March and April keys read as March")
            << 200
            << FormsBackend::envelope(R"([{"Εγγραφή παρουσιολογίου": "Εφημερίες", "Απρίλιος": 9, "Μάρτιος": 4, "2026": 38, "Υπόλοιπο": 2, "Επισημάνσεις": "Σάββατο"},
                                          {"Εγγραφή παρουσιολογίου": "Άδεια", "Απρίλιος": 1, "Μάρτιος": 0, "2026": 14, "Υπόλοιπο": -3, "Επισημάνσεις": ""}])")
            << QStringList{n60Subtitle(march, 4, 38, 2, QStringLiteral("Σάββατο")), n60Subtitle(march, 0, 14, -3, QString())}
            << QString() << false;
        // Notes are the one part of a row shown here that may be absent; the subtitle then ends in
        // an empty notes line.
        QTest::newRow("missing notes")
            << 200 << FormsBackend::envelope(R"([{"Εγγραφή παρουσιολογίου": "Βάρδιες", "Μάιος": 18, "2026": 190, "Υπόλοιπο": 1}])")
            << QStringList{n60Subtitle(QStringLiteral("Μάιος"), 18, 190, 1, QString())} << QString() << false;
        // A reply without a month has a text of its own, so this row checks the exact words where
        // the next ones accept any text.
        QTest::newRow("no month key")
            << 200 << FormsBackend::envelope(R"([{"Εγγραφή παρουσιολογίου": "Βάρδιες", "2026": 190, "Υπόλοιπο": 1}])")
            << QStringList() << N60::kNoMonth << false;
        // A missing figure fails the read; it is not shown as 0.
        QTest::newRow("missing balance")
            << 200 << FormsBackend::envelope(R"([{"Εγγραφή παρουσιολογίου": "Βάρδιες", "Μάιος": 18, "2026": 190}])")
            << QStringList() << "*" << false;
        // 1.5 must not turn into a balance of 1.
        QTest::newRow("balance with a fraction")
            << 200 << FormsBackend::envelope(R"([{"Εγγραφή παρουσιολογίου": "Βάρδιες", "Μάιος": 18, "2026": 190, "Υπόλοιπο": 1.5}])")
            << QStringList() << "*" << false;
        // A number in quotes is not converted, even when its digits would parse.
        QTest::newRow("balance as text")
            << 200 << FormsBackend::envelope(R"([{"Εγγραφή παρουσιολογίου": "Βάρδιες", "Μάιος": 18, "2026": 190, "Υπόλοιπο": "1"}])")
            << QStringList() << "*" << false;
        // Figures are kept whole in 64 bits, or the read fails: never cut.
        QTest::newRow("figures past 32 bits")
            << 200
            << FormsBackend::envelope(R"([{"Εγγραφή παρουσιολογίου": "Βάρδιες", "Μάιος": 4294967296, "2026": 2147483648, "Υπόλοιπο": -2147483649}])")
            << QStringList{n60Subtitle(QStringLiteral("Μάιος"), 4294967296, 2147483648, -2147483649, QString())} << QString() << false;
        // Both limits lie far past 2^53, so a read that went through a double would round
        // 9223372036854775807 up to 2^63. The lower limit is taken from numeric_limits because C++
        // has no plain literal for it.
        QTest::newRow("figures at the 64-bit limits")
            << 200
            << FormsBackend::envelope(R"([{"Εγγραφή παρουσιολογίου": "Βάρδιες", "Μάιος": 9223372036854775807, "2026": 0, "Υπόλοιπο": -9223372036854775808}])")
            << QStringList{n60Subtitle(QStringLiteral("Μάιος"), std::numeric_limits<qint64>::max(), 0, std::numeric_limits<qint64>::min(), QString())}
            << QString() << false;
        // One past the largest signed value; a plain cast would wrap it round to the lowest
        // negative balance.
        QTest::newRow("balance at 2^63")
            << 200 << FormsBackend::envelope(R"([{"Εγγραφή παρουσιολογίου": "Βάρδιες", "Μάιος": 18, "2026": 190, "Υπόλοιπο": 9223372036854775808}])")
            << QStringList() << "*" << false;
        // This still fits an unsigned 64-bit integer, so a parser can hold it, and a cast to
        // signed would show -1.
        QTest::newRow("month at 2^64-1")
            << 200 << FormsBackend::envelope(R"([{"Εγγραφή παρουσιολογίου": "Βάρδιες", "Μάιος": 18446744073709551615, "2026": 190, "Υπόλοιπο": 1}])")
            << QStringList() << "*" << false;
        // Too large for unsigned 64 bits too; keeping the low 64 bits would leave 0.
        QTest::newRow("year at 2^64")
            << 200 << FormsBackend::envelope(R"([{"Εγγραφή παρουσιολογίου": "Βάρδιες", "Μάιος": 18, "2026": 18446744073709551616, "Υπόλοιπο": 1}])")
            << QStringList() << "*" << false;
        // The year figure is looked up under the page's own year, 2026, and a neighbouring year
        // does not stand in for it.
        QTest::newRow("another year's key")
            << 200 << FormsBackend::envelope(R"([{"Εγγραφή παρουσιολογίου": "Βάρδιες", "Μάιος": 18, "2025": 190, "Υπόλοιπο": 1}])")
            << QStringList() << "*" << false;
        // Each row has a month key, but not the same one. The whole reply is refused, the complete
        // first row included, so a list never mixes months under one reading.
        QTest::newRow("a later row without the month")
            << 200
            << FormsBackend::envelope(R"([{"Εγγραφή παρουσιολογίου": "Α", "Μάιος": 1, "2026": 2, "Υπόλοιπο": 3},
                                          {"Εγγραφή παρουσιολογίου": "Β", "Ιούνιος": 1, "2026": 2, "Υπόλοιπο": 3}])")
            << QStringList() << "*" << false;
        // No rows is a successful load: the state is Loaded and the page shows kNoData.
        QTest::newRow("empty array") << 200 << FormsBackend::envelope("[]") << QStringList() << QString() << false;
        // The status is 200 here, so the failure is known from the envelope alone, and its message
        // is shown word for word.
        QTest::newRow("the backend's text") << 200 << FormsBackend::errorEnvelope("Άγνωστος ιατρός") << QStringList()
                                            << "Άγνωστος ιατρός" << false;
        // The one row that expects the upgrade notice; the other failures must not show it.
        QTest::newRow("412") << 412 << QByteArray("{}") << QStringList() << "API response: 412" << true;
        QTest::newRow("500") << 500 << QByteArray() << QStringList()
                             << "Πρόβλημα επικοινωνίας με τον server. Δοκιμάστε αργότερα." << false;
    }

    void reply()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QStringList, subtitles);
        QFETCH(QString, error);
        QFETCH(bool, upgrade);
        FormsBackend b;
        // The reply is in place before open(), since opening the page is what sends the request.
        b.server.on("GET", "/screen/n60", FixtureServer::Reply::json(body, status));
        auto *page = b.open<N60>();
        // This holds for a failed load too: it means the load has ended, and state() below tells
        // how.
        QVERIFY(FormsBackend::loaded(page));
        QCOMPARE(page->scaffold()->barTitle()->text(), QStringLiteral("N60"));
        // Checked before the branch, so the button has to be there after a failure as well as
        // beside a list.
        QVERIFY(page->refreshButton()->isVisible());
        if (!error.isEmpty()) {
            QCOMPARE(page->state(), FormPage::State::Error);
            QCOMPARE(page->errorView()->showsUpgradeNotice(), upgrade);
            if (error == QStringLiteral("*"))
                QVERIFY(!page->errorView()->errorText().isEmpty());
            else
                QCOMPARE(page->errorView()->errorText(), error);
            return;
        }
        QCOMPARE(page->state(), FormPage::State::Loaded);
        QVERIFY(n60Shows(page, QStringLiteral("Παρουσιολόγιο gpapadopoulos")));
        // Compares count and order as well as text, so the cards must follow the order of the
        // reply.
        QCOMPARE(n60Subtitles(page), subtitles);
        // Both ways round: the "no data" text shows when there are no cards and must be absent
        // when there are some.
        QCOMPARE(n60Shows(page, N60::kNoData), subtitles.isEmpty());
    }

    // The subtitles read well on the card: the on-surface colour at 65 %,
    // blended on the card's colour, has a contrast of at least 4.5 to 1.
    void subtitlesHaveContrast()
    {
        FormsBackend b;
        b.server.on("GET", "/screen/n60",
                    FixtureServer::Reply::json(FormsBackend::envelope(
                        R"([{"Εγγραφή παρουσιολογίου": "Εφημερίες", "Μάρτιος": 4, "2026": 38, "Υπόλοιπο": 2, "Επισημάνσεις": ""}])")));
        auto *page = b.open<N60>();
        QVERIFY(FormsBackend::loaded(page));
        const auto subtitles = page->content()->findChildren<QLabel *>(QStringLiteral("n60Subtitle"));
        QCOMPARE(subtitles.size(), 1);
        // Reads the colour under the role the label paints its text with, so it stays right if the
        // page sets another role.
        const QColor text = subtitles.front()->palette().color(subtitles.front()->foregroundRole());
        QColor expected = OVColors::onSurface();
        expected.setAlphaF(0.65f);
        // rgba() has 8 bits a channel, so finer rounding inside QColor does not count as a
        // difference.
        QCOMPARE(text.rgba(), expected.rgba());
        const QColor card = OVColors::card();
        // Lays the half-transparent text over the opaque card, one channel at a time. An alpha of
        // 0.65 is 166 of 255, so black text (0) on a white card (255) would give 255 * 89 / 255 =
        // 89.
        const auto blend = [&](int t, int c) { return (t * text.alpha() + c * (255 - text.alpha())) / 255.0; };
        const auto luminance = [](double r, double g, double bl) {
            // Undoes the sRGB curve, as the WCAG relative luminance asks, before the channels are
            // weighted. The weights add up to 1, so white gives 1 and black 0.
            const auto lin = [](double v) {
                v /= 255.0;
                return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
            };
            return 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(bl);
        };
        const double fg = luminance(blend(text.red(), card.red()), blend(text.green(), card.green()), blend(text.blue(), card.blue()));
        const double bg = luminance(card.red(), card.green(), card.blue());
        // The card is put on top of the fraction, so this holds for text darker than its card;
        // light text on a dark card would give less than 1 and fail whatever its contrast.
        QVERIFY2((bg + 0.05) / (fg + 0.05) >= 4.5, qPrintable(QString::number((bg + 0.05) / (fg + 0.05))));
    }

    // The card fills the page down to its foot; the refresh button sits
    // beside it, so no band is kept free for the button under it.
    void cardFillsTheRest_data()
    {
        // Only the array; the test wraps it in the envelope.
        QTest::addColumn<QByteArray>("rows");
        QTest::newRow("entries")
            << QByteArray(R"([{"Εγγραφή παρουσιολογίου": "Εφημερίες", "Μάρτιος": 4, "2026": 38, "Υπόλοιπο": 2, "Επισημάνσεις": ""}])");
        QTest::newRow("no entries") << QByteArray("[]");
    }
    void cardFillsTheRest()
    {
        QFETCH(QByteArray, rows);
        FormsBackend b;
        b.server.on("GET", "/screen/n60", FixtureServer::Reply::json(FormsBackend::envelope(rows)));
        auto *page = b.open<N60>();
        QVERIFY(FormsBackend::loaded(page));
        auto *card = page->content()->findChild<QFrame *>(QStringLiteral("n60Card"));
        QVERIFY(card);
        const int room = FormsBackend::roomBelow(page, card);
        // Negative room fails too, so the card may neither stop short of the foot by more than 16
        // nor run past it.
        QVERIFY2(room >= 0 && room <= 16, qPrintable(QString::number(room)));
        QVERIFY(FormsBackend::clearOf(card, page->refreshButton()));
    }

    // The signed-in staff name, whatever its letters, arrives whole.
    void staffNameInTheQuery()
    {
        FormsBackend b;
        // A copy with only the name changed, so the rest of the signed-in record stays as it was.
        // staff() is dereferenced, so somebody must be signed in by now, and the new name is set
        // before the page opens and asks.
        legacy::Staff s = *StaffManager::instance().staff();
        s.staffName = QStringLiteral("ΠΑΠΑΔΟΠΟΥΛΟΣ & ΣΙΑ");
        StaffManager::instance().setStaff(s);
        b.server.on("GET", "/screen/n60", FixtureServer::Reply::json(FormsBackend::envelope("[]")));
        auto *page = b.open<N60>();
        QVERIFY(FormsBackend::loaded(page));
        const auto sent = b.requestsTo("/screen/n60");
        QCOMPARE(sent.size(), size_t(1));
        // The ampersand must travel as %26: sent bare it would end the value, and the server would
        // get only the part before it.
        QCOMPARE(sent[0].query, "staffName=" + QUrl::toPercentEncoding(QStringLiteral("ΠΑΠΑΔΟΠΟΥΛΟΣ & ΣΙΑ")));
        QVERIFY(n60Shows(page, QStringLiteral("Παρουσιολόγιο ΠΑΠΑΔΟΠΟΥΛΟΣ & ΣΙΑ")));
    }

    // The refresh button asks again, after a failure as well, and the year
    // read when the page was made stays.
    void refreshAfterFailure()
    {
        FormsBackend b;
        FixtureServer::Reply slow = FixtureServer::Reply::json(
            FormsBackend::envelope(R"([{"Εγγραφή παρουσιολογίου": "Εφημερίες", "Μάρτιος": 4, "2026": 38, "Υπόλοιπο": 2}])"));
        // Long enough for the Loading state to be seen right after the click.
        slow.delayMs = 300;
        b.server.onSequence("GET", "/screen/n60", {FixtureServer::Reply::withStatus(500), slow});
        auto *page = b.open<N60>();
        QVERIFY(FormsBackend::loaded(page));
        QCOMPARE(page->state(), FormPage::State::Error);
        QVERIFY(page->refreshButton()->isVisible());
        // The clock passes New Year between the two requests. A page that read the year again
        // would look for a "2027" key in the second reply and fail, as in the "another year's key"
        // row.
        Clock::setOverride([] { return QDateTime(QDate(2027, 1, 1), QTime(0, 0, 5)); });
        QTest::mouseClick(page->refreshButton(), Qt::LeftButton);
        // Checked without waiting: the click itself must start the load.
        QCOMPARE(page->state(), FormPage::State::Loading);
        QTRY_COMPARE(page->state(), FormPage::State::Loaded);
        QCOMPARE(page->year(), 2026);
        QCOMPARE(n60Subtitles(page), QStringList{n60Subtitle(QStringLiteral("Μάρτιος"), 4, 38, 2, QString())});
        QCOMPARE(b.requestsTo("/screen/n60").size(), size_t(2));
    }
};

// Supplies main(). The moc include below is needed because the Q_OBJECT class is declared in a
// .cpp file.
QTEST_MAIN(TestN60)
#include "tst_n60.moc"
