/*
 * Runs the mailer log's view model against a loopback backend and checks the request it sends as
 * well as the state it ends in. Every test builds its own backend, loads once through loadedList,
 * and most then change a filter, the sorting or the page and load again. Loads are asynchronous,
 * so waitList has to stand between such an action and the checks on the last posted body. Replies
 * meant for the first load must be registered before loadedList is called.
 */
#include "w57_fixture.h"

#include "ui/w57_mailer_log/view_model/w57_mailer_log_view_model.h"
#include "utils/utils.h"

#include <QDateTime>
#include <QTest>

namespace {

using Mark = OVRecordsGrid::SortMark;

// Runs the load command to its end, so the view model comes back settled, in the idle or in the
// error state. Success is not checked here, because some tests want this first load to fail.
std::shared_ptr<W57MailerLogViewModel> loadedList(W57Backend &b)
{
    auto vm = std::make_shared<W57MailerLogViewModel>(b.repository);
    await(vm->loadList->execute());
    return vm;
}

// Spins the event loop for up to 10 seconds. A timeout records a failure but leaves this helper
// alone, so the calling test still runs on to its next checks. With no load running it returns at
// once, and therefore relies on the action having started its load before returning.
void waitList(W57MailerLogViewModel &vm) { QTRY_VERIFY_WITH_TIMEOUT(!vm.loadList->running(), 10000); }

// The key fills both constructor arguments. Keys are plain ASCII, so Latin-1 is enough for them,
// while the value may be Greek and arrives as a QString.
std::shared_ptr<Filter> w57TextRow(const char *key, const QString &value)
{
    auto row = std::make_shared<TextFilter>(QString::fromLatin1(key), QString::fromLatin1(key));
    row->value = value;
    return row;
}

// The value is the text shown in the named reference list, not an id; turning it into what is sent
// is left to the view model.
std::shared_ptr<Filter> w57SelectRow(const char *key, const char *list, const QString &value)
{
    auto row = std::make_shared<SelectFilter>(QString::fromLatin1(key), QString::fromLatin1(key), QString::fromLatin1(list));
    row->value = value;
    return row;
}

} // namespace

