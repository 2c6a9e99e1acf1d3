/*
 * Puts the three parts of a list screen, the paging footer, the filter strip and the records grid,
 * over a fake view model and checks both what they show and what they ask of it. Each test builds
 * its own FakeListViewModel and gives it to one widget: state set with loaded(),
 * setListRecordsState() or setRefDataState() goes out to the widget, and clicks come back as
 * entries in refreshedPages, applied or refreshCount. A slot ending in _data fills the rows that
 * the slot of the same name reads with QFETCH, so column names and types must agree in both. Tests
 * that send mouse events first show the widget and wait until it is exposed, since they need real
 * geometry.
 */
#include "fake_list_view_model.h"
#include "support/test_support.h"

#include "ui/core/ui/ov_progress.h"
#include "ui/core/ui/windows/list/ov_list_screen_filters.h"
#include "ui/core/ui/windows/list/ov_list_screen_footer.h"
#include "ui/core/ui/windows/list/ov_records_grid.h"
#include "ui/core/widgets/ov_dropdown.h"
#include "ui/core/widgets/ov_error.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

namespace {

// The order is part of the contract: tests address these filters by position, 0 Patient, 1
// NameLike, 2 DOBFrom, 3 GenderId, 4 IncludeDeleted. New objects are made on each call, so a value
// left in a filter by one test cannot reach the next.
FilterList stripFilters()
{
    return FilterList{
        std::make_shared<TextFilter>("Patient", "Patient"),
        std::make_shared<TextFilter>("NameLike", "Ονοματεπώνυμο ασθενή (ξεκινά με)"),
        std::make_shared<DateFilter>("DOBFrom", "Ημ.γέννησης Από"),
        std::make_shared<SelectFilter>("GenderId", "Φύλο", "Gender"),
        std::make_shared<SelectFilter>("IncludeDeleted", "Deleted", "IncludeDeleted"),
    };
}

// Row i carries the text 1000 + i as Patient, the number i as HospCount and a null in Notes, so a
// row can be found from its value: "1100" is row 100. The mix of text, number and null feeds the
// cell checks, and the long name gives the column something to cut.
QList<Json> sampleRows(int n)
{
    QList<Json> rows;
    for (int i = 0; i < n; ++i)
        rows << Json{{"Patient", std::to_string(1000 + i)},
                     {"PatientName", "Παπαδοπούλου Αικατερίνη-Μαρία του Κωνσταντίνου " + std::to_string(i)},
                     {"HospCount", i},
                     {"Notes", nullptr}};
    return rows;
}

// Each entry is a header title followed by the JSON field it reads. Column positions 0 to 3 are
// used directly by the grid tests, so a new column belongs at the end, and the column count
// checked in gridStates() and the loop in gridServerSort() go up with it.
QList<ListField> sampleColumns()
{
    return {ListField("Patient", "Patient"), ListField("Ονοματεπώνυμο ασθενή", "PatientName"),
            ListField("Νοσηλείες", "HospCount"), ListField("Παρατηρήσεις", "Notes")};
}

} // namespace

// Qt Test runs each private slot as a test of its own and calls the matching _data slot first to
// get its rows. The class has no fields, so tests share nothing and can run alone or in any order.
class TestListFrame : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void footerLayoutFollowsWidth_data();
    void footerLayoutFollowsWidth();
    void footerWithoutRecords();
    void footerPagesAndWraps();
    void footerPageSizeChoice();

    void stripShowsTheFilterMap_data();
    void stripShowsTheFilterMap();
    void stripEditsSetValuesAndClearingSetsNothing();
    void stripApplyPassesTheRows();
    void stripResetEmptiesRestoresAndReloadsOnce();
    void stripResetWithoutARow();
    void stripStates_data();
    void stripStates();

    void gridStates_data();
    void gridStates();
    void gridCellsAndTooltips();
    void gridOpens_data();
    void gridOpens();
    void gridSelectsARowAndScrollsToIt();
    void gridServerSort_data();
    void gridServerSort();
    void gridWithoutServerSortIgnoresHeaderClicks();
};

// ---- footer ------------------------------------------------------------------------

void TestListFrame::footerLayoutFollowsWidth_data()
{
    QTest::addColumn<int>("width");
    // The layout travels as int, so the table needs no metatype for the enum; the test casts the
    // footer's answer to int before comparing.
    QTest::addColumn<int>("layout");
    // The widths sit on both sides of each threshold: 639 is still Narrow and 640 already Medium,
    // 1079 is still Medium and 1080 already Wide. Moving a threshold means moving its pair of
    // rows.
    QTest::newRow("639") << 639 << int(OVListScreenFooter::Layout::Narrow);
    QTest::newRow("640") << 640 << int(OVListScreenFooter::Layout::Medium);
    QTest::newRow("1079") << 1079 << int(OVListScreenFooter::Layout::Medium);
    QTest::newRow("1080") << 1080 << int(OVListScreenFooter::Layout::Wide);
}

