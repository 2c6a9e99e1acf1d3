/*
 * Checks the ICD10 picker against a fixture catalogue: how a search is folded, how the counts
 * follow ticks and filters, when the check button opens, and what confirming returns. Each test
 * sets the catalogue's reply, takes the view model from the registry, starts its load and then
 * builds the dialog on it. The dialog shows loading, error or list through its body's index 0, 1
 * or 2, so the tests wait for the index they need before touching the rows.
 */
#include "n908_fixture.h"

#include "ui/core/widgets/ov_error.h"
#include "ui/n908_discharge/view_model/n908_icd10_dialog_view_model.h"
#include "ui/n908_discharge/widgets/n908_icd10.h"

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>

namespace {

// Four fixed entries plus as many made-up ones, X0 upwards, as asked for: 10996 of them give 11000
// in all. Asthma is written once with its accent and once without, so one query has to find both.
QByteArray n908Catalogue(int generated = 0)
{
    Json list = Json::array({Json{{"Κωδικός", "J45"}, {"Περιγραφή", "Άσθμα"}, {"PrimaryFlag", true}},
                             Json{{"Κωδικός", "J45.9"}, {"Περιγραφή", "ασθμα, μη καθορισμένο"}},
                             Json{{"Κωδικός", "A00"}, {"Περιγραφή", "Χολέρα"}},
                             Json{{"Κωδικός", "R50"}, {"Περιγραφή", "Πυρετός αγνώστου αιτιολογίας"}}});
    for (int i = 0; i < generated; ++i)
        list.push_back(Json{{"Κωδικός", "X" + std::to_string(i)}, {"Περιγραφή", "Καταχώριση " + std::to_string(i)}});
    return QByteArray::fromStdString(list.dump());
}

// Gives the codes of the rows the model has now, in their order. It takes the first word of each
// row's text, so it depends on the code standing first with a space after it.
QStringList n908ShownCodes(const ICD10Dialog &d)
{
    QStringList out;
    auto *m = d.listView()->model();
    for (int r = 0; r < m->rowCount(); ++r)
        out << m->index(r, 0).data().toString().section(' ', 0, 0);
    return out;
}

} // namespace