// Qt Test runs the private slots as tests, and a slot ending in _data supplies the rows for the
// slot of the same name. A renamed test needs its _data slot renamed with it.
class TestW57MailerLog : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void firstRequest()
    {
        W57Backend b;
        auto vm = loadedList(b);
        const auto body = b.lastBodyTo("/mailer/w57/list");
        // The expected dates come from the pinned time, so the result does not depend on the day
        // of the run. From nine days back up to today spans ten calendar days.
        const QDateTime now = PinnedClock::kNow;
        const QString today = now.toString("dd/MM/yyyy");
        const QString nineDaysAgo = now.addDays(-9).toString("dd/MM/yyyy");
        // The keys are compared as a list, so their order counts too, and an additional filter in
        // the first request fails here.
        QCOMPARE(W57Backend::keysOf(body), QStringList({"page", "pageSize", "orderBy", "orderDir", "returnBodyTextLength",
                                                        "sendDateFrom", "sendDateTo", "ActiveUser"}));
        QCOMPARE(body["page"], nlohmann::ordered_json(1));
        QCOMPARE(body["pageSize"], nlohmann::ordered_json(25));
        QCOMPARE(body["orderBy"], nlohmann::ordered_json("sendDateTime"));
        QCOMPARE(body["orderDir"], nlohmann::ordered_json("DESC"));
        QCOMPARE(body["returnBodyTextLength"], nlohmann::ordered_json(0));
        QCOMPARE(QString::fromStdString(body["sendDateFrom"].get<std::string>()), nineDaysAgo);
        QCOMPARE(QString::fromStdString(body["sendDateTo"].get<std::string>()), today);
        // The default filter keeps the page size as text, while the request above carries it as a
        // number.
        QCOMPARE((*vm->defaultFilter())["pageSize"], Json("25"));
        // The reference lists: the empty entry first, one entry per name.
        QCOMPARE(vm->getRefDataItems("Staff"), QStringList({"", "Οικονόμου Ελένη", "Παπαδοπούλου Μαρία"}));
        QCOMPARE(vm->getRefDataItems("Deleted"), QStringList({"", "ΝΑΙ"}));
    }

    void filtersSent_data()
    {
        QTest::addColumn<QString>("kind"); // "text" or a reference list
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("sent"); // "<none>" when the key is not sent
        // A subject without a wildcard is wrapped in % on both sides; one that already has a % is
        // only trimmed, as the next row shows.
        QTest::newRow("subject without %") << "text" << "subject" << "εξιτήριο" << "%εξιτήριο%";
        QTest::newRow("subject with %") << "text" << "subject" << " εξιτ%ριο " << "εξιτ%ριο";
        QTest::newRow("deleted blank") << "Deleted" << "deleted" << "" << "<none>";
        // This choice is sent as its description, whereas the staff name in the next row is sent
        // as its key, 9.
        QTest::newRow("deleted yes") << "Deleted" << "deleted" << "ΝΑΙ" << "ΝΑΙ";
        QTest::newRow("staff name") << "Staff" << "operator" << "Παπαδοπούλου Μαρία" << "9";
        // A description that its list does not hold cannot be translated, so the filter is left
        // out and the unknown text is not sent.
        QTest::newRow("unknown description") << "MailerType" << "mailerType" << "Άγνωστο" << "<none>";
        // Trimmed like the subject, but not wrapped in %.
        QTest::newRow("plain id") << "text" << "mailerPk" << " 55 " << "55";
    }

    void filtersSent()
    {
        QFETCH(QString, kind);
        QFETCH(QString, key);
        QFETCH(QString, typed);
        QFETCH(QString, sent);
        W57Backend b;
        auto vm = loadedList(b);
        // Kept in a named variable because constData() points into it. The temporary made from
        // kind lives until the end of the statement, by which time the helper has copied it into a
        // QString.
        const QByteArray k = key.toLatin1();
        const auto row = kind == u"text" ? w57TextRow(k.constData(), typed)
                                         : w57SelectRow(k.constData(), kind.toLatin1().constData(), typed);
        vm->applyFilter(FilterList{row});
        waitList(*vm);
        const auto body = b.lastBodyTo("/mailer/w57/list");
        // The key must be missing altogether; an empty or null value would fail too.
        if (sent == u"<none>")
            QVERIFY(!body.contains(key.toStdString()));
        else
            QCOMPARE(QString::fromStdString(body[key.toStdString()].get<std::string>()), sent);
        QCOMPARE(body["page"], nlohmann::ordered_json(1));
        // The other filters stay.
        QVERIFY(body.contains("sendDateFrom"));
    }

    // A mailer number overrides the rest: subject, deleted and even the default date range vanish
    // from the request. Paging and ordering stay, and "  1001 " is sent trimmed.
    void mailerAloneReplacesEveryFilter()
    {
        W57Backend b;
        auto vm = loadedList(b);
        vm->applyFilter(FilterList{w57TextRow("subject", "abc"), w57TextRow("mailer", "  1001 "),
                                   w57SelectRow("deleted", "Deleted", "ΝΑΙ")});
        waitList(*vm);
        const auto body = b.lastBodyTo("/mailer/w57/list");
        QCOMPARE(W57Backend::keysOf(body),
                 QStringList({"page", "pageSize", "orderBy", "orderDir", "returnBodyTextLength", "mailer", "ActiveUser"}));
        QCOMPARE(body["mailer"], nlohmann::ordered_json("1001"));
    }

    void pageStatistics_data()
    {
        QTest::addColumn<QByteArray>("metrics");
        QTest::addColumn<int>("rows");
        QTest::addColumn<qint64>("page");
        QTest::addColumn<qint64>("pages");
        QTest::addColumn<qint64>("records");
        QTest::addColumn<qint64>("size");
        // 51 records at 25 a page make 3 pages, and the third holds the single row left after 50.
        QTest::newRow("51/25/3") << QByteArray(R"({"rowsTotal":"51","pageSize":"25","page":"3"})") << 1 << qint64(3)
                                 << qint64(3) << qint64(51) << qint64(25);
        // An empty result still counts as one page, so page 1 of 1 is reported and not 1 of 0.
        QTest::newRow("total 0") << QByteArray(R"({"rowsTotal":"0","pageSize":"25","page":"1"})") << 0 << qint64(1)
                                 << qint64(1) << qint64(0) << qint64(25);
        // A size of 0 cannot divide the total; 25 takes its place and gives 3 pages again.
        QTest::newRow("size 0") << QByteArray(R"({"rowsTotal":"51","pageSize":"0","page":"1"})") << 2 << qint64(1)
                                << qint64(3) << qint64(51) << qint64(25);
        // The server's size wins over the requested 25: 51 at 10 a page make 6 pages.
        QTest::newRow("other size") << QByteArray(R"({"rowsTotal":"51","pageSize":"10","page":"2"})") << 2 << qint64(2)
                                    << qint64(6) << qint64(51) << qint64(10);
        // A total that is no number falls back to the count of rows received, here 2, with page 1
        // and size 25.
        QTest::newRow("missing") << QByteArray(R"({"rowsTotal":"x"})") << 2 << qint64(1) << qint64(1) << qint64(2)
                                 << qint64(25);
    }

    void pageStatistics()
    {
        QFETCH(QByteArray, metrics);
        QFETCH(int, rows);
        QFETCH(qint64, page);
        QFETCH(qint64, pages);
        QFETCH(qint64, records);
        QFETCH(qint64, size);
        W57Backend b;
        Json data = Json::array();
        for (int i = 0; i < rows; ++i)
            data.push_back(W57Backend::entry(std::to_string(1000 + i)));
        // The metrics are spliced in as raw text, so odd values reach the view model exactly as
        // the data row spells them.
        b.setPage("{\"Metrics\":" + metrics + ",\"Data\":" + QByteArray::fromStdString(data.dump()) + "}");
        auto vm = loadedList(b);
        QCOMPARE(vm->pageStats().currentPage, page);
        QCOMPARE(vm->pageStats().totalPages, pages);
        QCOMPARE(vm->pageStats().totalRecords, records);
        QCOMPARE(vm->pageStats().recordsPerPage, size);
        QCOMPARE(vm->rows().size(), rows);
        // The row with total 0 has no first entry to index.
        if (rows) {
            // Every value as text; null as "".
            QCOMPARE(vm->rows()[0]["retryCounter"], Json("2"));
            QCOMPARE(vm->rows()[0]["created"], Json(""));
        }
        // The next request asks for the size the server answered with.
        vm->refreshList();
        waitList(*vm);
        QCOMPARE(b.lastBodyTo("/mailer/w57/list")["pageSize"], nlohmann::ordered_json(size));
    }

    void sortingOnAndOff()
    {
        W57Backend b;
        auto vm = loadedList(b);
        // The default order goes out in the request but is not reported as a sort mark.
        QVERIFY(!vm->isSortedBy("sendDateTime", Mark::Descending));
        // Leaving the first page beforehand lets the page 1 checked below show a reset by the
        // sorting.
        vm->nextPage();
        waitList(*vm);
        vm->applySorting("subject", Mark::Ascending);
        waitList(*vm);
        auto body = b.lastBodyTo("/mailer/w57/list");
        QCOMPARE(body["orderBy"], nlohmann::ordered_json("subject"));
        QCOMPARE(body["orderDir"], nlohmann::ordered_json("ASC"));
        QCOMPARE(body["page"], nlohmann::ordered_json(1));
        QVERIFY(vm->isSortedBy("subject", Mark::Ascending));
        QVERIFY(!vm->isSortedBy("subject", Mark::Descending));
        vm->applySorting("subject", Mark::Descending);
        waitList(*vm);
        QCOMPARE(b.lastBodyTo("/mailer/w57/list")["orderDir"], nlohmann::ordered_json("DESC"));
        // Removing the mark brings back the default order, sendDateTime descending, and again
        // neither column counts as sorted.
        vm->applySorting("subject", Mark::None);
        waitList(*vm);
        body = b.lastBodyTo("/mailer/w57/list");
        QCOMPARE(body["orderBy"], nlohmann::ordered_json("sendDateTime"));
        QCOMPARE(body["orderDir"], nlohmann::ordered_json("DESC"));
        QVERIFY(!vm->isSortedBy("sendDateTime", Mark::Descending));
        QVERIFY(!vm->isSortedBy("subject", Mark::Descending));
    }

    void replyErrorsGiveTheErrorState_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("text"); // "" when any text will do
        // The messages are trimmed, the blank one is skipped and the rest are joined by a line
        // break. The reply also carries a data row, which must not be shown beside the errors.
        QTest::newRow("errors") << QByteArray(R"({"Errors":[{"message":" πρώτο "},{"message":""},{"message":"δεύτερο"}],"Data":[{"mailer":"1"}]})")
                                << 200 << "πρώτο\nδεύτερο";
        QTest::newRow("status 500") << QByteArray("{}") << 500 << "";
    }

    void replyErrorsGiveTheErrorState()
    {
        QFETCH(QByteArray, reply);
        QFETCH(int, status);
        QFETCH(QString, text);
        W57Backend b;
        // The first load has to leave a row and a warning behind; otherwise the empty checks after
        // the failed reload would prove nothing.
        b.setPage(R"({"Data":[{"mailer":"5"}],"Warnings":[{"message":"προσοχή"}],"Metrics":{"rowsTotal":"1"}})");
        auto vm = loadedList(b);
        QCOMPARE(vm->warnings(), QStringList{"προσοχή"});
        b.server.on("POST", "/mailer/w57/list", FixtureServer::Reply::json(reply, status));
        vm->refreshList();
        waitList(*vm);
        QCOMPARE(vm->listRecordsState(), ListRecordsState::error);
        QVERIFY(vm->rows().isEmpty());
        QVERIFY(vm->warnings().isEmpty());
        if (!text.isEmpty())
            QCOMPARE(vm->lastErrorText(), text);
        else
            QVERIFY(!vm->lastErrorText().isEmpty());
    }

    void choiceAppliedWithoutItsListIsDropped()
    {
        W57Backend b;
        // The first reference request fails and the second succeeds, so the staff list is missing
        // when the filter is applied and there by the time the list is requested.
        b.server.onSequence("GET", "/screen/w57/data",
                            {FixtureServer::Reply::json("{}", 503),
                             FixtureServer::Reply::json(R"({"responseEntity": {"enums": {},
                                 "staff": [{"pk": "9", "name": "Παπαδοπούλου Μαρία"}]}})")});
        auto vm = loadedList(b);
        QCOMPARE(vm->refDataState(), RefDataState::error);
        vm->applyFilter(FilterList{w57SelectRow("operator", "Staff", "Παπαδοπούλου Μαρία"), w57TextRow("subject", "x")});
        waitList(*vm);
        // The reference data was asked for again and now holds the chosen name under key 9. The
        // choice stays dropped all the same, while the text filter of the same call survives.
        QCOMPARE(b.requestsTo("/screen/w57/data").size(), size_t(2));
        const auto body = b.lastBodyTo("/mailer/w57/list");
        QVERIFY2(!body.contains("operator"), body.dump().c_str());
        QCOMPARE(body["subject"], nlohmann::ordered_json("%x%"));
    }

    void failedBootstrapIsAskedAgain()
    {
        W57Backend b;
        b.server.onSequence("GET", "/screen/w57/data",
                            {FixtureServer::Reply::json("{}", 503), FixtureServer::Reply::json(R"({"responseEntity":{"enums":{}}})")});
        auto vm = loadedList(b);
        QCOMPARE(vm->refDataState(), RefDataState::error);
        QCOMPARE(vm->listRecordsState(), ListRecordsState::error);
        // Without reference data the list itself is not requested, and the failure shows in both
        // states.
        QCOMPARE(b.requestsTo("/mailer/w57/list").size(), size_t(0));
        vm->refreshList();
        waitList(*vm);
        QCOMPARE(b.requestsTo("/screen/w57/data").size(), size_t(2));
        QCOMPARE(vm->listRecordsState(), ListRecordsState::idle);
        // Once the reference data has loaded, even with empty enums, a further refresh does not
        // ask for it again: the count stays at 2.
        vm->refreshList();
        waitList(*vm);
        QCOMPARE(b.requestsTo("/screen/w57/data").size(), size_t(2));
    }
};

// The Q_OBJECT class is declared in a .cpp, so the moc output has to be included after it, under
// this source's own base name; without it the link fails.
QTEST_MAIN(TestW57MailerLog)
#include "tst_w57_mailer_log.moc"
