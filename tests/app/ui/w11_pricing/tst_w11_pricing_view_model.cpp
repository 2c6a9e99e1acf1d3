/*
 * Checks the pricing list's view model against the loopback backend: what it sends, how it shapes
 * the replies, and what it keeps when a request fails. A load asks for the bootstrap, then the
 * four lookups in turn, then the page of pricings, and stops at the first failure. Reference data
 * already received is kept, so a later load asks only for what is still lacking. Each test has its
 * own W11Backend, changes replies before the load that should meet them, and then reads either the
 * recorded requests or the view model's state.
 */
#include "w11_fixture.h"

#include "models/filter.h"

#include <QDateTime>
#include <QTest>

namespace {

// An ordered_json keeps its keys in insertion order, where the default json type would sort them,
// so comparing this list also checks the order in which the keys were sent.
QStringList keysOf(const nlohmann::ordered_json &obj)
{
    QStringList out;
    for (const auto &[k, v] : obj.items())
        out << QString::fromStdString(k);
    return out;
}

// The pricing register's twenty filter rows, as the page makes them.
FilterList w11TestRows()
{
    // The key is passed twice to each filter. A select also names the reference list it draws on,
    // which can differ from its key: HospInsuranceName uses "Insurance". The values are left for
    // the test to fill in.
    auto text = [](const char *key) { return std::make_shared<TextFilter>(QString::fromLatin1(key), QString::fromLatin1(key)); };
    auto select = [](const char *key, const char *list) {
        return std::make_shared<SelectFilter>(QString::fromLatin1(key), QString::fromLatin1(key), QString::fromLatin1(list));
    };
    return FilterList{text("Pricing"), text("PatientName"), select("PricingStatus", "PricingStatus"),
                      select("PricingClinic", "PricingClinic"), select("HospInsuranceName", "Insurance"), text("BillingName")};
}

} // namespace

class TestW11PricingViewModel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void firstRequest_data();
    void firstRequest();
    void applyFilter_data();
    void applyFilter();
    void pageStatistics_data();
    void pageStatistics();
    void referenceDataIsFetchedOncePerRun();
    void failedLookupIsFetchedAgain_data();
    void failedLookupIsFetchedAgain();
    void failedBootstrapIsFetchedAgain();
    void referenceLists();
    void rowNormalisation_data();
    void rowNormalisation();
    void failedPageKeepsRowsAndTotals();
};

// The default filter names the signed-in user's clinic by name. The two rows differ only in
// whether the clinic lookup offers a pk for that name.
void TestW11PricingViewModel::firstRequest_data()
{
    QTest::addColumn<bool>("clinicListed");
    QTest::addColumn<QString>("sentClinic");
    QTest::newRow("clinic in the list: its pk") << true << "5";
    QTest::newRow("clinic not in the list: its name") << false << "Ορβάντα";
}

void TestW11PricingViewModel::firstRequest()
{
    QFETCH(bool, clinicListed);
    QFETCH(QString, sentClinic);
    W11Backend b;
    // Registers the lookup replies again over those of the constructor; this has to come before
    // the load, which asks for each lookup once.
    b.answerLookups(clinicListed);
    auto vm = b.listViewModel();
    const QDate today = PinnedClock::kNow.date();
    vm->loadList->execute();
    QVERIFY(w11WaitIdle(vm->loadList));
    QVERIFY2(vm->loadList->result()->isOk(), qPrintable(vm->loadList->result()->errorText()));

    const auto sent = b.requestsTo("/pricing/list");
    QCOMPARE(sent.size(), size_t(1));
    const auto body = bodyJson(sent[0]);
    // Checks the exact keys and their order. Page and PageSize are sent as text, not as numbers.
    QCOMPARE(keysOf(body), (QStringList{"OrderBy", "OrderDir", "Page", "PageSize", "Filter", "ActiveUser"}));
    QCOMPARE(body["OrderBy"], Json("pricingDate"));
    QCOMPARE(body["OrderDir"], Json("DESC"));
    QCOMPARE(body["Page"], Json("1"));
    QCOMPARE(body["PageSize"], Json("50"));
    QCOMPARE(body["ActiveUser"], Json("gpapadopoulos"));
    const auto &filter = body["Filter"];
    QCOMPARE(keysOf(filter), (QStringList{"PricingDateFrom", "PricingDateTo", "PricingClinic"}));
    // The default range covers ten days with both ends counted: from nine days before the pinned
    // day up to that day. With a pinned day of 10/12 it would start on 01/12.
    QCOMPARE(QString::fromStdString(filter["PricingDateFrom"]), today.addDays(-9).toString("dd/MM/yyyy"));
    QCOMPARE(QString::fromStdString(filter["PricingDateTo"]), today.toString("dd/MM/yyyy"));
    QCOMPARE(QString::fromStdString(filter["PricingClinic"]), sentClinic);
    // The view model's own filter keeps the name.
    QCOMPARE((*vm->filter())["Filter"]["PricingClinic"], Json("Ορβάντα"));
}