void TestListFrame::footerLayoutFollowsWidth()
{
    QFETCH(int, width);
    QFETCH(int, layout);
    FakeListViewModel vm;
    // Page 2 of 5 with 230 records, an ordinary middle page, so that only the width decides what
    // the footer looks like.
    vm.loaded(2, 5, 230);
    OVListScreenFooter footer(&vm);
    footer.resize(width, 120);
    footer.show();
    // Child geometry is settled only once the window is shown and laid out; the position checks
    // further down would otherwise compare default rectangles.
    QVERIFY(QTest::qWaitForWindowExposed(&footer));
    QCOMPARE(int(footer.currentLayout()), layout);

    const bool wide = layout == int(OVListScreenFooter::Layout::Wide);
    QCOMPARE(footer.navigation()->isCompact(), !wide);
    // The texts follow the order of buttons(): first, previous, next, last. footerPagesAndWraps()
    // clicks by the same positions.
    const QStringList texts{"Πρώτη Σελίδα", "Προηγούμενη Σελίδα", "Επόμενη Σελίδα", "Τελευταία Σελίδα"};
    const auto buttons = footer.navigation()->buttons();
    QCOMPARE(buttons.size(), 4);
    for (int i = 0; i < 4; ++i) {
        if (wide) {
            QCOMPARE(buttons[i]->text(), texts[i]);
        } else {
            // Icon buttons: the text is only a tooltip.
            QVERIFY(qobject_cast<QToolButton *>(buttons[i]));
            QCOMPARE(buttons[i]->toolTip(), texts[i]);
            // A compact button may keep its text for the style to hide, but if it has one it must
            // be the full text and not a shortened form. The width limit below is what proves that
            // the text is not drawn.
            QVERIFY(buttons[i]->text().isEmpty() || buttons[i]->text() == texts[i]);
            QVERIFY(buttons[i]->width() <= 48);
        }
    }
    // The label is absent, not merely hidden, outside the wide layout, so label() has to be
    // checked for null before use.
    QCOMPARE(footer.recordsSelector()->label() != nullptr, wide);
    if (wide)
        QCOMPARE(footer.recordsSelector()->label()->text(), QString("Αριθμός εγγραφών\n(ανά σελίδα)"));
    // Only the parts of the current arrangement exist.
    QCOMPARE(footer.findChildren<OVPageNavigation *>().size(), 1);

    // geometry() is relative to the parent widget, so these comparisons mean something only while
    // the statistics, the paging and the page size selector have the same parent.
    const QRect stats = footer.stats()->geometry();
    const QRect nav = footer.navigation()->geometry();
    if (layout == int(OVListScreenFooter::Layout::Narrow)) {
        // Statistics and page size share the first row, paging is under them.
        QVERIFY(nav.top() >= stats.bottom());
        QVERIFY(footer.recordsSelector()->geometry().center().y() < nav.top());
    } else {
        // All three parts are in one row here: the paging starts above the bottom of the
        // statistics, with the statistics to the left of its centre and the page size to the right
        // of it.
        QVERIFY(nav.top() < stats.bottom());
        QVERIFY(stats.right() < nav.center().x());
        QVERIFY(footer.recordsSelector()->geometry().left() > nav.center().x());
    }
}

void TestListFrame::footerWithoutRecords()
{
    // No loaded() call comes before the footer is built, so the fake is still in its starting
    // state with no page figures.
    FakeListViewModel vm;
    OVListScreenFooter footer(&vm);
    footer.resize(1200, 80);
    // Never "Σελίδα: " with nothing after it: a list without records is on its one page.
    QCOMPARE(footer.stats()->pageLine()->text(), QString("Σελίδα: 1 / 1"));
    QCOMPARE(footer.stats()->totalLine()->text(), QString("Σύνολο εγγραφών: 0"));
    for (auto *b : footer.navigation()->buttons())
        QVERIFY(!b->isEnabled());
    QVERIFY(!footer.recordsSelector()->comboBox()->isEnabled());

    // The arguments are current page, page count and total records. The footer is never shown in
    // this test, so its texts and buttons must follow the model without waiting for a paint or a
    // resize.
    vm.loaded(3, 7, 321);
    QCOMPARE(footer.stats()->pageLine()->text(), QString("Σελίδα: 3 / 7"));
    QCOMPARE(footer.stats()->totalLine()->text(), QString("Σύνολο εγγραφών: 321"));
    for (auto *b : footer.navigation()->buttons())
        QVERIFY(b->isEnabled());
    QVERIFY(footer.recordsSelector()->comboBox()->isEnabled());

    // A load that fails, and its retry while it runs: the old totals are not shown.
    vm.setListRecordsState(ListRecordsState::loading);
    vm.setListRecordsState(ListRecordsState::error);
    QCOMPARE(footer.stats()->pageLine()->text(), QString("Σελίδα: –"));
    QCOMPARE(footer.stats()->totalLine()->text(), QString("Σύνολο εγγραφών: –"));
    // Leaving the error for a new load must not bring 321 back. The dashes have to stay until new
    // figures have come in, which the loaded() and idle calls below provide.
    vm.setListRecordsState(ListRecordsState::loading);
    QCOMPARE(footer.stats()->totalLine()->text(), QString("Σύνολο εγγραφών: –"));
    // A successful load of zero records is a real answer and reads 1 / 1 and 0, unlike the dashes
    // of a load that failed.
    vm.loaded(1, 1, 0);
    vm.setListRecordsState(ListRecordsState::idle);
    QCOMPARE(footer.stats()->pageLine()->text(), QString("Σελίδα: 1 / 1"));
    QCOMPARE(footer.stats()->totalLine()->text(), QString("Σύνολο εγγραφών: 0"));
}

