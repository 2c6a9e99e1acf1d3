#include "fake_list_view_model.h"

#include <QSignalSpy>
#include <QTest>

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
    QTest::newRow("previous beyond the count") << QString("previous") << qint64(5) << qint64(2) << qint64(2);
}

void TestListViewModel::paging()
{
    QFETCH(QString, op);
    QFETCH(qint64, page);
    QFETCH(qint64, pages);
    QFETCH(qint64, expected);

    FakeListViewModel vm;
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

void TestListViewModel::recordsPerPageKeepsThePage_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<qint64>("expectedSize");
    QTest::newRow("400 on page 3 of 3") << qint64(400) << qint64(400);
    QTest::newRow("10") << qint64(10) << qint64(10);
    QTest::newRow("0 keeps the size") << qint64(0) << qint64(25);
    QTest::newRow("negative keeps the size") << qint64(-5) << qint64(25);
}

void TestListViewModel::recordsPerPageKeepsThePage()
{
    QFETCH(qint64, size);
    QFETCH(qint64, expectedSize);
    FakeListViewModel vm;
    vm.loaded(3, 3, 70, 25);
    vm.setRecordsPerPage(size);
    QCOMPARE(vm.pageStats().recordsPerPage, expectedSize);
    QCOMPARE(vm.pageStats().currentPage, 3);
    QCOMPARE(vm.refreshCount, 1);
}

void TestListViewModel::filterIsTheDefaultMapUntilReplaced()
{
    FakeListViewModel vm;
    vm.loaded(4, 9, 400);
    const auto f = vm.filter();
    QCOMPARE(f.get(), vm.defaultFilter().get());
    QCOMPARE((*f)["PageKey"].get<qint64>(), 4);
    (*f)["Filter"]["AMKA"] = "123";
    QCOMPARE((*vm.defaultFilter())["Filter"]["AMKA"].get<std::string>(), std::string("123"));

    vm.resetFilter();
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
    QSignalSpy changed(&vm, &ListViewModel::changed);
    QSignalSpy filterChanged(&vm, &ListViewModel::filterChanged);
    vm.resetFilter();
    QCOMPARE(vm.refreshCount, 0);
    QCOMPARE(changed.count(), 0);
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