// The sentJson column holds raw JSON text with its quotes, so that an explicit null can be told
// from an empty string or from the word itself.
void TestW11PricingViewModel::applyFilter_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("sentJson");

    // The text is trimmed before it is wrapped, so the spaces do not end up inside the pattern: "
    // Παπα " becomes %Παπα%. Text that already holds a % is taken as the user's own pattern and
    // gets no further ones.
    QTest::newRow("LIKE text wrapped") << "PatientName" << " Παπα " << R"("%Παπα%")";
    QTest::newRow("LIKE text holding % kept") << "PatientName" << "Παπα%ς" << R"("Παπα%ς")";
    QTest::newRow("LIKE select name wrapped") << "HospInsuranceName" << "Allianz" << R"("%Allianz%")";
    QTest::newRow("description becomes its code") << "PricingStatus" << "Εξοφλήθηκε" << R"("PAID")";
    // The bootstrap sends this description with spaces around it, so the match works only because
    // the reference list is trimmed as well.
    QTest::newRow("trimmed description becomes its code") << "PricingStatus" << "Τιμολογήθηκε" << R"("INVOICED")";
    QTest::newRow("clinic name becomes its pk") << "PricingClinic" << "Ορβάντα" << R"("5")";
    // Text that matches no description has no code to stand in for it and is sent as typed,
    // without the outer spaces.
    QTest::newRow("unknown select text trimmed") << "PricingStatus" << "  Κάτι άλλο " << R"("Κάτι άλλο")";
    QTest::newRow("plain text trimmed") << "Pricing" << " 5001 " << R"("5001")";
    QTest::newRow("blank is an explicit null") << "BillingName" << "   " << "null";
}

// Runs one full load, then applies a filter with a single value set and examines the second list
// request.
void TestW11PricingViewModel::applyFilter()
{
    QFETCH(QString, key);
    QFETCH(QString, typed);
    QFETCH(QString, sentJson);
    W11Backend b;
    auto vm = b.listViewModel();
    QVERIFY(w11Load(*vm).isOk());
    // Moves to page 3 first. Without this the view model would already be on page 1, and the check
    // of Page below could not show that applying a filter goes back to the start.
    vm->setPageStats(vm->pageStats().copyWith(3));

    FilterList rows = w11TestRows();
    // The rows are shared pointers, so setting the value here changes the very row that
    // applyFilter gets.
    for (auto &f : rows)
        if (f->key == key)
            f->value = typed;
    vm->applyFilter(rows);
    QVERIFY(w11WaitIdle(vm->loadList));

    // The last request is the one from applyFilter; the one before it came from the load.
    const auto body = bodyJson(b.requestsTo("/pricing/list").back());
    QCOMPARE(body["Page"], Json("1"));
    const auto &filter = body["Filter"];
    // The keys already there keep their place; every row's key follows.
    QCOMPARE(keysOf(filter), (QStringList{"PricingDateFrom", "PricingDateTo", "PricingClinic", "Pricing", "PatientName",
                                          "PricingStatus", "HospInsuranceName", "BillingName"}));
    // The value is compared as dumped JSON, so its type counts as well as its text.
    QCOMPARE(QString::fromStdString(filter[key.toStdString()].dump()), sentJson);
    // Rows without a value go out as null, not as "" nor missing.
    if (key != "BillingName")
        QVERIFY(filter["BillingName"].is_null());
}

