/*
 * Opens the pricing list page in a real window over a view model fed by the loopback backend, and
 * tests the page's column filter panel. Each test loads the view model first, builds a PanelPage
 * over it and clicks the toggle card, then waits by polling until the list reports the panel open.
 * From there a test reads the panel's cells, the parts of the list that are hidden meanwhile, or
 * the next list request the backend records. The stored filter has to be in the view model before
 * the page is made, which the PanelPage constructor sees to.
 */
#include "w11_fixture.h"

#include "ui/core/themes/ov_theme.h"
#include "ui/core/ui/windows/list/ov_filter_panel_frame.h"
#include "ui/core/ui/windows/list/ov_records_grid.h"
#include "ui/core/widgets/ov_dropdown.h"
#include "ui/core/ui/windows/list/ov_column_filter_panel.h"
#include "ui/w11_pricing/widgets/w11_pricing_list.h"

#include "../core/kit_test_util.h"

#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

// The register's page over a loaded view model whose stored filter holds
// filter, in a window.
struct PanelPage {
    // Owns the window for the length of a test. The page is pushed on its nav and kept here as a
    // plain pointer that PanelPage never deletes.
    TestWindow win{QSize(1400, 900)};
    W11PricingList *page;

    PanelPage(const std::shared_ptr<W11PricingViewModel> &vm, const Json &filter)
    {
        // Works on a copy of the stored map and replaces "Filter" alone, so its other keys stay as
        // they were. The page is built only after setFilter, so it starts from the filter under
        // test.
        auto map = std::make_shared<Json>(*vm->filter());
        (*map)["Filter"] = filter;
        vm->setFilter(map);
        page = new W11PricingList(vm);
        win.nav->push(page);
        win.window->show();
    }
    // The cast gives null when the list's filter panel is of another type.
    OVColumnFilterPanel *panel() const { return qobject_cast<OVColumnFilterPanel *>(page->list()->filterPanel()); }
    // The same card opens a closed panel and closes an open one, so calling this twice returns to
    // the list.
    void toggle() const { QTest::mouseClick(panel()->frame()->toggleCard(), Qt::LeftButton); }
};

} // namespace

class TestW11PricingPanel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { OVTheme::apply(*qApp); }
    void storedFilterIsShown_data();
    void storedFilterIsShown();
    void openingTheFiltersHidesTheList();
    void applyingSendsTheRowsAndClosesThePanel();
};

// Each row puts one value under one filter key. Either cellText or selection is filled, never
// both: a value shows as text in its cell or as a choice in its dropdown.
void TestW11PricingPanel::storedFilterIsShown_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("cellText");
    QTest::addColumn<QString>("selection"); // "" for none

    QTest::newRow("LIKE pattern without its %") << "PatientName" << "%Παπα%" << "Παπα" << "";
    QTest::newRow("LIKE select: its name chosen") << "HospInsuranceName" << "%Allianz%" << "" << "Allianz";
    // Year-first dates turn into day/month/year and a time part is dropped: 2026-12-09T00:00:00
    // shows as 09/12/2026. The Pricing row below holds the same kind of text and stays as it is,
    // so the key decides on the conversion, not the look of the value.
    QTest::newRow("stored date from converted") << "PricingDateFrom" << "2026-12-01" << "01/12/2026" << "";
    QTest::newRow("stored date to converted") << "PricingDateTo" << "2026-12-09T00:00:00" << "09/12/2026" << "";
    QTest::newRow("shown date form unchanged") << "PricingDateTo" << "09/12/2026" << "09/12/2026" << "";
    QTest::newRow("other key not converted") << "Pricing" << "2026-12-01" << "2026-12-01" << "";
    QTest::newRow("code shows its description") << "PricingStatus" << "PAID" << "" << "Εξοφλήθηκε";
    QTest::newRow("clinic pk shows its name") << "PricingClinic" << "5" << "" << "Ορβάντα";
    // A code without an entry in the reference list has no description to select, so it appears as
    // typed text and the user still sees that a filter is set.
    QTest::newRow("unknown code in the text cell") << "PricingStatus" << "LOST" << "LOST" << "";
}