void TestListFrame::footerPagesAndWraps()
{
    FakeListViewModel vm;
    // Starting on the last page, 4 of 4, makes the very first click on next a wrap.
    vm.loaded(4, 4, 190);
    OVListScreenFooter footer(&vm);
    footer.resize(1200, 80);
    footer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&footer));
    // These pointers belong to the wide arrangement. A change of layout replaces the navigation,
    // so they must not be used after the resize below.
    const auto buttons = footer.navigation()->buttons();
    // Next on page 4 of 4 goes round to page 1. The click on previous that follows goes from page
    // 1 back round to page 4.
    QTest::mouseClick(buttons[2], Qt::LeftButton);
    QCOMPARE(vm.pageStats().currentPage, 1);
    QCOMPARE(footer.stats()->pageLine()->text(), QString("Σελίδα: 1 / 4"));
    QTest::mouseClick(buttons[1], Qt::LeftButton);
    QCOMPARE(vm.pageStats().currentPage, 4);
    QTest::mouseClick(buttons[0], Qt::LeftButton);
    QCOMPARE(vm.pageStats().currentPage, 1);
    QTest::mouseClick(buttons[3], Qt::LeftButton);
    // Each click asks for exactly one load: next 1, previous 4, first 1, last 4. The extra
    // parentheses keep the commas of the braced list from splitting the macro's arguments.
    QCOMPARE(vm.refreshedPages, (QList<qint64>{1, 4, 1, 4}));

    // The same through the compact buttons after a resize.
    footer.resize(700, 80);
    // 700 lies between the 640 and 1080 thresholds, so the footer changes from Wide to Medium here
    // and gets new buttons.
    QCOMPARE(footer.currentLayout(), OVListScreenFooter::Layout::Medium);
    // The buttons are fetched again after the layout change. The last click above left the model
    // on page 4, so next wraps to 1 once more.
    QTest::mouseClick(footer.navigation()->buttons()[2], Qt::LeftButton);
    QCOMPARE(vm.pageStats().currentPage, 1);
}

void TestListFrame::footerPageSizeChoice()
{
    FakeListViewModel vm;
    // The fourth argument is the page size: 230 records at 50 a page give the 5 pages passed here,
    // with page 3 current.
    vm.loaded(3, 5, 230, 50);
    OVListScreenFooter footer(&vm);
    footer.resize(1200, 80);
    QComboBox *combo = footer.recordsSelector()->comboBox();
    QCOMPARE(combo->currentText(), QString("50"));
    QStringList offered;
    for (int i = 0; i < combo->count(); ++i)
        offered << combo->itemText(i);
    QCOMPARE(offered, (QStringList{"10", "25", "50", "100", "200", "400"}));
    QCOMPARE(combo->toolTip(), QString("Αριθμός εγγραφών ανά σελίδα"));

    const int index = combo->findText("200");
    combo->setCurrentIndex(index);
    // QComboBox emits activated() only for a choice made by the user, not for setCurrentIndex(),
    // so the signal is sent by hand to stand for the user's pick.
    Q_EMIT combo->activated(index);
    QCOMPARE(vm.pageStats().recordsPerPage, 200);
    // 230 records make two pages of 200: page 3 no longer exists.
    QCOMPARE(vm.pageStats().currentPage, 2);
    // One load, and already for the corrected page. A load of page 3 followed by one of page 2
    // would show up here as two entries.
    QCOMPARE(vm.refreshedPages, QList<qint64>{2});
    QCOMPARE(footer.stats()->pageLine()->text(), QString("Σελίδα: 2 / 2"));
    QCOMPARE(combo->currentText(), QString("200"));
}

// ---- filter strip --------------------------------------------------------------------