// Total pages are the total divided by the page size, rounded up, and at least 1: 101 at 50 gives
// 3, 120 at 100 gives 2, and 0 at 50 gives 1.
void TestW11PricingViewModel::pageStatistics_data()
{
    QTest::addColumn<QByteArray>("metrics");
    QTest::addColumn<QList<qint64>>("stats"); // current page, pages, total, page size

    QTest::newRow("no matches") << QByteArray(R"({"rowsTotal": "0", "page": "1", "pageSize": "50"})")
                                << QList<qint64>{1, 1, 0, 50};
    QTest::newRow("101 at 50") << QByteArray(R"({"rowsTotal": "101", "page": "2", "pageSize": "50"})")
                               << QList<qint64>{2, 3, 101, 50};
    QTest::newRow("no page: page 1") << QByteArray(R"({"rowsTotal": "101", "pageSize": "50"})")
                                     << QList<qint64>{1, 3, 101, 50};
    // A page size of zero or below cannot divide the total, so the view model's own 50 rows per
    // page is used instead: 101 gives 3 pages, and 120 in the next row also gives 3.
    QTest::newRow("page size 0: rows per page") << QByteArray(R"({"rowsTotal": "101", "page": "1", "pageSize": "0"})")
                                                << QList<qint64>{1, 3, 101, 50};
    QTest::newRow("negative page size: rows per page") << QByteArray(R"({"rowsTotal": "120", "page": "1", "pageSize": -10})")
                                                       << QList<qint64>{1, 3, 120, 50};
    QTest::newRow("page size from the reply") << QByteArray(R"({"rowsTotal": "120", "page": "1", "pageSize": "100"})")
                                              << QList<qint64>{1, 2, 120, 100};
    QTest::newRow("no metrics") << QByteArray("{}") << QList<qint64>{1, 1, 0, 50};
    // Text that is not a number counts as absent: the total becomes 0 and the page 1, the same
    // result as for empty metrics.
    QTest::newRow("total not a number") << QByteArray(R"({"rowsTotal": "many", "page": "x"})")
                                        << QList<qint64>{1, 1, 0, 50};
}

void TestW11PricingViewModel::pageStatistics()
{
    QFETCH(QByteArray, metrics);
    QFETCH(QList<qint64>, stats);
    W11Backend b;
    b.setPage(W11Backend::rows(2), metrics);
    auto vm = b.listViewModel();
    // Starts from page 2, so that a result of page 1 must come from the reply or its default and
    // not from a value left untouched.
    vm->setPageStats(vm->pageStats().copyWith(2));
    QVERIFY(w11Load(*vm).isOk());
    const PageStats &p = vm->pageStats();
    QCOMPARE((QList<qint64>{p.currentPage, p.totalPages, p.totalRecords, p.recordsPerPage}), stats);
}

// Two loads on one view model send two list requests, but the bootstrap and each lookup are asked
// for once.
void TestW11PricingViewModel::referenceDataIsFetchedOncePerRun()
{
    W11Backend b;
    auto vm = b.listViewModel();
    QVERIFY(w11Load(*vm).isOk());
    QVERIFY(w11Load(*vm).isOk());
    QCOMPARE(b.requestsTo(W11Backend::kBootstrapPath).size(), size_t(1));
    for (const QByteArray &path : W11Backend::lookupPaths())
        QCOMPARE(b.requestsTo(path).size(), size_t(1));
    QCOMPARE(b.requestsTo("/pricing/list").size(), size_t(2));
}

// One row for each lookup, tagged with its path, so the failure is tried at each place in the
// order.
void TestW11PricingViewModel::failedLookupIsFetchedAgain_data()
{
    QTest::addColumn<int>("failing");
    const QList<QByteArray> paths = W11Backend::lookupPaths();
    for (int i = 0; i < paths.size(); ++i)
        QTest::newRow(paths[i].constData()) << i;
}

// Fails one lookup, checks where the load stopped, then repairs the reply and checks that the next
// load picks up from there.
void TestW11PricingViewModel::failedLookupIsFetchedAgain()
{
    QFETCH(int, failing);
    W11Backend b;
    const QList<QByteArray> paths = W11Backend::lookupPaths();
    // Replaces the good reply the constructor registered for this path; the other lookups still
    // answer normally.
    b.server.on("GET", paths[failing], FixtureServer::Reply::json("[]", 503));
    auto vm = b.listViewModel();

    const Result<Unit> first = w11Load(*vm);
    QVERIFY(first.isError());
    QVERIFY2(first.errorText().contains("503"), qPrintable(first.errorText()));
    QCOMPARE(vm->listRecordsState(), ListRecordsState::error);
    QCOMPARE(vm->refDataState(), RefDataState::error);
    QVERIFY(vm->lastErrorText().contains("503"));
    // No page of pricings is asked for while reference data is lacking.
    QCOMPARE(b.requestsTo("/pricing/list").size(), size_t(0));
    // The lookups run one after another. If the second fails (failing is 1), the first two have
    // been asked for once and the last two not at all.
    for (int i = 0; i < paths.size(); ++i)
        QCOMPARE(b.requestsTo(paths[i]).size(), size_t(i <= failing ? 1 : 0));

    b.answerLookups();
    const Result<Unit> second = w11Load(*vm);
    QVERIFY2(second.isOk(), qPrintable(second.errorText()));
    QCOMPARE(vm->refDataState(), RefDataState::idle);
    QCOMPARE(b.requestsTo(W11Backend::kBootstrapPath).size(), size_t(1));
    // Counts over both loads. With failing at 1 they are 1, 2, 1, 1: the first lookup is kept, the
    // failed one is asked again, and the later ones get their first request.
    for (int i = 0; i < paths.size(); ++i)
        QCOMPARE(b.requestsTo(paths[i]).size(), size_t(i < failing ? 1 : (i == failing ? 2 : 1)));
    QCOMPARE(b.requestsTo("/pricing/list").size(), size_t(1));
    // The list fetched late is offered now.
    QVERIFY(vm->getRefDataItems("Staff").contains("Μαρία Νικολάου"));
    QVERIFY(vm->getRefDataItems("PricingClinic").contains("Ορβάντα"));
}