void TestW11PricingPanel::storedFilterIsShown()
{
    QFETCH(QString, key);
    QFETCH(QString, stored);
    QFETCH(QString, cellText);
    QFETCH(QString, selection);
    W11Backend b;
    auto vm = b.listViewModel();
    QVERIFY(w11Load(*vm).isOk());
    Json filter = Json::object();
    filter[key.toStdString()] = stored.toStdString();
    PanelPage p(vm, filter);
    p.toggle();
    QTRY_VERIFY(p.page->list()->filtersOpen());
    OVColumnFilterPanel *panel = p.panel();
    QVERIFY(panel && panel->isExpanded());
    // A key has either a date cell or a text cell; dateCell gives null for keys that are not
    // dates.
    const QString shown = panel->dateCell(key) ? panel->dateCell(key)->text() : panel->textCell(key)->text();
    QCOMPARE(shown, cellText);
    // No selection is folded into the empty string, which is how the data rows write "none".
    QCOMPARE(panel->dropdownSelection(key).value_or(QString()), selection);
    QVERIFY(panel->isVisible());
    // The register names the panel's elements.
    QCOMPARE(panel->frame()->openCard()->objectName(), QStringLiteral("w11_filters_open"));
    QVERIFY(panel->findChild<QWidget *>(QStringLiteral("w11_filter_text_") + key));
    if (QTest::currentDataTag() == QByteArray("code shows its description")) {
        QTRY_VERIFY(!panel->frame()->openCard()->graphicsEffect()); // the cross-fade has ended
        saveForGallery(p.win.window.get(), QStringLiteral("w11_panel_open"));
    }
}

// The list gives null for its grid, footer and metrics strip while the filters are open, and
// offers a grid again once they close. The three rows expected at the end are the fixture's
// default page.
void TestW11PricingPanel::openingTheFiltersHidesTheList()
{
    W11Backend b;
    auto vm = b.listViewModel();
    QVERIFY(w11Load(*vm).isOk());
    PanelPage p(vm, (*vm->filter())["Filter"]);
    QVERIFY(p.page->list()->grid());
    p.toggle();
    QTRY_VERIFY(p.page->list()->filtersOpen());
    QVERIFY(!p.page->list()->grid());
    QVERIFY(!p.page->list()->footer());
    QVERIFY(!p.page->list()->metricsStrip());
    p.toggle();
    QTRY_VERIFY(!p.page->list()->filtersOpen());
    QVERIFY(p.page->list()->grid());
    QVERIFY(p.page->list()->grid()->isVisible());
    QTRY_COMPARE(p.page->list()->grid()->model()->rowCount(), 3);
}

void TestW11PricingPanel::applyingSendsTheRowsAndClosesThePanel()
{
    W11Backend b;
    auto vm = b.listViewModel();
    QVERIFY(w11Load(*vm).isOk());
    PanelPage p(vm, (*vm->filter())["Filter"]);
    p.toggle();
    QTRY_VERIFY(p.page->list()->filtersOpen());
    OVColumnFilterPanel *panel = p.panel();
    QLineEdit *patient = panel->textCell("PatientName");
    // Letters are sent as key events that carry their text, because QTest's own key clicks go
    // through a Latin-1 character, which cannot hold Greek letters.
    patient->setFocus();
    for (const QChar c : QStringLiteral("Παπα"))
        QTest::sendKeyEvent(QTest::Click, patient, Qt::Key_unknown, QString(c), Qt::NoModifier);
    OVDropdown *status = panel->dropdown("PricingStatus");
    QVERIFY(status);
    // Counted just before the click, so that requests already sent by the load do not pass for the
    // one that applying causes.
    const size_t before = b.requestsTo("/pricing/list").size();
    QPushButton *apply = panel->frame()->applyButton();
    QTRY_VERIFY(apply->isVisible());
    apply->click();
    // The new request is awaited before the idle check. Checked straight after the click, a
    // command that had not started yet would also count as idle.
    QTRY_COMPARE_WITH_TIMEOUT(b.requestsTo("/pricing/list").size(), before + 1, 10000);
    QVERIFY(w11WaitIdle(vm->loadList));
    // The typed Παπα goes out wrapped in %, the clinic from the initial filter goes out as its pk,
    // and the row left blank goes out as null.
    const auto body = bodyJson(b.requestsTo("/pricing/list").back());
    QCOMPARE(body["Filter"]["PatientName"], Json("%Παπα%"));
    QCOMPARE(body["Filter"]["PricingClinic"], Json("5"));
    QVERIFY(body["Filter"]["BillingName"].is_null());
    QCOMPARE(body["Page"], Json("1"));
    QTRY_VERIFY(!p.page->list()->filtersOpen());
    QVERIFY(p.page->list()->grid());
}

QTEST_MAIN(TestW11PricingPanel)
#include "tst_w11_pricing_panel.moc"