void TestListFrame::stripShowsTheFilterMap_data()
{
    // The column is a position in stripFilters(). The table keeps apart what the cell shows and
    // what the filter object holds, because the two differ for dates with a time and for choices.
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("stored"); // JSON of the stored value, "" for absent
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("value"); // "<none>" for nothing

    QTest::newRow("absent") << 0 << QString("") << QString("") << QString("<none>");
    QTest::newRow("null") << 0 << QString("null") << QString("") << QString("<none>");
    QTest::newRow("empty text") << 0 << QString("\"\"") << QString("") << QString("<none>");
    QTest::newRow("text") << 0 << QString("\"1200\"") << QString("1200") << QString("1200");
    QTest::newRow("number") << 0 << QString("1200") << QString("1200") << QString("1200");
    // The trailing percent belongs to the stored pattern and not to the user's text, so it is
    // taken off both the cell and the held value.
    QTest::newRow("NameLike without its percent") << 1 << QString("\"Παπα%\"") << QString("Παπα") << QString("Παπα");
    QTest::newRow("sql date") << 2 << QString("\"2019-03-07\"") << QString("07/03/2019") << QString("2019-03-07");
    // Only the display drops the time: the cell reads 07/03/2019 while the filter goes on holding
    // the full stored text.
    QTest::newRow("sql date with a time") << 2 << QString("\"2019-03-07 10:15:00\"") << QString("07/03/2019") << QString("2019-03-07 10:15:00");
    QTest::newRow("date without a dash") << 2 << QString("\"07/03/2019\"") << QString("07/03/2019") << QString("07/03/2019");
    // A select cell shows the description and holds the code: the stored "2" is displayed as Θήλυ.
    QTest::newRow("select by code") << 3 << QString("\"2\"") << QString("Θήλυ") << QString("2");
    // A code with no entry in the list leaves the cell blank, yet the filter keeps "9", so an
    // empty cell does not prove that no filter is set.
    QTest::newRow("select with an unknown code") << 3 << QString("\"9\"") << QString("") << QString("9");
    QTest::newRow("IncludeDeleted") << 4 << QString("\"Y\"") << QString("ΝΑΙ") << QString("Y");
}

void TestListFrame::stripShowsTheFilterMap()
{
    QFETCH(int, column);
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    QFETCH(QString, value);

    FakeListViewModel vm;
    const FilterList filters = stripFilters();
    // The stored column is JSON source, so a quoted 1200 is a string and a bare 1200 a number. An
    // empty column means that the key is left out altogether; it must not reach Json::parse(),
    // which rejects empty input.
    if (!stored.isEmpty())
        (*vm.filter())["Filter"][filters[column]->key.toStdString()] = Json::parse(stored.toStdString());
    // Building the strip is enough to fill both the cells and the shared filter objects, so the
    // checks follow without showing it. The stored filter has to be in the view model before this
    // point.
    OVListScreenFilters strip(&vm, filters);
    QCOMPARE(strip.cellText(column), shown);
    QCOMPARE(filters[column]->value.value_or("<none>"), value);
    // The choices come from the view model each time the row is drawn.
    auto gender = std::static_pointer_cast<SelectFilter>(filters[3]);
    // The leading empty entry is the choice for no filter, which puts Άρρεν at index 1 and Θήλυ at
    // index 2. stripEditsSetValuesAndClearingSetsNothing() clicks by these indexes.
    QCOMPARE(gender->items.value_or(QStringList()), (QStringList{"", "Άρρεν", "Θήλυ"}));
    QCOMPARE(strip.grid()->height(), OVListScreenFilters::kBoxHeight);
}

void TestListFrame::stripEditsSetValuesAndClearingSetsNothing()
{
    FakeListViewModel vm;
    const FilterList filters = stripFilters();
    OVListScreenFilters strip(&vm, filters);
    strip.resize(1400, 160);
    strip.show();
    QVERIFY(QTest::qWaitForWindowExposed(&strip));

    auto *patient = qobject_cast<QLineEdit *>(strip.cellEditor(0));
    QVERIFY(patient);
    typeText(patient, "12");
    // The value follows the keystrokes with no apply in between, and it can be read here because
    // the strip works on the same filter objects that this list points to.
    QCOMPARE(filters[0]->value, std::optional<QString>("12"));
    QTest::keyClick(patient, Qt::Key_Backspace);
    // Two backspaces remove the two characters of "12". An emptied cell must leave no value at
    // all, not an empty string.
    QTest::keyClick(patient, Qt::Key_Backspace);
    QVERIFY(!filters[0]->value.has_value());

    auto *date = qobject_cast<OVFilterDateCell *>(strip.cellEditor(2));
    QVERIFY(date);
    typeText(date->lineEdit(), "01/02/2015");
    // A typed date is held as typed, in day/month/year form, whereas a stored date is held in its
    // stored form.
    QCOMPARE(filters[2]->value, std::optional<QString>("01/02/2015"));

    auto *gender = qobject_cast<OVDropdown *>(strip.cellEditor(3));
    QVERIFY(gender);
    gender->openPopup();
    QListView *list = gender->listView();
    const QModelIndex female = list->model()->index(2, 0);
    // visualRect() is in viewport coordinates, so the click goes to the viewport and not to the
    // list view itself.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(female).center());
    // A choice made by the user puts the description in the filter, while a value that came from
    // the stored filter is held as its code. Code that reads a select filter has to expect both
    // forms.
    QCOMPARE(filters[3]->value, std::optional<QString>("Θήλυ"));
    QCOMPARE(strip.cellText(3), QString("Θήλυ"));
    // The empty description means "no filter".
    gender->openPopup();
    const QModelIndex empty = list->model()->index(0, 0);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(empty).center());
    QVERIFY(!filters[3]->value.has_value());
}