// The bootstrap comes before all lookups, so when it fails not even the clinic list, the first of
// them, is requested. The second load asks for it again.
void TestW11PricingViewModel::failedBootstrapIsFetchedAgain()
{
    W11Backend b;
    // Replies are given in turn: a 500 for the first load, then a bootstrap with empty enums,
    // which is enough for holdsW11Data to become true.
    b.server.onSequence("GET", W11Backend::kBootstrapPath,
                        {FixtureServer::Reply::json("{}", 500), FixtureServer::Reply::json(R"({"responseEntity": {"enums": {}}})")});
    auto vm = b.listViewModel();
    QVERIFY(w11Load(*vm).isError());
    QVERIFY(!vm->holdsW11Data());
    QCOMPARE(b.requestsTo("/clinic/for_dropdown").size(), size_t(0));
    QVERIFY(w11Load(*vm).isOk());
    QVERIFY(vm->holdsW11Data());
    QCOMPARE(b.requestsTo(W11Backend::kBootstrapPath).size(), size_t(2));
}

// Checks the lists offered to the dropdowns and the way back from a stored code to its
// description, using the fixture's untidy names.
void TestW11PricingViewModel::referenceLists()
{
    W11Backend b;
    auto vm = b.listViewModel();
    QVERIFY(w11Load(*vm).isOk());
    // Names trimmed, blanks dropped, each once; empty first, then code-unit order.
    QCOMPARE(vm->getRefDataItems("Insurance"), (QStringList{"", "Allianz", "Interamerican"}));
    // The second doctor in the reply has a null name and is dropped like a blank one.
    QCOMPARE(vm->getRefDataItems("Doctor"), (QStringList{"", "Δρ. Οικονόμου Ελένη"}));
    QCOMPARE(vm->getRefDataItems("PricingStatus"), (QStringList{"", "Ανοιχτή", "Εξοφλήθηκε", "Τιμολογήθηκε"}));
    QCOMPARE(vm->getRefDataItems("PricingOperator"), (QStringList{"", "Γεώργιος Παπαδόπουλος", "Μαρία Νικολάου"}));
    QCOMPARE(vm->getRefDataItems("WorkflowMailer"), (QStringList{"", "Εξιτήριο"}));
    // A list name that is not known gives a list with no entries at all, not even the leading
    // empty one.
    QCOMPARE(vm->getRefDataItems("Unknown"), QStringList());
    // A code gives its description. Surrounding % signs are ignored, so %Ανοιχτή% gives Ανοιχτή,
    // and a value that matches nothing comes back as it went in.
    QCOMPARE(vm->getRefDataDescription("PricingStatus", "PAID"), QString("Εξοφλήθηκε"));
    QCOMPARE(vm->getRefDataDescription("PricingStatus", "%Ανοιχτή%"), QString("Ανοιχτή"));
    QCOMPARE(vm->getRefDataDescription("PricingStatus", "LOST"), QString("LOST"));
    QCOMPARE(vm->getRefDataDescription("PricingStatus", ""), QString());
    QCOMPARE(vm->getRefDataDescription("PricingOperator", "102"), QString("Μαρία Νικολάου"));
    QVERIFY(W11PricingViewModel::supportsLikeField("ERPatientName"));
    QVERIFY(!W11PricingViewModel::supportsLikeField("PricingStatus"));
}

