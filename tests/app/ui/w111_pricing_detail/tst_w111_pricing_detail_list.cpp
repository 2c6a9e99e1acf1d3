/*
 * Checks the list view model in both directions: the JSON body it posts to /pricingDetail/list,
 * and the rows, totals, sort flags and error state it makes of the reply. Each test builds its own
 * backend, so canned replies and recorded requests do not carry over from one data row to the
 * next. Replies are set before the load that should meet them, and a load is waited for before the
 * last body is read, since that body belongs to whichever request came last. The filter text tests
 * need no load and ask the view model directly.
 */
#include "w111_fixture.h"

#include "ui/w111_pricing_detail/view_model/w111_pricing_detail_list_view_model.h"

#include <QTest>

namespace {

using Mark = OVRecordsGrid::SortMark;

// Comes back once the first load has ended, well or badly: failures() uses it with a 500 reply and
// then looks at the error state, so nothing is asserted here. Callers declare the backend first,
// which makes it outlive the view model.
std::shared_ptr<W111PricingDetailListViewModel> w111LoadedList(W111Backend &b)
{
    auto vm = std::make_shared<W111PricingDetailListViewModel>(b.repository);
    await(vm->loadList->execute());
    return vm;
}

// Turns the event loop until the load is over, which lets the reply arrive. It passes at once when
// no load is running, so it belongs right after the call that starts one. On a timeout the macro
// by default returns from this helper, not from the test that called it.
void w111WaitList(W111PricingDetailListViewModel &vm) { QTRY_VERIFY_WITH_TIMEOUT(!vm.loadList->running(), 10000); }

QString w111Text(const nlohmann::ordered_json &v) { return QString::fromStdString(v.get<std::string>()); }

} // namespace