void TestListFrame::stripApplyPassesTheRows()
{
    FakeListViewModel vm;
    const FilterList filters = stripFilters();
    OVListScreenFilters strip(&vm, filters);
    strip.show();
    QVERIFY(QTest::qWaitForWindowExposed(&strip));
    typeText(qobject_cast<QLineEdit *>(strip.cellEditor(1)), "Παπα");
    QTest::mouseClick(strip.applyButton(), Qt::LeftButton);
    QCOMPARE(strip.applyButton()->text(), QString("Εφαρμογή φίλτρων"));
    QCOMPARE(vm.applied.size(), 1);
    // Every filter is passed on, including the four that hold no value here, so positions in the
    // applied list match those in stripFilters().
    QCOMPARE(vm.applied[0].size(), filters.size());
    // The view model gets the very same filter object, not a copy of it, and so sees what was
    // typed into the cell.
    QCOMPARE(vm.applied[0][1].get(), filters[1].get());
    QCOMPARE(vm.applied[0][1]->value, std::optional<QString>("Παπα"));
    // Applying only hands the filters over; the strip does not ask for a reload itself, unlike
    // reset.
    QCOMPARE(vm.refreshCount, 0);
}

void TestListFrame::stripResetEmptiesRestoresAndReloadsOnce()
{
    FakeListViewModel vm;
    vm.loaded(3, 4, 180);
    (*vm.filter())["Filter"]["NameLike"] = "Γεωργ%";
    (*vm.filter())["Filter"]["GenderId"] = "1";
    // Holding the old map keeps it alive through the reset, so a new map cannot be given the same
    // address and the pointer comparison below is reliable.
    const auto before = vm.filter();
    const FilterList filters = stripFilters();
    OVListScreenFilters strip(&vm, filters);
    strip.show();
    QVERIFY(QTest::qWaitForWindowExposed(&strip));
    // The reset is tried on both kinds of content at once: text typed but not applied in cell 0,
    // and stored filters in cells 1 and 3.
    typeText(qobject_cast<QLineEdit *>(strip.cellEditor(0)), "77");
    QCOMPARE(strip.cellText(1), QString("Γεωργ"));
    QCOMPARE(strip.cellText(3), QString("Άρρεν"));

    QTest::mouseClick(strip.resetButton(), Qt::LeftButton);
    QCOMPARE(strip.resetButton()->text(), QString("Διαγραφή φίλτρων"));
    for (int c = 0; c < filters.size(); ++c) {
        QCOMPARE(strip.cellText(c), QString());
        QVERIFY(!filters[c]->value.has_value());
    }
    // The reset puts a new map in place and does not clear the old one, so a holder of the earlier
    // map keeps its contents.
    QVERIFY(vm.filter().get() != before.get());
    QVERIFY((*vm.filter())["Filter"].empty());
    // Only the "Filter" part is emptied. The paging key next to it survives with page 3, the page
    // loaded at the start.
    QCOMPARE((*vm.filter())["PageKey"].get<qint64>(), 3);
    // Five filters are cleared but the list is loaded once; a reload for each cleared cell would
    // be counted here.
    QCOMPARE(vm.refreshCount, 1);
    QVERIFY(vm.applied.isEmpty());
}

void TestListFrame::stripResetWithoutARow()
{
    FakeListViewModel vm;
    vm.setRefDataState(RefDataState::loading);
    const FilterList filters = stripFilters();
    // While the reference data loads there is no row and no editor to type into, so the value is
    // put straight into the filter object.
    filters[0]->value = QString("5");
    OVListScreenFilters strip(&vm, filters);
    QVERIFY(!strip.cellEditor(0));
    // With no cells to clear, reset() still has to empty the filter objects and the stored filter
    // and ask for one reload.
    strip.reset();
    QVERIFY(!filters[0]->value.has_value());
    QCOMPARE(vm.refreshCount, 1);
    QVERIFY((*vm.filter())["Filter"].empty());
}

void TestListFrame::stripStates_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("status"); // 0: no status
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("upgrade");
    QTest::newRow("loading") << int(RefDataState::loading) << 0 << QString("") << false;
    QTest::newRow("error") << int(RefDataState::error) << 500 << QString("Patients API response: 500") << false;
    // Both error rows go through the same state; only status 412 brings the upgrade notice, 500
    // gives the plain error.
    QTest::newRow("412") << int(RefDataState::error) << 412 << QString("Patients API response: 412") << true;
}