// Each row is a whole pricing as the server might send it, reduced to the keys that matter, with
// the text expected under one key after the load.
void TestW11PricingViewModel::rowNormalisation_data()
{
    QTest::addColumn<QByteArray>("row");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("shown");

    QTest::newRow("date and time") << QByteArray(R"({"pricingDate": "2026-12-01 10:30:00"})") << "pricingDate" << "01/12/2026";
    QTest::newRow("date already shown form") << QByteArray(R"({"pricingDate": "01/12/2026"})") << "pricingDate" << "01/12/2026";
    QTest::newRow("empty date") << QByteArray(R"({"pricingDate": ""})") << "pricingDate" << "";
    // A dashed value that cannot be read as a date becomes empty, while a date already in
    // day/month/year form passes through unchanged.
    QTest::newRow("unreadable dashed date") << QByteArray(R"({"erDate": "abcd-ef-gh ij"})") << "erDate" << "";
    QTest::newRow("discharge date") << QByteArray(R"({"hospDischargeDate": "2026-11-30T08:00:00"})") << "hospDischargeDate"
                                    << "30/11/2026";
    // The code arrives here as the number 5 while the clinic lookup has the text "5", so codes are
    // matched by their text form.
    QTest::newRow("clinic name from its code") << QByteArray(R"({"pricingClinic": 5})") << "pricingClinicName" << "Ορβάντα";
    QTest::newRow("clinic code unknown: the code") << QByteArray(R"({"pricingClinic": "77"})") << "pricingClinicName" << "77";
    QTest::newRow("clinic name sent wins") << QByteArray(R"({"pricingClinic": "5", "pricingClinicName": "Άλλη"})")
                                           << "pricingClinicName" << "Άλλη";
    // An empty description counts as not sent and is filled from the code; the clinic name in the
    // row above is not empty and is left alone.
    QTest::newRow("status from its code") << QByteArray(R"({"pricingStatus": "PAID", "pricingStatusDescription": ""})")
                                          << "pricingStatusDescription" << "Εξοφλήθηκε";
    QTest::newRow("completed from its code") << QByteArray(R"({"pricingCompleted": "1"})") << "pricingCompletedDescription" << "ΝΑΙ";
    QTest::newRow("operator from its code") << QByteArray(R"({"pricingOperator": 102})") << "pricingOperatorName" << "Μαρία Νικολάου";
    QTest::newRow("amount not reformatted") << QByteArray(R"({"totalAmount": 1500.5})") << "totalAmount" << "1500.5";
    // Keys the server leaves out are added with an empty value, and a key outside the usual set,
    // such as extra below, is kept.
    QTest::newRow("missing key empty") << QByteArray("{}") << "patientName" << "";
    QTest::newRow("other keys kept as text") << QByteArray(R"({"hospNpsCode": null, "extra": 7})") << "extra" << "7";
}

void TestW11PricingViewModel::rowNormalisation()
{
    QFETCH(QByteArray, row);
    QFETCH(QString, key);
    QFETCH(QString, shown);
    W11Backend b;
    b.setPage(Json::array({json::parse(row)}), R"({"rowsTotal": "1"})");
    auto vm = b.listViewModel();
    QVERIFY(w11Load(*vm).isOk());
    QCOMPARE(vm->rows().size(), 1);
    const Json &got = vm->rows().first();
    // Presence is checked apart from the text, because the empty text expected by some rows would
    // not by itself show that the key is there.
    QVERIFY(got.contains(key.toStdString()));
    QCOMPARE(json::textFormOf(got, key.toStdString()), shown);
}

// The first load fills the rows and totals, the second fails on the page request alone. Reference
// data therefore stays idle, while the list goes to error and keeps what it showed before.
void TestW11PricingViewModel::failedPageKeepsRowsAndTotals()
{
    W11Backend b;
    auto vm = b.listViewModel();
    QVERIFY(w11Load(*vm).isOk());
    QCOMPARE(vm->rows().size(), 3);
    b.server.on("POST", "/pricing/list", FixtureServer::Reply::json("{}", 412));
    const Result<Unit> failed = w11Load(*vm);
    QVERIFY(failed.isError());
    // The HTTP status stays available on the error, so a caller can tell a 412 from other
    // failures.
    QCOMPARE(failed.error().status(), std::optional<int>(412));
    QCOMPARE(vm->listRecordsState(), ListRecordsState::error);
    QCOMPARE(vm->refDataState(), RefDataState::idle);
    QCOMPARE(vm->rows().size(), 3);
    QCOMPARE(vm->metrics().value("grandTotalAmount"), QString("1500.00"));
}

QTEST_MAIN(TestW11PricingViewModel)
#include "tst_w11_pricing_view_model.moc"