class TestW111PricingDetailList : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void firstRequestHoldsTheSixKeys()
    {
        W111Backend b;
        auto vm = w111LoadedList(b);
        const auto body = b.lastBodyTo("/pricingDetail/list");
        QCOMPARE(W111Backend::keysOf(body), QStringList({"pricingDetailDateFrom", "pricingDetailDateTo", "orderBy",
                                                         "orderDir", "page", "pageSize"}));
        // The window is seven days with both ends counted, hence 6 and not 7: a fixed now on 10/03
        // gives 04/03 to 10/03. The fixed clock keeps the result the same on whatever day the test
        // runs.
        const QDateTime now = W111Backend::fixedNow();
        QCOMPARE(w111Text(body["pricingDetailDateFrom"]), now.addDays(-6).toString("dd/MM/yyyy"));
        QCOMPARE(w111Text(body["pricingDetailDateTo"]), now.toString("dd/MM/yyyy"));
        QCOMPARE(body["orderBy"], nlohmann::ordered_json("pricingDetailDate"));
        QCOMPARE(body["orderDir"], nlohmann::ordered_json("DESC"));
        // The expected values are JSON numbers, so a page sent as the text "1" would not match.
        QCOMPARE(body["page"], nlohmann::ordered_json(1));
        QCOMPARE(body["pageSize"], nlohmann::ordered_json(50));
        QCOMPARE(vm->listRecordsState(), ListRecordsState::idle);
        QCOMPARE(vm->rows().size(), 1);
    }

    // An entry is left out when it is null or has nothing but blanks. Zero is a real value and is
    // sent.
    void filterEntriesSent_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<bool>("sent");
        QTest::newRow("empty text") << QByteArray(R"("")") << false;
        QTest::newRow("blanks") << QByteArray(R"("   ")") << false;
        QTest::newRow("null") << QByteArray("null") << false;
        QTest::newRow("zero") << QByteArray("0") << true;
        QTest::newRow("text") << QByteArray(R"("Ν64-2231")") << true;
        QTest::newRow("padded text") << QByteArray(R"(" 12 ")") << true;
    }

    void filterEntriesSent()
    {
        QFETCH(QByteArray, value);
        QFETCH(bool, sent);
        W111Backend b;
        auto vm = w111LoadedList(b);
        Json values = Json::object();
        values["hospNpsCode"] = Json::parse(value.toStdString());
        vm->applyFilterValues(values);
        w111WaitList(*vm);
        const auto body = b.lastBodyTo("/pricingDetail/list");
        QCOMPARE(body.contains("hospNpsCode"), sent);
        // What is sent is the value as given: 0 stays a number and " 12 " keeps its blanks.
        if (sent)
            QCOMPARE(body["hospNpsCode"], values["hospNpsCode"]);
        // The panel's map replaces the default window.
        QVERIFY(!body.contains("pricingDetailDateFrom"));
    }

    // The page count is the total divided by the size, rounded up, with 1 as the least. The
    // metrics come as text, and one that is missing or unreadable gets its own default: page 1,
    // total 0, size 50.
    void pageStatistics_data()
    {
        QTest::addColumn<QByteArray>("metrics");
        QTest::addColumn<qint64>("page");
        QTest::addColumn<qint64>("pages");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<qint64>("size");
        QTest::newRow("no records") << QByteArray(R"({"rowsTotal": "0", "page": "1", "pageSize": "50"})") << qint64(1)
                                    << qint64(1) << qint64(0) << qint64(50);
        // 101 / 50 is 2.02, so the last record needs a third page.
        QTest::newRow("101 at 50") << QByteArray(R"({"rowsTotal": "101", "page": "2", "pageSize": "50"})") << qint64(2)
                                   << qint64(3) << qint64(101) << qint64(50);
        // A size of 0 or less is replaced by 50 before the division: 101 gives 3 pages here, and
        // 30 gives 1 in the next row.
        QTest::newRow("size 0") << QByteArray(R"({"rowsTotal": "101", "page": "1", "pageSize": "0"})") << qint64(1)
                                << qint64(3) << qint64(101) << qint64(50);
        QTest::newRow("negative size") << QByteArray(R"({"rowsTotal": "30", "pageSize": "-5"})") << qint64(1) << qint64(1)
                                       << qint64(30) << qint64(50);
        QTest::newRow("no metrics") << QByteArray("{}") << qint64(1) << qint64(1) << qint64(0) << qint64(50);
        // One bad metric does not spoil the others: the size of 20 is kept while page and total
        // fall back.
        QTest::newRow("not numbers") << QByteArray(R"({"rowsTotal": "πολλά", "page": "x", "pageSize": "20"})")
                                     << qint64(1) << qint64(1) << qint64(0) << qint64(20);
        // 100 / 25 leaves no rest, so no empty fifth page is counted.
        QTest::newRow("exact pages") << QByteArray(R"({"rowsTotal": "100", "page": "2", "pageSize": "25"})") << qint64(2)
                                     << qint64(4) << qint64(100) << qint64(25);
    }

    void pageStatistics()
    {
        QFETCH(QByteArray, metrics);
        QFETCH(qint64, page);
        QFETCH(qint64, pages);
        QFETCH(qint64, total);
        QFETCH(qint64, size);
        W111Backend b;
        b.setPage(Json::array(), metrics.constData());
        auto vm = w111LoadedList(b);
        QCOMPARE(vm->listRecordsState(), ListRecordsState::idle);
        QCOMPARE(vm->pageStats().currentPage, page);
        QCOMPARE(vm->pageStats().totalPages, pages);
        QCOMPARE(vm->pageStats().totalRecords, total);
        QCOMPARE(vm->pageStats().recordsPerPage, size);
    }

    // Text that starts as year-month-day is turned into day/month/year, with the time kept when
    // there is one. Other text and numbers are shown as they are, and null as nothing.
    void rowDateRule_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("shown");
        QTest::newRow("date") << QByteArray(R"("2024-03-05")") << "05/03/2024";
        QTest::newRow("date and T time") << QByteArray(R"("2024-03-05T14:30:00")") << "05/03/2024 14:30:00";
        QTest::newRow("date and blank") << QByteArray(R"("2024-03-05 ")") << "05/03/2024";
        QTest::newRow("date and blank time") << QByteArray(R"("2024-03-05 08:15:00")") << "05/03/2024 08:15:00";
        // Month 13 of 2024 is January 2025, and its day 45 is 14 days past the 31st, so 14
        // February.
        QTest::newRow("month and day roll over") << QByteArray(R"("2024-13-45")") << "14/02/2025";
        QTest::newRow("other text") << QByteArray(R"("Ν64-2231")") << "Ν64-2231";
        QTest::newRow("day first") << QByteArray(R"("05/03/2024")") << "05/03/2024";
        QTest::newRow("null") << QByteArray("null") << "";
        QTest::newRow("number") << QByteArray("12.5") << "12.5";
        QTest::newRow("integer") << QByteArray("70001") << "70001";
    }

    void rowDateRule()
    {
        QFETCH(QByteArray, value);
        QFETCH(QString, shown);
        W111Backend b;
        Json row = W111Backend::line("70001");
        row["pricingDetailDate"] = Json::parse(value.toStdString());
        b.setPage(Json::array({row}), R"({"rowsTotal": "1"})");
        auto vm = w111LoadedList(b);
        QCOMPARE(vm->rows().size(), 1);
        QCOMPARE(json::textFormOf(vm->rows().first(), "pricingDetailDate"), shown);
    }

    void sortCycle()
    {
        W111Backend b;
        // 300 records at 50 make 6 pages, which lets lastPage() move away from page 1; the return
        // to page 1 on the first sort would not show otherwise.
        b.setPage(Json::array(), R"({"rowsTotal": "300", "pageSize": "50"})");
        auto vm = w111LoadedList(b);
        vm->lastPage();
        w111WaitList(*vm);
        QCOMPARE(b.lastBodyTo("/pricingDetail/list")["page"], nlohmann::ordered_json(6));

        vm->applySorting("pricingDetailDate", Mark::Ascending);
        w111WaitList(*vm);
        auto body = b.lastBodyTo("/pricingDetail/list");
        QCOMPARE(body["orderBy"], nlohmann::ordered_json("pricingDetailDate"));
        QCOMPARE(body["orderDir"], nlohmann::ordered_json("ASC"));
        QCOMPARE(body["page"], nlohmann::ordered_json(1));
        QVERIFY(vm->isSortedBy("pricingDetailDate", Mark::Ascending));
        QVERIFY(!vm->isSortedBy("pricingDetailDate", Mark::Descending));
        QVERIFY(vm->userSortActive());

        vm->applySorting("pricingDetailDate", Mark::Descending);
        w111WaitList(*vm);
        QCOMPARE(b.lastBodyTo("/pricingDetail/list")["orderDir"], nlohmann::ordered_json("DESC"));
        QVERIFY(vm->isSortedBy("pricingDetailDate", Mark::Descending));

        // Back to none: the default order, and no column shows a mark.
        vm->applySorting("pricingDetailDate", Mark::None);
        w111WaitList(*vm);
        body = b.lastBodyTo("/pricingDetail/list");
        QCOMPARE(body["orderBy"], nlohmann::ordered_json("pricingDetailDate"));
        QCOMPARE(body["orderDir"], nlohmann::ordered_json("DESC"));
        // The order keys are the same as after the explicit Descending above, so only the flag and
        // the marks tell the default order from the user's own choice.
        QVERIFY(!vm->userSortActive());
        for (const Mark mark : {Mark::Ascending, Mark::Descending})
            QVERIFY(!vm->isSortedBy("pricingDetailDate", mark));
    }

    void newFilterKeepsTheSort()
    {
        W111Backend b;
        auto vm = w111LoadedList(b);
        vm->applySorting("hospPatientName", Mark::Descending);
        w111WaitList(*vm);
        // The new map has no date keys and holds a null entry. Neither the window nor "deleted"
        // may reach the body, while the order set before must.
        vm->applyFilterValues(Json{{"hospPatientName", "%Παπ%"}, {"deleted", nullptr}});
        w111WaitList(*vm);
        const auto body = b.lastBodyTo("/pricingDetail/list");
        QCOMPARE(W111Backend::keysOf(body), QStringList({"hospPatientName", "orderBy", "orderDir", "page", "pageSize"}));
        QCOMPARE(body["orderBy"], nlohmann::ordered_json("hospPatientName"));
        QCOMPARE(body["orderDir"], nlohmann::ordered_json("DESC"));
        QVERIFY(vm->isSortedBy("hospPatientName", Mark::Descending));
        // Resetting brings the default window back and keeps the user's order flag.
        vm->resetFilter();
        vm->refreshList();
        w111WaitList(*vm);
        QCOMPARE(b.lastBodyTo("/pricingDetail/list")["orderBy"], nlohmann::ordered_json("pricingDetailDate"));
        QVERIFY(b.lastBodyTo("/pricingDetail/list").contains("pricingDetailDateFrom"));
        QVERIFY(vm->userSortActive());
    }

    void referenceLists_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QStringList>("items");
        QTest::newRow("fixed Deleted") << "Deleted" << QStringList{"ΝΑΙ"};
        QTest::newRow("staff") << "Staff" << QStringList{"Γεώργιος Παπαδόπουλος", "Μαρία Νικολάου"};
        // Α is U+0391 and Β is U+0392, so plain code-unit comparison puts them in this order.
        // Κατηγορία Α is offered once here, and referenceCodes shows that it stands for A2.
        QTest::newRow("code-unit order") << "PriceCategory" << QStringList{"Κατηγορία Α", "Κατηγορία Β"};
        // A list that the reply lacks and a name that is not known both give an empty list, not an
        // error.
        QTest::newRow("missing enumeration") << "MedicalAction" << QStringList{};
        QTest::newRow("unknown list") << "Nothing" << QStringList{};
    }

    void referenceLists()
    {
        QFETCH(QString, list);
        QFETCH(QStringList, items);
        W111Backend b;
        auto vm = w111LoadedList(b);
        QCOMPARE(vm->getRefDataItems(list), items);
    }

    void referenceCodes_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("code");
        QTest::newRow("staff pk") << "Staff" << "Μαρία Νικολάου" << "102";
        QTest::newRow("later duplicate wins") << "PriceCategory" << "Κατηγορία Α" << "A2";
        QTest::newRow("deleted") << "Deleted" << "ΝΑΙ" << "ΝΑΙ";
    }

    void referenceCodes()
    {
        QFETCH(QString, list);
        QFETCH(QString, description);
        QFETCH(QString, code);
        W111Backend b;
        auto vm = w111LoadedList(b);
        QCOMPARE(vm->valueByDescription(list, description), std::optional<QString>(code));
        QCOMPARE(vm->getRefDataDescription(list, code), description);
        // An unknown or empty code gives empty text. QString() equals any empty string, so null
        // and "" both pass.
        QCOMPARE(vm->getRefDataDescription(list, "no such code"), QString());
        QCOMPARE(vm->getRefDataDescription(list, ""), QString());
    }

    // Turns a stored filter value back into what the user reads: a date goes to the screen form
    // and the percent signs at the ends go away, but only when the flag says the field is of that
    // kind.
    void displayFilterText_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<bool>("isDate");
        QTest::addColumn<bool>("isLike");
        QTest::addColumn<QString>("shown");
        QTest::newRow("sql date") << QByteArray(R"("2024-03-05")") << true << false << "05/03/2024";
        QTest::newRow("ui date") << QByteArray(R"("05/03/2024")") << true << false << "05/03/2024";
        QTest::newRow("like") << QByteArray(R"("%abc%")") << false << true << "abc";
        QTest::newRow("like prefix") << QByteArray(R"("%abc")") << false << true << "abc";
        QTest::newRow("plain keeps percent") << QByteArray(R"("%abc")") << false << false << "%abc";
        QTest::newRow("number") << QByteArray("12") << false << false << "12";
        QTest::newRow("null") << QByteArray("null") << true << true << "";
    }

    void displayFilterText()
    {
        QFETCH(QByteArray, stored);
        QFETCH(bool, isDate);
        QFETCH(bool, isLike);
        QFETCH(QString, shown);
        W111Backend b;
        auto vm = std::make_shared<W111PricingDetailListViewModel>(b.repository);
        vm->setFilter(std::make_shared<Json>(Json{{"key", Json::parse(stored.toStdString())}}));
        QCOMPARE(vm->displayFilterText("key", isDate, isLike), shown);
    }

    // Text is wrapped in percent signs only when it has none of its own; one at the start or
    // inside, as in a%c, leaves it as typed.
    void likeValue_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("sent");
        QTest::newRow("wrapped") << "abc" << "%abc%";
        QTest::newRow("own percent") << "%abc" << "%abc";
        QTest::newRow("inner percent") << "a%c" << "a%c";
    }

    void likeValue()
    {
        QFETCH(QString, text);
        QFETCH(QString, sent);
        W111Backend b;
        W111PricingDetailListViewModel vm(b.repository);
        QCOMPARE(vm.asLikeValue(text), sent);
    }

    // The status is passed on as it came, and 412 ends in the same error state as 500.
    void failures_data()
    {
        QTest::addColumn<QByteArray>("failingPath");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("listAsked");
        QTest::addColumn<bool>("refFailed");
        // Reference data is asked for first, and its failure stops the load before the list
        // request.
        QTest::newRow("reference data") << QByteArray("/screen/w111/data") << 500 << false << true;
        QTest::newRow("list") << QByteArray("/pricingDetail/list") << 500 << true << false;
        QTest::newRow("upgrade") << QByteArray("/pricingDetail/list") << 412 << true << false;
    }

    void failures()
    {
        QFETCH(QByteArray, failingPath);
        QFETCH(int, status);
        QFETCH(bool, listAsked);
        QFETCH(bool, refFailed);
        W111Backend b;
        b.server.on(failingPath == "/screen/w111/data" ? "GET" : "POST", failingPath,
                    FixtureServer::Reply::withStatus(status));
        auto vm = w111LoadedList(b);
        QCOMPARE(vm->listRecordsState(), ListRecordsState::error);
        QCOMPARE(vm->refDataState() == RefDataState::error, refFailed);
        QVERIFY(vm->lastError().has_value());
        QCOMPARE(vm->lastError()->status(), std::optional<int>(status));
        QCOMPARE(!b.requestsTo("/pricingDetail/list").empty(), listAsked);
        // The next load asks again for what failed.
        b.server.on("GET", "/screen/w111/data", FixtureServer::Reply::json(R"({"responseEntity": {"enums": {}}})"));
        // Both good replies are set whichever one failed, so the same recovery serves every row.
        // An empty enums object is enough for the load to go on to the list.
        b.setPage(Json::array({W111Backend::line("70001")}), R"({"rowsTotal": "1"})");
        vm->refreshList();
        w111WaitList(*vm);
        QCOMPARE(vm->listRecordsState(), ListRecordsState::idle);
        QCOMPARE(vm->rows().size(), 1);
    }
};

QTEST_MAIN(TestW111PricingDetailList)
#include "tst_w111_pricing_detail_list.moc"
