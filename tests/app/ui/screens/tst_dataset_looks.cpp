// How the dataset screens look where a user would see a fault: read-only
// detail lines without dead scroll bars, cards that end long text with an
// ellipsis instead of clipping it, and the N64 tab's icon.

#include "support/dataset_replies.h"
#include "support/fixture_server.h"
#include "support/test_support.h"

#include "ui/core/widgets/ov_elided_label.h"
#include "ui/core/widgets/ov_label.h"
#include "ui/screens/detail_screen.h"
#include "ui/screens/list_screen.h"
#include "ui/screens/n61/n61_screen.h"
#include "ui/screens/n63/n63_screen.h"
#include "ui/screens/n64/n64_screen.h"
#include "ui/screens/n7/n7_screen.h"
#include "utils/config.h"

#include <QButtonGroup>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

using namespace legacy;

namespace {

QString looksLines(int n, const QString &word = QStringLiteral("Γραμμή"))
{
    QStringList out;
    for (int i = 1; i <= n; ++i)
        out << word + QLatin1Char(' ') + QString::number(i);
    return out.join(QLatin1Char('\n'));
}

} // namespace

class TestDatasetLooks : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A read-only line shows its value whole, with no scroll bar; only a value
    // taller than its limit of 8 lines scrolls, with a live bar.
    void detailLineScrollsOnlyOverItsLimit_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("limited");
        QTest::addColumn<bool>("scrolls");
        const QString longLine = QStringLiteral("Πυρετός και βήχας από τριών ημερών, χωρίς δύσπνοια. ").repeated(6);
        QTest::newRow("one line, limited") << "Άννα Παπαδοπούλου" << true << false;
        QTest::newRow("empty, limited") << "" << true << false;
        QTest::newRow("six lines, limited") << looksLines(6) << true << false;
        QTest::newRow("one long wrapped line, limited") << longLine << true << false;
        QTest::newRow("one line, no limit") << "000123" << false << false;
        QTest::newRow("forty lines, no limit") << looksLines(40) << false << false;
        QTest::newRow("forty lines, limited") << looksLines(40) << true << true;
    }
    void detailLineScrollsOnlyOverItsLimit()
    {
        QFETCH(QString, value);
        QFETCH(bool, limited);
        QFETCH(bool, scrolls);
        OVLabel line(true, QStringLiteral("Σχόλια"), value, limited ? std::optional<int>(8) : std::nullopt);
        line.resize(360, 900);
        line.show();
        QVERIFY(QTest::qWaitForWindowExposed(&line));
        QCOMPARE(line.scrolls(), scrolls);
        QScrollBar *bar = line.scrollArea()->verticalScrollBar();
        QCOMPARE(bar->isVisible(), scrolls);
        if (scrolls) {
            QVERIFY(bar->maximum() > 0);
            QVERIFY(line.scrollArea()->height() <= OVLabel::maxValueHeight(16, OVLabel::kLineHeight, 8));
        } else {
            // The whole value is in view.
            QCOMPARE(bar->maximum(), 0);
            QVERIFY(line.scrollArea()->height() >= line.valueLabel()->heightForWidth(line.scrollArea()->viewport()->width()));
        }
    }

    // A detail card of short values, as N7, N26 and N64 show them: no line
    // offers a scroll bar.
    void detailCardOfShortValuesHasNoScrollBars()
    {
        FixtureServer server;
        Config::overrideHost(server.baseUrl());
        signInAs(QStringLiteral("ΓΙΑΤΡΟΣ1"));
        server.on("GET", "/db/dataset/N7Detail", FixtureServer::Reply::json(R"({"responseEntity":{"dataset":{"DataTable":"M","PKey":"M.MDiagnosis",
            "Columns":[{"Header":"MDiagnosis","Value":"M.MDiagnosis","Type":"Int"},{"Header":"ICD10*"},{"Header":"Περιγραφή"},{"Header":"Σχόλια"}]}}})"));
        server.on("POST", "/db/dataset/exec", FixtureServer::Reply::json(datasetRowsReply(
            R"([{"MDiagnosis":7,"ICD10*":"J06.9","Περιγραφή":"Οξεία λοίμωξη του ανώτερου αναπνευστικού","Σχόλια":"πρώτη\nδεύτερη"}])")));
        DetailScreen detail(n7Screen(), 7, QStringLiteral("Διάγνωση"));
        detail.resize(420, 640);
        detail.show();
        QTRY_VERIFY_WITH_TIMEOUT(detail.content(), 5000);
        const auto lines = detail.content()->findChildren<OVLabel *>();
        QCOMPARE(lines.size(), 4);
        for (OVLabel *line : lines) {
            QVERIFY2(!line->scrollArea()->verticalScrollBar()->isVisible(), qPrintable(line->valueLabel()->text()));
            QVERIFY(!line->scrolls());
        }
    }

    // N61: a long doctor's name ends with an ellipsis on its one line; the
    // date line takes at most two whole lines and ends with an ellipsis.
    void n61CardEndsLongTextWithAnEllipsis_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("cut");
        QTest::newRow("short") << "Μαρία Νικολάου" << "Παρουσία" << false;
        QTest::newRow("long") << QStringLiteral("Αικατερίνη-Παναγιώτα Κωνσταντινοπουλου-Χατζηγεωργίου ").repeated(3)
                              << QStringLiteral("Εκπαιδευτική άδεια για συνέδριο παιδιατρικής ").repeated(4) << true;
    }
    void n61CardEndsLongTextWithAnEllipsis()
    {
        QFETCH(QString, name);
        QFETCH(QString, type);
        QFETCH(bool, cut);
        const DataSetScreenEntry &entry = n61Screen();
        const nlohmann::json object{{"AttendanceBook", 1},
                                    {"Ονοματεπώνυμο*", name.toStdString()},
                                    {"Ημερομηνία*", "01/12/2026"},
                                    {"Τύπος παρουσίας*", type.toStdString()},
                                    {"Ώρα άφιξης", "08:00"}};
        const DataSetRow row = DataSetRow::read(*entry.fields, object);
        QWidget frame;
        auto *card = entry.card(row);
        card->setParent(&frame);
        frame.resize(260, 200);
        card->setGeometry(0, 0, 260, card->heightForWidth(260) > 0 ? card->heightForWidth(260) : card->sizeHint().height());
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));

        auto *doctor = card->findChild<OVElidedLabel *>(QStringLiteral("N61Doctor"));
        auto *when = card->findChild<OVElidedLabel *>(QStringLiteral("N61When"));
        QVERIFY(doctor && when);
        QCOMPARE(doctor->text(), name);
        QCOMPARE(doctor->shownLines().size(), 1);
        QVERIFY(doctor->width() <= card->width());
        QCOMPARE(doctor->shownText().endsWith(QChar(0x2026)), cut);
        if (!cut)
            QCOMPARE(doctor->shownText(), name);

        const QStringList lines = when->shownLines();
        QVERIFY(lines.size() <= 2);
        QCOMPARE(lines.last().endsWith(QChar(0x2026)), cut);
        // Never clipped: the label is as tall as the lines it draws.
        QVERIFY(when->height() >= int(lines.size()) * when->fontMetrics().lineSpacing());
        QVERIFY(when->shownText().startsWith(QStringLiteral("01/12/2026 ")));
    }

    // The first tab of N64 has its own icon, not the person-with-a-location
    // mark of the other "Με αφορούν" tabs.
    void n64TabIcon()
    {
        const auto tabs = n64Screen().shownTabs();
        QCOMPARE(QString::fromUtf8(tabs[0].label), QStringLiteral("Με αφορούν"));
        QCOMPARE(QString::fromLatin1(tabs[0].icon), QStringLiteral("location_history"));
        QVERIFY(qstrcmp(tabs[0].icon, n63Screen().shownTabs()[0].icon) != 0);
    }
};

QTEST_MAIN(TestDatasetLooks)
#include "tst_dataset_looks.moc"
