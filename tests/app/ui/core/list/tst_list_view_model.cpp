/*
 * Checks the rules by which a ListViewModel moves between pages, changes its page size, hands out
 * its filter and signals changes. The model under test is a fake whose refreshList loads nothing
 * and just records the current page, so a test can tell how often a reload was asked for and for
 * which page. A test sets the stats of a pretend load, attaches signal spies, calls an operation
 * and compares stats, recorded pages and signal counts. The two larger rule sets run from data
 * tables.
 */
#include "fake_list_view_model.h"

#include <QSignalSpy>
#include <QTest>

Q_DECLARE_METATYPE(PageStats)

class TestListViewModel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void startsOnPageOneOfOne();
    void paging_data();
    void paging();
    void recordsPerPageKeepsThePage_data();
    void recordsPerPageKeepsThePage();
    void filterIsTheDefaultMapUntilReplaced();
    void resetFilterNeitherReloadsNorNotifies();
    void pageStatsAlwaysNotifiesStatesOnlyOnChange();
};

void TestListViewModel::startsOnPageOneOfOne()
{
    FakeListViewModel vm;
    QCOMPARE(vm.pageStats().currentPage, 1);
    QCOMPARE(vm.pageStats().totalPages, 1);
    QCOMPARE(vm.pageStats().totalRecords, 0);
    QCOMPARE(vm.pageStats().recordsPerPage, 50);
    QCOMPARE(vm.listRecordsState(), ListRecordsState::idle);
    QCOMPARE(vm.refDataState(), RefDataState::idle);
    QVERIFY(!vm.lastError());
}

// The page and page count are those before the step, expected is the page after it. Next at 3 of 3
// gives 1, previous at 1 of 3 gives 3.
void TestListViewModel::paging_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<qint64>("page");
    QTest::addColumn<qint64>("pages");
    QTest::addColumn<qint64>("expected");

    QTest::newRow("next from the last wraps to 1") << QString("next") << qint64(3) << qint64(3) << qint64(1);
    QTest::newRow("next in the middle") << QString("next") << qint64(2) << qint64(3) << qint64(3);
    QTest::newRow("previous from 1 wraps to the last") << QString("previous") << qint64(1) << qint64(3) << qint64(3);
    QTest::newRow("previous in the middle") << QString("previous") << qint64(2) << qint64(3) << qint64(1);
    QTest::newRow("next on a single page") << QString("next") << qint64(1) << qint64(1) << qint64(1);
    QTest::newRow("previous on a single page") << QString("previous") << qint64(1) << qint64(1) << qint64(1);
    QTest::newRow("last uses the page count") << QString("last") << qint64(2) << qint64(7) << qint64(7);
    QTest::newRow("first") << QString("first") << qint64(5) << qint64(7) << qint64(1);
    // A reply without page count leaves 0 pages: never ask for page 0.
    QTest::newRow("last with no pages") << QString("last") << qint64(1) << qint64(0) << qint64(1);
    QTest::newRow("previous with no pages") << QString("previous") << qint64(1) << qint64(0) << qint64(1);
    QTest::newRow("next with no pages") << QString("next") << qint64(1) << qint64(0) << qint64(1);
    // After a larger page size the page may lie beyond the count.
    QTest::newRow("next beyond the count") << QString("next") << qint64(5) << qint64(2) << qint64(1);
    // Going back from page 5 of 2 lands on 2, the real last page, and not on 4, which the count no
    // longer covers.
    QTest::newRow("previous beyond the count") << QString("previous") << qint64(5) << qint64(2) << qint64(2);
}

void TestListViewModel::paging()
{
    QFETCH(QString, op);
    QFETCH(qint64, page);
    QFETCH(qint64, pages);
    QFETCH(qint64, expected);

    FakeListViewModel vm;
    // The 120 records are a marker that paging has to leave alone. loaded emits pageStatsChanged
    // itself, so the spy is created after it.
    vm.loaded(page, pages, 120);
    QSignalSpy stats(&vm, &ListViewModel::pageStatsChanged);
    if (op == u"next")
        vm.nextPage();
    else if (op == u"previous")
        vm.previousPage();
    else if (op == u"last")
        vm.lastPage();
    else
        vm.firstPage();

    QCOMPARE(vm.pageStats().currentPage, expected);
    // One reload, which already sees the new page.
    QCOMPARE(vm.refreshedPages, QList<qint64>{expected});
    QCOMPARE(stats.count(), 1);
    QCOMPARE(vm.pageStats().totalRecords, 120);
    QCOMPARE(vm.pageStats().totalPages, pages);
}