void TestListFrame::stripStates()
{
    QFETCH(int, state);
    QFETCH(int, status);
    QFETCH(QString, message);
    QFETCH(bool, upgrade);
    FakeListViewModel vm;
    OVListScreenFilters strip(&vm, stripFilters());
    strip.resize(1200, 160);
    QCOMPARE(strip.grid()->rowCount(), 1);
    QVERIFY(!strip.stateOverlay());

    // The error is stored before the state changes, since the change of state is what makes the
    // strip build its error view from it. The loading row has status 0 and skips this.
    if (status)
        vm.setLastError(Error(FailureKind::Status, message, status));
    vm.setRefDataState(RefDataState(state));
    // The filter row is taken out, not covered, so its editors are gone and cellEditor() gives
    // null until the state is idle again.
    QCOMPARE(strip.grid()->rowCount(), 0);
    QVERIFY(!strip.cellEditor(0));
    QVERIFY(strip.stateOverlay());
    if (state == int(RefDataState::loading)) {
        QVERIFY(qobject_cast<OVLoadingIndicator *>(strip.stateOverlay()));
    } else {
        auto *err = qobject_cast<OVError *>(strip.stateOverlay());
        QVERIFY(err);
        QCOMPARE(err->showsUpgradeNotice(), upgrade);
        QCOMPARE(err->errorText(), message);
        err->retryButton()->click();
        QCOMPARE(vm.refreshCount, 1);
    }
    vm.setRefDataState(RefDataState::idle);
    QCOMPARE(strip.grid()->rowCount(), 1);
    // The row has been built again, so an editor pointer from before the load would be stale; it
    // must be asked for anew.
    QVERIFY(strip.cellEditor(0));
}

// ---- records grid ------------------------------------------------------------------

void TestListFrame::gridStates_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("expect"); // "spinner", "error", "upgrade", "none", "rows"
    // The loading and error rows still supply 5 records, so a model row count of 0 in the test
    // shows that the grid hid them and not that there were none.
    QTest::newRow("loading") << int(ListRecordsState::loading) << 5 << 0 << QString("spinner");
    QTest::newRow("error") << int(ListRecordsState::error) << 5 << 500 << QString("error");
    QTest::newRow("412") << int(ListRecordsState::error) << 5 << 412 << QString("upgrade");
    QTest::newRow("no rows") << int(ListRecordsState::idle) << 0 << 0 << QString("none");
    QTest::newRow("rows") << int(ListRecordsState::idle) << 5 << 0 << QString("rows");
}

void TestListFrame::gridStates()
{
    QFETCH(int, state);
    QFETCH(int, rows);
    QFETCH(int, status);
    QFETCH(QString, expect);

    FakeListViewModel vm;
    // Starting from loading makes the later move to idle a real change of state, as at the end of
    // a load.
    vm.setListRecordsState(ListRecordsState::loading);
    const QList<Json> data = sampleRows(rows);
    // The grid pulls its rows through this callback whenever it needs them. The lambda refers to
    // the local list, so the list is declared before the grid and outlives it.
    OVRecordsGrid grid(&vm, sampleColumns(), [&data] { return data; });
    grid.resize(800, 400);
    // The spy is attached after construction, so it counts only the signals that the change of
    // state below causes.
    QSignalSpy loaded(&grid, &OVRecordsGrid::loaded);

    if (status)
        vm.setLastError(Error(FailureKind::Status, QStringLiteral("Patients API response: %1").arg(status), status));
    vm.setListRecordsState(ListRecordsState(state));
    // The columns stay whatever is shown.
    QCOMPARE(grid.model()->columnCount(), 4);
    QCOMPARE(grid.model()->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QString("Ονοματεπώνυμο ασθενή"));

    if (expect == u"spinner") {
        QCOMPARE(grid.model()->rowCount(), 0);
        QVERIFY(qobject_cast<OVLoadingIndicator *>(grid.stateOverlay()));
    } else if (expect == u"error" || expect == u"upgrade") {
        QCOMPARE(grid.model()->rowCount(), 0);
        auto *err = qobject_cast<OVError *>(grid.stateOverlay());
        QVERIFY(err);
        QCOMPARE(err->showsUpgradeNotice(), expect == u"upgrade");
        err->retryButton()->click();
        QCOMPARE(vm.refreshCount, 1);
    } else if (expect == u"none") {
        auto *label = qobject_cast<QLabel *>(grid.stateOverlay());
        QVERIFY(label);
        QCOMPARE(label->text(), QString("Δεν υπάρχουν αποτελέσματα"));
        // An empty result is still a finished load: loaded() is emitted once, just as it is with
        // rows.
        QCOMPARE(loaded.count(), 1);
    } else {
        QCOMPARE(grid.model()->rowCount(), rows);
        // With rows to show there must be no overlay left over from the loading state.
        QVERIFY(!grid.stateOverlay());
        QCOMPARE(loaded.count(), 1);
    }
    // Editing is never offered.
    QCOMPARE(grid.view()->editTriggers(), QAbstractItemView::NoEditTriggers);
}

void TestListFrame::gridCellsAndTooltips()
{
    FakeListViewModel vm;
    const QList<Json> data = sampleRows(3);
    OVRecordsGrid grid(&vm, sampleColumns(), [&data] { return data; });
    // Row 1, column 1 is PatientName of the second sample row, whose text therefore ends in 1.
    const QModelIndex name = grid.model()->index(1, 1);
    const QString full = QString("Παπαδοπούλου Αικατερίνη-Μαρία του Κωνσταντίνου 1");
    QCOMPARE(name.data(Qt::DisplayRole).toString(), full);
    QCOMPARE(name.data(Qt::ToolTipRole).toString(), full);
    // Numbers as written, null as an empty cell.
    QCOMPARE(grid.model()->index(2, 2).data().toString(), QString("2"));
    QCOMPARE(grid.model()->index(2, 3).data().toString(), QString());
    // The column is as wide as its title needs, so the long name is cut.
    grid.resize(900, 300);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    const int width = grid.view()->columnWidth(1);
    // This proves the cut: the column is narrower than the full name drawn in the view's own font.
    // The tooltip checked above is then the place to read the whole name.
    QVERIFY(width < grid.view()->fontMetrics().horizontalAdvance(full));
    QVERIFY(!grid.view()->wordWrap());

    grid.setTooltips(false);
    // With tooltips off the role yields an invalid variant, which Qt takes as no tooltip, and not
    // an empty string.
    QVERIFY(!name.data(Qt::ToolTipRole).isValid());
}