class TestN908ICD10 : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void folding_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("shown");
        // Query and catalogue are folded alike: an accent on either side,
        // or on both, does not matter.
        QTest::newRow("accented query") << "Άσθμα" << QStringList{"J45", "J45.9"};
        QTest::newRow("plain query") << "ασθμα" << QStringList{"J45", "J45.9"};
        QTest::newRow("accented query, accented text") << "ωτίτιδα" << QStringList{"H66.9"};
        QTest::newRow("plain query, accented text") << "ωτιτιδα" << QStringList{"H66.9"};
        QTest::newRow("first word, accented") << "Μέση" << QStringList{"H66.9"};
        QTest::newRow("capitals, accented") << "ΜΈΣΗ ΩΤΊΤΙΔΑ" << QStringList{"H66.9"};
        QTest::newRow("ώ in the text") << "ΑΓΝΩΣΤΟΥ" << QStringList{"R50"};
        QTest::newRow("final sigma in capitals") << "ΠΥΡΕΤΟΣ" << QStringList{"R50"};
        QTest::newRow("diaeresis left out") << "αυπνια" << QStringList{"G47.0"};
        QTest::newRow("diaeresis with accent typed") << "ΑΫΠΝΊΑ" << QStringList{"G47.0"};
        QTest::newRow("code in lower case") << "j45" << QStringList{"J45", "J45.9"};
        QTest::newRow("part of a word, upper case") << "ΠΥΡΕΤ" << QStringList{"R50"};
        QTest::newRow("nothing matches") << "zzz" << QStringList{};
        QTest::newRow("empty shows all") << "" << QStringList{"J45", "J45.9", "A00", "R50", "H66.9", "G47.0"};
    }
    void folding()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, shown);
        N908Backend b;
        Json catalogue = Json::parse(n908Catalogue().toStdString());
        catalogue.push_back(Json{{"Κωδικός", "H66.9"}, {"Περιγραφή", "Μέση ωτίτιδα"}});
        catalogue.push_back(Json{{"Κωδικός", "G47.0"}, {"Περιγραφή", "Αϋπνία"}});
        b.server.on("GET", "/icd10", FixtureServer::Reply::json(QByteArray::fromStdString(catalogue.dump())));
        auto vm = registry().get<N908ICD10DialogViewModel>();
        vm->loadICD10List->execute();
        ICD10Dialog d({}, vm);
        QTRY_COMPARE(d.body()->currentIndex(), 2);
        d.searchField()->setText(query);
        // The filter follows Enter, not each keystroke.
        if (!query.isEmpty())
            QCOMPARE(n908ShownCodes(d).size(), 6);
        QTest::keyClick(d.searchField(), Qt::Key_Return);
        QCOMPARE(n908ShownCodes(d), shown);
        // Tests the folding by itself: capitals and accents both go, so the two halves of the
        // input come out the same.
        QCOMPARE(n908::foldQuery("ΆΈΌΊΉΎ άέόίήύ"), QStringLiteral("αεοιηυ αεοιηυ"));
    }

    void headerCounts()
    {
        N908Backend b;
        // 4 fixed and 10996 generated entries make the 11000 that each count below is measured
        // against.
        b.server.on("GET", "/icd10", FixtureServer::Reply::json(n908Catalogue(10996)));
        auto vm = registry().get<N908ICD10DialogViewModel>();
        vm->loadICD10List->execute();
        ICD10Dialog d({"J45", "A00", "X17"}, vm);
        QTRY_COMPARE(d.body()->currentIndex(), 2);
        QCOMPARE(d.selectedLine()->text(), QStringLiteral("Επιλεγμένα: 3 / 11000"));
        QVERIFY(d.shownLine()->isHidden());
        d.searchField()->setText("j45");
        QTest::keyClick(d.searchField(), Qt::Key_Return);
        QCOMPARE(d.shownLine()->text(), QStringLiteral("Εμφάνιση: 2 / 11000"));
        // A tick counts at once.
        auto *model = d.listView()->model();
        // Row 1 of the filtered list is J45.9, which is not ticked yet, so the count goes from 3
        // to 4. Row 0 is J45, already among the selected, and would change nothing.
        model->setData(model->index(1, 0), Qt::Checked, Qt::CheckStateRole);
        QCOMPARE(d.selectedLine()->text(), QStringLiteral("Επιλεγμένα: 4 / 11000"));
        d.clearSearchButton()->click();
        QVERIFY(d.shownLine()->isHidden());
        // The ticks made by hand and the codes passed in at the start all go: 4 becomes 0.
        d.cleanUpButton()->click();
        QCOMPARE(d.selectedLine()->text(), QStringLiteral("Επιλεγμένα: 0 / 11000"));
    }

    void checkWaitsForThisOpeningsCatalogue()
    {
        N908Backend b;
        auto slow = FixtureServer::Reply::json(n908Catalogue());
        // The delay keeps the retry loading long enough for the loading state to be seen right
        // after the click.
        slow.delayMs = 200;
        b.server.on("GET", "/icd10", FixtureServer::Reply::withStatus(503));
        auto vm = registry().get<N908ICD10DialogViewModel>();
        vm->loadICD10List->execute();
        ICD10Dialog d({"J45"}, vm);
        // J45 is already selected, yet the button stays off: it waits for the catalogue, not for a
        // selection.
        QVERIFY(!d.checkButton()->isEnabled());
        QTRY_COMPARE(d.body()->currentIndex(), 1);
        QVERIFY(!d.checkButton()->isEnabled());
        QVERIFY(d.errorView()->errorText().contains("503"));
        b.server.on("GET", "/icd10", slow);
        d.errorView()->retryButton()->click();
        // Checked without waiting: the retry has to take the error view away at once, with the
        // button still off.
        QCOMPARE(d.body()->currentIndex(), 0);
        QVERIFY(!d.checkButton()->isEnabled());
        QTRY_COMPARE(d.body()->currentIndex(), 2);
        QVERIFY(d.checkButton()->isEnabled());
    }

    void confirmReturnsCatalogueEntries()
    {
        N908Backend b;
        b.server.on("GET", "/icd10", FixtureServer::Reply::json(n908Catalogue()));
        auto vm = registry().get<N908ICD10DialogViewModel>();
        vm->loadICD10List->execute();
        // Z99 is not in the catalogue. It still counts among the selected, 3 / 4, but has no entry
        // to return, so confirming gives two.
        ICD10Dialog d({"R50", "Z99", "J45"}, vm);
        QTRY_VERIFY(d.checkButton()->isEnabled());
        QCOMPARE(d.selectedLine()->text(), QStringLiteral("Επιλεγμένα: 3 / 4"));
        QSignalSpy confirmed(&d, &ICD10Dialog::confirmed);
        d.checkButton()->click();
        QCOMPARE(confirmed.size(), 1);
        const auto entries = confirmed.first().first().value<QList<MDiagnosis>>();
        QCOMPARE(entries.size(), 2);
        // J45 comes first although R50 was passed in first: the entries follow the catalogue's
        // order, not that of the selection.
        QCOMPARE(entries.at(0).pk, QStringLiteral("J45"));
        QCOMPARE(entries.at(0).primaryFlag, std::optional<bool>(true));
        QCOMPARE(entries.at(1).pk, QStringLiteral("R50"));
    }

    void scrollPositionIsKept()
    {
        N908Backend b;
        b.server.on("GET", "/icd10", FixtureServer::Reply::json(n908Catalogue(500)));
        b.window.window->show();
        auto vm = registry().get<N908ICD10DialogViewModel>();
        vm->loadICD10List->execute();
        auto *d = new ICD10Dialog({}, vm);
        b.window.nav->push(d);
        QTRY_COMPARE(d->body()->currentIndex(), 2);
        // Lets the shown list lay itself out. Before that the scroll bar has no range, and setting
        // 200 would be cut down to its maximum.
        QCoreApplication::processEvents();
        d->listView()->verticalScrollBar()->setValue(200);
        auto *model = d->listView()->model();
        // A tick must change its own row and leave the rest alone. A model reset would send the
        // list back to the top, and the value would no longer be 200.
        model->setData(model->index(210, 0), Qt::Checked, Qt::CheckStateRole);
        QCOMPARE(d->listView()->verticalScrollBar()->value(), 200);
        saveForGallery(b.window.window.get(), "n908_icd10_picker");
    }
};

QTEST_MAIN(TestN908ICD10)
#include "tst_n908_icd10.moc"