// The expected page count is records divided by size, rounded up and at least 1; the expected page
// is the old one, lowered to that count if it lies beyond. 70 records at 10 give 7 pages, so page
// 3 stays; 328 at 100 give 4, so page 7 becomes 4.
void TestListViewModel::recordsPerPageKeepsThePage_data()
{
    QTest::addColumn<PageStats>("before");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<qint64>("page");
    QTest::addColumn<qint64>("pages");
    QTest::addColumn<qint64>("expectedSize");

    // PageStats{page, pages, records, per page} as the last load left them.
    QTest::newRow("smaller size keeps the page") << PageStats{3, 3, 70, 25} << qint64(10) << qint64(3) << qint64(7)
                                                 << qint64(10);
    QTest::newRow("larger size, the page still exists") << PageStats{2, 3, 70, 25} << qint64(50) << qint64(2)
                                                        << qint64(2) << qint64(50);
    QTest::newRow("last page of the new size exactly") << PageStats{4, 7, 328, 50} << qint64(100) << qint64(4)
                                                       << qint64(4) << qint64(100);
    QTest::newRow("page 7 of 7 to 400 goes to the one page") << PageStats{7, 7, 328, 50} << qint64(400) << qint64(1)
                                                             << qint64(1) << qint64(400);
    QTest::newRow("page 7 of 7 to 100 goes to the new last") << PageStats{7, 7, 328, 50} << qint64(100) << qint64(4)
                                                             << qint64(4) << qint64(100);
    // 200 records at 100 fill 2 pages exactly; rounding up must not add an empty third.
    QTest::newRow("records filling the new pages exactly") << PageStats{5, 5, 200, 50} << qint64(100) << qint64(2)
                                                           << qint64(2) << qint64(100);
    QTest::newRow("no records") << PageStats{1, 0, 0, 50} << qint64(10) << qint64(1) << qint64(1) << qint64(10);
    // The reported 5 pages are not carried over: with 0 records the new count is 1, so page 3
    // falls back to 1.
    QTest::newRow("pages reported without a record count") << PageStats{3, 5, 0, 50} << qint64(100) << qint64(1)
                                                            << qint64(1) << qint64(100);
    // A size below 1 is ignored, yet one reload of the unchanged page is still expected.
    QTest::newRow("0 keeps the size") << PageStats{3, 3, 70, 25} << qint64(0) << qint64(3) << qint64(3) << qint64(25);
    QTest::newRow("negative keeps the size") << PageStats{3, 3, 70, 25} << qint64(-5) << qint64(3) << qint64(3)
                                             << qint64(25);
}

void TestListViewModel::recordsPerPageKeepsThePage()
{
    QFETCH(PageStats, before);
    QFETCH(qint64, size);
    QFETCH(qint64, page);
    QFETCH(qint64, pages);
    QFETCH(qint64, expectedSize);
    FakeListViewModel vm;
    vm.setPageStats(before);
    vm.setRecordsPerPage(size);
    QCOMPARE(vm.pageStats().recordsPerPage, expectedSize);
    QCOMPARE(vm.pageStats().currentPage, page);
    QCOMPARE(vm.pageStats().totalPages, pages);
    QCOMPARE(vm.pageStats().totalRecords, before.totalRecords);
    // One reload, of a page that exists at the new size.
    QCOMPARE(vm.refreshedPages, QList<qint64>{page});

    // Paging before the reply wraps at the new page count.
    vm.nextPage();
    // From 3 of 7 this gives 4, from 4 of 4 it gives 1. Stepping back from the first page must
    // then reach the new last page, so the new count is in use before a load confirms it.
    QCOMPARE(vm.pageStats().currentPage, page == pages ? 1 : page + 1);
    vm.firstPage();
    vm.previousPage();
    QCOMPARE(vm.pageStats().currentPage, pages);
}

void TestListViewModel::filterIsTheDefaultMapUntilReplaced()
{
    FakeListViewModel vm;
    vm.loaded(4, 9, 400);
    // Holding f keeps the first map alive, so its address cannot be reused and the pointer
    // comparisons below mean something.
    const auto f = vm.filter();
    QCOMPARE(f.get(), vm.defaultFilter().get());
    QCOMPARE((*f)["PageKey"].get<qint64>(), 4);
    (*f)["Filter"]["AMKA"] = "123";
    QCOMPARE((*vm.defaultFilter())["Filter"]["AMKA"].get<std::string>(), std::string("123"));

    vm.resetFilter();
    // Reset swaps in a new map with an empty Filter instead of emptying the shared one;
    // defaultFilter() goes on returning the first, including its AMKA.
    QVERIFY(vm.filter().get() != f.get());
    QVERIFY((*vm.filter())["Filter"].empty());
    // The first default stays what it was.
    QCOMPARE(vm.defaultFilter().get(), f.get());
}

void TestListViewModel::resetFilterNeitherReloadsNorNotifies()
{
    FakeListViewModel vm;
    vm.loaded(2, 5, 220);
    (void)vm.filter();
    // The default for page 2 has already been built, so the spies see just what resetFilter emits.
    QSignalSpy changed(&vm, &ListViewModel::changed);
    QSignalSpy filterChanged(&vm, &ListViewModel::filterChanged);
    vm.resetFilter();
    QCOMPARE(vm.refreshCount, 0);
    QCOMPARE(changed.count(), 0);
    // The general changed signal stays silent while filterChanged fires once, so a listener to the
    // latter does learn of the reset.
    QCOMPARE(filterChanged.count(), 1);
    QCOMPARE(vm.pageStats().currentPage, 2);
    QCOMPARE(vm.pageStats().totalRecords, 220);
    // The fresh default carries the page shown at that moment.
    QCOMPARE((*vm.filter())["PageKey"].get<qint64>(), 2);
}

void TestListViewModel::pageStatsAlwaysNotifiesStatesOnlyOnChange()
{
    FakeListViewModel vm;
    QSignalSpy stats(&vm, &ListViewModel::pageStatsChanged);
    QSignalSpy rows(&vm, &ListViewModel::listRecordsStateChanged);
    // Handing back equal stats still signals, once per call, whereas the state setter compares
    // first: idle over idle is silent, and loading set twice signals once.
    vm.setPageStats(vm.pageStats());
    vm.setPageStats(vm.pageStats());
    QCOMPARE(stats.count(), 2);
    vm.setListRecordsState(ListRecordsState::idle);
    QCOMPARE(rows.count(), 0);
    vm.setListRecordsState(ListRecordsState::loading);
    vm.setListRecordsState(ListRecordsState::loading);
    QCOMPARE(rows.count(), 1);
}

QTEST_MAIN(TestListViewModel)
#include "tst_list_view_model.moc"