void TestListFrame::gridOpens_data()
{
    QTest::addColumn<bool>("single");
    QTest::newRow("double click") << false;
    QTest::newRow("single click") << true;
}

void TestListFrame::gridOpens()
{
    QFETCH(bool, single);
    FakeListViewModel vm;
    const QList<Json> data = sampleRows(10);
    OVRecordsGrid grid(&vm, sampleColumns(), [&data] { return data; });
    grid.setOpenOn(single ? OVRecordsGrid::OpenOn::SingleClick : OVRecordsGrid::OpenOn::DoubleClick);
    grid.resize(900, 400);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    QSignalSpy opened(&grid, &OVRecordsGrid::openRequested);
    // The point is the centre of row 3, column 1 in viewport coordinates, which is why both kinds
    // of click below go to the viewport.
    const QPoint at = grid.view()->visualRect(grid.model()->index(3, 1)).center();
    QTest::mouseClick(grid.view()->viewport(), Qt::LeftButton, {}, at);
    // A click selects the row.
    QCOMPARE(grid.view()->currentIndex().row(), 3);
    // In double click mode the single click must select without opening; in single click mode it
    // does both.
    QCOMPARE(opened.count(), single ? 1 : 0);
    if (!single) {
        QTest::mouseDClick(grid.view()->viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(opened.count(), 1);
    }
    // The signal's first argument is the row number, not the record or its key.
    QCOMPARE(opened.first().first().toInt(), 3);
}

void TestListFrame::gridSelectsARowAndScrollsToIt()
{
    FakeListViewModel vm;
    // With 120 rows in a grid 300 pixels high, row 100 starts far below the visible part.
    const QList<Json> data = sampleRows(120);
    OVRecordsGrid grid(&vm, sampleColumns(), [&data] { return data; });
    grid.resize(900, 300);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    // The row is found by the value of a field: "1100" is 1000 + 100, hence row 100.
    QVERIFY(grid.selectRow("Patient", "1100"));
    QCOMPARE(grid.view()->currentIndex().row(), 100);
    QCOMPARE(grid.view()->currentIndex().column(), 0);
    // A row that is scrolled out has a rectangle outside the viewport, so the overlap shows that
    // the view really moved and did not just select.
    QVERIFY(grid.view()->viewport()->rect().intersects(grid.view()->visualRect(grid.view()->currentIndex())));
    // A value that no row has is reported as false, which lets a caller tell a missing record from
    // a selected one.
    QVERIFY(!grid.selectRow("Patient", "99999"));
}

// The server's order as a module keeps it: a field and a direction, marked
// only once the user has sorted.
struct GridSortOrder {
    bool active = false;
    QString orderBy;
    QString orderDir;
    // Answers one yes or no question: is this field sorted in this direction. Asking about None
    // always gives false, so an unsorted column is one for which both directions are refused.
    bool isSortedBy(const QString &field, OVRecordsGrid::SortMark mark) const
    {
        if (!active || orderBy != field || mark == OVRecordsGrid::SortMark::None)
            return false;
        // The direction is compared without regard to case, so "asc" matches Ascending: it becomes
        // "ASC" first. A direction that is neither word matches no mark.
        return orderDir.toUpper() == (mark == OVRecordsGrid::SortMark::Ascending ? u"ASC" : u"DESC");
    }
};

void TestListFrame::gridServerSort_data()
{
    using M = OVRecordsGrid::SortMark;
    QTest::addColumn<bool>("active");
    QTest::addColumn<QString>("orderBy");
    QTest::addColumn<QString>("orderDir");
    // The rows walk through the whole cycle of clicks on one header, none to ascending to
    // descending to none, and then a click on a different header.
    QTest::addColumn<int>("markedColumn"); // the header showing a mark before the click, or -1
    QTest::addColumn<int>("clicked");
    QTest::addColumn<QString>("reportedField");
    QTest::addColumn<int>("reportedMark");
    // Default order, not sorted by the user: no mark, a click asks for ascending.
    QTest::newRow("none to ascending") << false << "Patient" << "DESC" << -1 << 1 << "PatientSort" << int(M::Ascending);
    QTest::newRow("ascending to descending") << true << "PatientSort" << "asc" << 1 << 1 << "PatientSort" << int(M::Descending);
    // The third click gives the order up: it reports None together with the field, and the module
    // goes back to its default order.
    QTest::newRow("descending to none") << true << "PatientSort" << "DESC" << 1 << 1 << "PatientSort" << int(M::None);
    // Another column's click starts at ascending whatever the sorted one shows.
    QTest::newRow("other column") << true << "PatientSort" << "DESC" << 1 << 2 << "HospCount" << int(M::Ascending);
}

void TestListFrame::gridServerSort()
{
    QFETCH(bool, active);
    QFETCH(QString, orderBy);
    QFETCH(QString, orderDir);
    QFETCH(int, markedColumn);
    QFETCH(int, clicked);
    QFETCH(QString, reportedField);
    QFETCH(int, reportedMark);

    FakeListViewModel vm;
    const QList<Json> data = sampleRows(3);
    QList<ListField> columns = sampleColumns();
    // The third argument is the field the server sorts by. A click on this column must report
    // PatientSort, while HospCount, which has no such argument, reports its own data field.
    columns[1] = ListField("Ονοματεπώνυμο ασθενή", "PatientName", "PatientSort");
    OVRecordsGrid grid(&vm, columns, [&data] { return data; });
    GridSortOrder order{active, orderBy, orderDir};
    // The callback refers to the local order, so the changes made to it further down are seen the
    // next time the grid asks for its marks.
    grid.setServerSort([&order](const QString &field, OVRecordsGrid::SortMark mark) { return order.isSortedBy(field, mark); });
    grid.resize(900, 300);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));

    QHeaderView *header = grid.view()->horizontalHeader();
    QVERIFY(header->sectionsClickable());
    QCOMPARE(header->sortIndicatorSection(), markedColumn);
    // Both ways of reading the mark must agree: the header's indicator and sortMark(), which may
    // be set for the marked column only.
    for (int c = 0; c < 4; ++c)
        QCOMPARE(grid.sortMark(c) != OVRecordsGrid::SortMark::None, c == markedColumn);

    QSignalSpy asked(&grid, &OVRecordsGrid::sortRequested);
    // The click lands in the middle of the section, because a press near a section's edge would
    // start a column resize and not a sort.
    const QPoint at(header->sectionViewportPosition(clicked) + header->sectionSize(clicked) / 2, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked[0][0].toString(), reportedField);
    QCOMPARE(int(asked[0][1].value<OVRecordsGrid::SortMark>()), reportedMark);
    // Nothing is reordered here, and the header keeps the module's mark until it answers.
    QCOMPARE(grid.model()->cellText(0, "Patient"), QString("1000"));
    QCOMPARE(grid.model()->cellText(2, "Patient"), QString("1002"));
    QCOMPARE(header->sortIndicatorSection(), markedColumn);

    // The module answers with the new order and reloads: the marks follow it.
    const auto mark = OVRecordsGrid::SortMark(reportedMark);
    // Plays the module's part. For a reported None the order becomes inactive with Patient and
    // DESC, so no header may be marked afterwards; otherwise the reported field and direction are
    // taken over.
    order.active = mark != OVRecordsGrid::SortMark::None;
    order.orderBy = order.active ? reportedField : QString("Patient");
    order.orderDir = mark == OVRecordsGrid::SortMark::Ascending ? QString("ASC") : QString("DESC");
    // The marks are refreshed along with a reload, so changing the order alone is not enough;
    // loading followed by idle imitates the module's answer.
    vm.setListRecordsState(ListRecordsState::loading);
    vm.setListRecordsState(ListRecordsState::idle);
    // -1 is the header's value for no marked section. The direction is compared below only when
    // there is a mark, as it has no meaning without one.
    QCOMPARE(header->sortIndicatorSection(), order.active ? clicked : -1);
    QCOMPARE(grid.sortMark(clicked), mark);
    if (order.active)
        QCOMPARE(header->sortIndicatorOrder(), mark == OVRecordsGrid::SortMark::Ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    // The callback still returns the same list, so an unchanged first row shows that the grid
    // itself never sorts, whatever the marks say.
    QCOMPARE(grid.model()->cellText(0, "Patient"), QString("1000"));
}

void TestListFrame::gridWithoutServerSortIgnoresHeaderClicks()
{
    FakeListViewModel vm;
    const QList<Json> data = sampleRows(3);
    // setServerSort() is not called here; that call is what makes the headers respond.
    OVRecordsGrid grid(&vm, sampleColumns(), [&data] { return data; });
    grid.resize(900, 300);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    QSignalSpy asked(&grid, &OVRecordsGrid::sortRequested);
    QHeaderView *header = grid.view()->horizontalHeader();
    // Section 0 starts at the left edge of the unscrolled header, so half its width is its middle.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(header->sectionSize(0) / 2, header->height() / 2));
    QCOMPARE(asked.size(), 0);
    QVERIFY(!header->isSortIndicatorShown());
    QCOMPARE(grid.sortMark(0), OVRecordsGrid::SortMark::None);
}

// The Q_OBJECT class is declared in a .cpp, so the code moc generates for it is included below,
// after the class; without that include the program does not link.
QTEST_MAIN(TestListFrame)
#include "tst_ov_list_frame.moc"
