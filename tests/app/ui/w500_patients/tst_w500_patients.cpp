/*
 * Drives the patient register from its view model up to its page against a fixture backend, and
 * checks both the requests that leave and the state that comes back. Each test builds its own
 * backend and view model, runs a first load, acts on the view model or clicks in the page, then
 * reads the server's request log. Loads run asynchronously, so a test waits for the running load
 * to end before it compares anything. Most steps clear the log first, so that the counts cover
 * just the action under test. Data functions supply the rows for the table-driven tests.
 */
#include "w500_fixture.h"

#include "ui/core/themes/ov_theme.h"
#include "ui/core/ui/ov_busy_indicator.h"
#include "ui/core/ui/windows/list/ov_list_screen_filters.h"
#include "ui/core/ui/windows/list/ov_list_screen_footer.h"
#include "ui/core/widgets/ov_error.h"
#include "ui/w500_patients/view_model/w500_patients_view_model.h"
#include "ui/w500_patients/widgets/list/patients.h"
#include "ui/w500_patients/widgets/list/toolbar.h"
#include "ui/w500_patients/widgets/w500_patients_list.h"

#include "../core/kit_test_util.h"
#include "support/reply_gate.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

namespace {

// Passes the backend's own repositories to the view model, so a reply registered on `b.server`
// reaches this view model. In the tests `b` is declared first and is therefore destroyed after the
// local that holds the view model.
std::shared_ptr<W500PatientsViewModel> makeViewModel(W500Backend &b)
{
    return std::make_shared<W500PatientsViewModel>(b.city, b.doctor, b.enums, b.insurance, b.insurer, b.patients);
}

// The register's page pushed and shown in a window of the register's size.
struct ShownList {
    TestWindow win{QSize(1400, 900)};
    W500PatientsList *page;

    explicit ShownList(std::shared_ptr<W500PatientsViewModel> vm) : page(new W500PatientsList(std::move(vm)))
    {
        win.open(page);
    }
};

// Runs one whole load and hands back its outcome. The wait keeps the event loop turning, without
// which no reply could arrive. A load that has left no result after ten seconds becomes a plain
// error, so callers see a failed check instead of reading an empty optional.
Result<Unit> load(W500PatientsViewModel &vm)
{
    vm.refreshList();
    // refreshList starts the load without waiting; wait for it here.
    [[maybe_unused]] const bool settled = QTest::qWaitFor([&vm] { return !vm.loadList->running(); }, 10000);
    if (!vm.loadList->result())
        return Result<Unit>(Error(FailureKind::Plain, QStringLiteral("the load did not end")));
    return *vm.loadList->result();
}

// Starts from the register's own filter rows and fills in the ones named in `values`. Rows that
// are not named keep the value `filterRows` gave them, and a key that matches no row is ignored.
// An empty string in the map is still set as a value, which differs from leaving the key out.
FilterList filledFilters(const QMap<QString, QString> &values)
{
    FilterList rows = PatientsList::filterRows();
    for (auto &f : rows)
        if (values.contains(f->key))
            f->value = values.value(f->key);
    return rows;
}


} // namespace

// Qt Test runs the private slots in the order they are declared. A slot ending in `_data` is not a
// test itself: it fills the table for the slot of the same name, which then runs once per row, so
// the two names must stay in step.
class TestW500Patients : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs once before the first test, so the theme is in place before any page is built.
    void initTestCase() { OVTheme::apply(*qApp); }
    void listRequestBody();
    void applyFilter_data();
    void applyFilter();
    void appliedFiltersSendEveryKeyFromTheFirstPage();
    void referenceFailureStopsTheLoad_data();
    void referenceFailureStopsTheLoad();
    void emptyEntries();
    void refDataDescriptions_data();
    void refDataDescriptions();
    void pagingRequestsTheWrappedPage();
    void accountSyncOutcome_data();
    void accountSyncOutcome();
    void syncOvertakenBySessionEnd_data();
    void syncOvertakenBySessionEnd();
    void pageShowsUpgradeNoticeOn412();
    void stripRoundTripsAppliedFilters();
    void typedDatesInTheStrip_data();
    void typedDatesInTheStrip();
    void doubleClickOpensTheCardAndReselectsOnReturn();
};

void TestW500Patients::listRequestBody()
{
    W500Backend b;
    auto vm = makeViewModel(b);
    const Result<Unit> r = load(*vm);
    QVERIFY2(r.isOk(), qPrintable(r.errorText()));
    const auto list = b.requestsTo("/patients/list");
    QCOMPARE(list.size(), size_t(1));
    // Key order, numbers and the staff name as the backend receives them.
    QCOMPARE(QString::fromUtf8(list[0].body),
             QString(R"({"OrderBy":"Patient DESC","PageKey":1,"PageMaxSize":50,"Filter":{},)"
                     R"("Options":{"IncludeHospCount":1,"IncludeEnumValues":1,"IncludeAge":1},"ActiveUser":"dpapadopoulos"})"));
    // 120 records at 50 a page make two full pages and one of 20, hence 3 pages, while the first
    // page brings 50 rows.
    QCOMPARE(vm->pageStats().totalRecords, 120);
    QCOMPARE(vm->pageStats().totalPages, 3);
    QCOMPARE(vm->pageStats().currentPage, 1);
    QCOMPARE(vm->rows().size(), 50);
    QCOMPARE(vm->listRecordsState(), ListRecordsState::idle);
    QCOMPARE(vm->refDataState(), RefDataState::idle);
    // Lookups first, in order, then the page.
    QStringList order;
    for (const auto &req : b.server.requests())
        order << QString::fromUtf8(req.path);
    QCOMPARE(order, (QStringList{QString::fromUtf8(W500Backend::kListEnumsPath), "/city/for_dropdown", "/doctor/for_dropdown",
                                 "/insurance/for_dropdown", "/insurer/for_dropdown", "/patients/list"}));
}

// Each row gives one filter's key, the text held in its cell and the JSON expected in the request.
// `sent` is JSON source, so null stands without quotes and a string keeps its own: the city name
// "Πειραιάς" must leave as the string "31", not as the number 31. Text that matches no description
// or name goes out as it was entered.
void TestW500Patients::applyFilter_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("text"); // "<none>" for nothing
    QTest::addColumn<QString>("sent"); // JSON

    QTest::newRow("text as entered") << "PatientName" << " Γιώργος " << R"(" Γιώργος ")";
    QTest::newRow("nothing is null") << "PatientName" << "<none>" << "null";
    QTest::newRow("empty is null") << "AMKA" << "" << "null";
    QTest::newRow("starts with") << "NameLike" << "Παπα" << R"("Παπα%")";
    QTest::newRow("date as held") << "DOBFrom" << "01/02/2010" << R"("01/02/2010")";
    QTest::newRow("gender description to code") << "GenderId" << "Θήλυ" << R"("2")";
    QTest::newRow("unknown description unchanged") << "GenderId" << "Άγνωστο" << R"("Άγνωστο")";
    QTest::newRow("a stored code stays") << "GenderId" << "2" << R"("2")";
    QTest::newRow("attendance") << "AttendanceId" << "Παραπομπή" << R"("2")";
    QTest::newRow("family status") << "FamilyStatusId" << "Έγγαμοι" << R"("1")";
    QTest::newRow("city name to key") << "CityId" << "Πειραιάς" << R"("31")";
    QTest::newRow("doctor name to key") << "FamilyDoctorId" << "Δρ. Νικολάου Ιωάννης" << R"("9")";
    QTest::newRow("insurance name to key") << "PrimaryInsuranceId" << "Ethniki" << R"("5")";
    QTest::newRow("insurer name to key") << "InsurerId" << "ΕΟΠΥΥ" << R"("101")";
    QTest::newRow("unknown city unchanged") << "CityId" << "Βόλος" << R"("Βόλος")";
    QTest::newRow("include deleted") << "IncludeDeleted" << "ΝΑΙ" << R"("Y")";
}

void TestW500Patients::applyFilter()
{
    QFETCH(QString, key);
    QFETCH(QString, text);
    QFETCH(QString, sent);
    W500Backend b;
    auto vm = makeViewModel(b);
    QVERIFY(load(*vm).isOk());
    // The first load has fetched the lookup lists that turn names into keys. Its list request is
    // dropped from the log here, so the count of one below belongs to the filter alone.
    b.server.clear();

    QMap<QString, QString> values;
    if (text != u"<none>")
        values.insert(key, text);
    vm->applyFilter(filledFilters(values));
    QTRY_VERIFY_WITH_TIMEOUT(!vm->loadList->running(), 10000);
    const auto list = b.requestsTo("/patients/list");
    QCOMPARE(list.size(), size_t(1));
    const Json body = bodyJson(list[0]);
    QCOMPARE(QString::fromStdString(body["Filter"][key.toStdString()].dump()), sent);
}

// Every key, and the first page: the page the list was on may not exist for
// the new filter.
void TestW500Patients::appliedFiltersSendEveryKeyFromTheFirstPage()
{
    W500Backend b;
    auto vm = makeViewModel(b);
    QVERIFY(load(*vm).isOk());
    // Moves the list to page 3 without a request, so that the 1 expected in "PageKey" can only
    // come from applying the filter.
    vm->setPageStats(vm->pageStats().copyWith(3));
    b.server.clear();
    vm->applyFilter(filledFilters({{"NameLike", "Παπα"}, {"CityId", "Αθήνα"}}));
    QTRY_VERIFY_WITH_TIMEOUT(!vm->loadList->running(), 10000);
    const Json body = bodyJson(b.requestsTo("/patients/list").at(0));
    // Once a filter is applied, the keys left unset are sent as null instead of being left out,
    // unlike the first load's empty object. The two that are set show both conversions: "Παπα"
    // gains its "%", and "Αθήνα" becomes the key "12".
    QCOMPARE(QString::fromStdString(body.dump()),
             QString(R"({"OrderBy":"Patient DESC","PageKey":1,"PageMaxSize":50,"Filter":{"Patient":null,"PatientName":null,)"
                     R"("NameLike":"Παπα%","AMKA":null,"DOBFrom":null,"DOBTo":null,"GenderId":null,"CityId":"12",)"
                     R"("AttendanceId":null,"FamilyStatusId":null,"FamilyDoctorId":null,"PrimaryInsuranceId":null,)"
                     R"("InsurerId":null,"IncludeDeleted":null},"Options":{"IncludeHospCount":1,"IncludeEnumValues":1,)"
                     R"("IncludeAge":1},"ActiveUser":"dpapadopoulos"})"));
}

// `renewed` equals the failing path's position in the load order. For the doctors it is 2: the
// enumerations and the cities have been replaced by then. An empty `message` means that the
// error's text is not compared, just its status.
void TestW500Patients::referenceFailureStopsTheLoad_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("renewed"); // reference lists replaced before the failure, in load order
    QTest::newRow("enumerations") << W500Backend::kListEnumsPath << "Enums API response: 503" << 0;
    QTest::newRow("cities") << QByteArray("/city/for_dropdown") << "" << 1;
    QTest::newRow("doctors") << QByteArray("/doctor/for_dropdown") << "" << 2;
    QTest::newRow("insurances") << QByteArray("/insurance/for_dropdown") << "" << 3;
    QTest::newRow("insurers") << QByteArray("/insurer/for_dropdown") << "" << 4;
    QTest::newRow("the page") << QByteArray("/patients/list") << "Patients API response: 503" << 5;
}

void TestW500Patients::referenceFailureStopsTheLoad()
{
    QFETCH(QByteArray, path);
    QFETCH(QString, message);
    QFETCH(int, renewed);
    W500Backend b;
    auto vm = makeViewModel(b);
    QVERIFY(load(*vm).isOk());
    // Taken after a good load, so there are rows and totals that the failing load could lose.
    const QList<Json> rowsBefore = vm->rows();
    const PageStats statsBefore = vm->pageStats();

    // Every list answers anew, until the failing one.
    b.answerLookupsAnew(W500Backend::kListEnumsPath, path);
    // The page is not one of the lookups, so its failure is registered separately, after the
    // lookups have been set to answer anew.
    if (path == "/patients/list")
        b.server.on("POST", path, FixtureServer::Reply::withStatus(503));
    // Clearing drops the logged requests but keeps the registered replies: the 503 set up above is
    // still expected from the load that follows.
    b.server.clear();
    const Result<Unit> r = load(*vm);
    QVERIFY(r.isError());
    QCOMPARE(r.error().status(), std::optional<int>(503));
    if (!message.isEmpty())
        QCOMPARE(r.error().toString(), message);
    // Both states turn to error whichever step failed, even when the lookups all succeeded and
    // just the page was refused.
    QCOMPARE(vm->listRecordsState(), ListRecordsState::error);
    QCOMPARE(vm->refDataState(), RefDataState::error);
    QVERIFY(vm->lastError());
    QCOMPARE(vm->lastError()->toString(), r.error().toString());
    // Nothing after the failing step is asked for.
    const QList<QByteArray> order{W500Backend::kListEnumsPath, "/city/for_dropdown", "/doctor/for_dropdown",
                                  "/insurance/for_dropdown", "/insurer/for_dropdown", "/patients/list"};
    const auto sent = b.server.requests();
    // The load asks for one thing at a time and stops at the first failure, so the number of
    // requests is the failing path's position plus one. For the doctors, at index 2, that is three
    // requests, the last of them to the doctors.
    QCOMPARE(sent.size(), size_t(order.indexOf(path) + 1));
    QCOMPARE(sent.back().path, path);
    // The last good rows and totals stay.
    QCOMPARE(vm->rows().size(), rowsBefore.size());
    QCOMPARE(vm->pageStats().totalRecords, statsBefore.totalRecords);
    // The lists before the failure are already the new ones; the later ones keep theirs.
    const QList<bool> lists = W500Backend::renewedLists(*vm, vm->enumList("Gender"));
    // Lists at an index below `renewed` must hold the new answer and the others the old one. With
    // the insurances failing, `renewed` is 3, so lists 0 to 2 are new and list 3 onwards is
    // unchanged.
    for (int i = 0; i < lists.size(); ++i)
        QVERIFY2(lists[i] == (i < renewed), qPrintable(QStringLiteral("list %1").arg(i)));
    // The insurers are the last lookup to load, so they keep their first answer unless the failure
    // came after them, at the page itself.
    if (renewed < lists.size())
        QCOMPARE(vm->getRefDataItems("Insurer"), (QStringList{"", "ΕΟΠΥΥ"}));
}

void TestW500Patients::emptyEntries()
{
    W500Backend b;
    // These replies replace the fixture's before the first load, so no earlier list can show
    // through. The city list is empty, and the enumeration reply carries "Gender" alone.
    b.server.on("GET", "/city/for_dropdown", FixtureServer::Reply::json("[]"));
    b.server.on("GET", W500Backend::kListEnumsPath, FixtureServer::Reply::json(R"({"Gender":[{"description":"Άρρεν","value":"1"}]})"));
    auto vm = makeViewModel(b);
    QVERIFY(load(*vm).isOk());
    // A lookup list that arrived empty offers nothing, not even the blank choice. The enumeration
    // missing from the reply, further down, does get its blank choice, so the two cases must not
    // be merged.
    QCOMPARE(vm->getRefDataItems("City"), QStringList());
    // The doctors' first name is already empty: no second empty entry.
    QCOMPARE(vm->getRefDataItems("Doctor"), (QStringList{"", "Δρ. Οικονόμου Ελένη", "Δρ. Νικολάου Ιωάννης"}));
    QCOMPARE(vm->getRefDataItems("Insurance"), (QStringList{"", "Interamerican", "Ethniki"}));
    QCOMPARE(vm->getRefDataItems("Gender"), (QStringList{"", "Άρρεν"}));
    // An enumeration the reply lacks still offers its empty entry.
    QCOMPARE(vm->getRefDataItems("Attendance"), QStringList{""});
    QCOMPARE(vm->getRefDataItems("Staff"), QStringList());
}

// The fallbacks differ by what is unknown: an unknown code in a known list gives an empty
// description, while an unknown list gives the code back. An empty code gives an empty description
// too.
void TestW500Patients::refDataDescriptions_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("description");
    QTest::newRow("gender") << "Gender" << "2" << "Θήλυ";
    QTest::newRow("city key in decimal") << "City" << "31" << "Πειραιάς";
    QTest::newRow("doctor") << "Doctor" << "7" << "Δρ. Οικονόμου Ελένη";
    QTest::newRow("insurer") << "Insurer" << "101" << "ΕΟΠΥΥ";
    QTest::newRow("include deleted") << "IncludeDeleted" << "N" << "ΟΧΙ";
    QTest::newRow("unknown code") << "City" << "999" << "";
    QTest::newRow("empty code never matches the empty entry") << "City" << "" << "";
    QTest::newRow("empty enumeration code") << "Gender" << "" << "";
    QTest::newRow("unknown list gives the code") << "Clinic" << "5" << "5";
}

void TestW500Patients::refDataDescriptions()
{
    QFETCH(QString, list);
    QFETCH(QString, code);
    QFETCH(QString, description);
    W500Backend b;
    auto vm = makeViewModel(b);
    QVERIFY(load(*vm).isOk());
    QCOMPARE(vm->getRefDataDescription(list, code), description);
}

void TestW500Patients::pagingRequestsTheWrappedPage()
{
    W500Backend b;
    auto vm = makeViewModel(b);
    QVERIFY(load(*vm).isOk());
    // Reads the log anew at each call and returns the page numbers in the order they were sent, so
    // it has to be called before the log is cleared again.
    auto pageKeys = [&b] {
        QList<qint64> out;
        for (const auto &r : b.requestsTo("/patients/list")) {
            const Json body = bodyJson(r);
            out << body["PageKey"].get<qint64>();
        }
        return out;
    };
    b.server.clear();
    vm->lastPage();
    // Each step works from the page the previous load settled on, so the load has to end before
    // the next call.
    QTRY_VERIFY_WITH_TIMEOUT(!vm->loadList->running(), 10000);
    vm->nextPage();
    QTRY_VERIFY_WITH_TIMEOUT(!vm->loadList->running(), 10000);
    vm->previousPage();
    QTRY_VERIFY_WITH_TIMEOUT(!vm->loadList->running(), 10000);
    // The last page is 3. Going on from 3 wraps round to 1, and going back from 1 wraps round to
    // 3.
    QCOMPARE(pageKeys(), (QList<qint64>{3, 1, 3}));

    // 120 records make two pages of 100: the request asks for the new last page.
    b.server.clear();
    vm->setRecordsPerPage(100);
    QTRY_VERIFY_WITH_TIMEOUT(!vm->loadList->running(), 10000);
    const Json body = bodyJson(b.requestsTo("/patients/list").at(0));
    // The list stood on page 3, which no longer exists at 100 a page, so the request must carry 2
    // and not the old number.
    QCOMPARE(body["PageKey"].get<qint64>(), 2);
    QCOMPARE(body["PageMaxSize"].get<qint64>(), 100);
}

// The states are held as int in the table and the test casts the actual value the same way before
// comparing.
void TestW500Patients::accountSyncOutcome_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("state");
    QTest::newRow("ok") << 200 << int(ActionState::idle);
    QTest::newRow("failure") << 500 << int(ActionState::error);
    QTest::newRow("outdated client") << 412 << int(ActionState::updateRequired);
}

void TestW500Patients::accountSyncOutcome()
{
    QFETCH(int, status);
    QFETCH(int, state);
    W500Backend b;
    b.server.on("POST", "/patients/account_sync", FixtureServer::Reply::json("{}", status));
    auto vm = makeViewModel(b);
    QVERIFY(load(*vm).isOk());
    TestWindow win;
    auto *page = new W500PatientsList(vm);
    win.nav->push(page);
    b.server.clear();
    QList<ActionState> seen;
    // Connected after the first load and just before the click, so the first state recorded is the
    // one the click causes.
    connect(vm->actionState, &ActionStateNotifier::changed, this, [&seen](ActionState s) { seen << s; });

    page->list()->toolbar()->syncButton()->click();
    // The list is reloaded once the synchronisation has ended, whatever it answered.
    QTRY_COMPARE_WITH_TIMEOUT(b.requestsTo("/patients/list").size(), size_t(1), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!vm->loadList->running(), 10000);
    QCOMPARE(seen.value(0), ActionState::busy);
    // Read after the reload has ended, which shows that a successful reload does not wipe out the
    // synchronisation's failure.
    QCOMPARE(int(vm->actionState->value()), state);
    const auto sync = b.requestsTo("/patients/account_sync");
    QCOMPARE(sync.size(), size_t(1));
    QVERIFY(sync[0].body.isEmpty());
    // The overlay shows the outcome over the page until its button is pressed.
    QCOMPARE(page->busy()->overlay() != nullptr, state != int(ActionState::idle));
}

void TestW500Patients::syncOvertakenBySessionEnd_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("status");
    // Crosses both answers with each way a session can end, because a late success and a late
    // failure must both be dropped.
    for (const int status : {200, 500})
        for (const QString &how : sessionEnds())
            QTest::addRow("%s, %d", sessionEndText(how), status) << how << status;
}

// A synchronisation whose session ends before it answers reloads nothing
// under the next one, and its outcome is shown to nobody.
void TestW500Patients::syncOvertakenBySessionEnd()
{
    QFETCH(QString, how);
    QFETCH(int, status);
    W500Backend b;
    FixtureServer other;
    ReplyGate gate;
    // The gate holds the answer back until it is released, which lets the test end the session
    // while the request is certainly under way.
    gate.hold(b.server, "POST", "/patients/account_sync", FixtureServer::Reply::json("{}", status));
    auto vm = makeViewModel(b);
    QVERIFY(load(*vm).isOk());
    TestWindow win;
    auto *page = new W500PatientsList(vm);
    win.nav->push(page);
    page->list()->toolbar()->syncButton()->click();
    // The request must have reached the server before the session ends. Otherwise the test would
    // cover a synchronisation that was never sent.
    QTRY_COMPARE_WITH_TIMEOUT(b.requestsTo("/patients/account_sync").size(), size_t(1), 5000);
    b.server.clear();

    // The order matters here: the session ends first and the answer is let through afterwards.
    // `other` supplies the address for the session end, so a stray reload would show up in one of
    // the two logs.
    endSession(how, other.baseUrl());
    gate.release();
    QTRY_VERIFY_WITH_TIMEOUT(!vm->accountSync->running(), 5000);
    // The checks below are for things that must not happen, so the network has to come to rest
    // first. An empty log read too early would prove nothing.
    QVERIFY(networkSettled());
    QVERIFY(b.server.requests().empty());
    QVERIFY(other.requests().empty());
    // Idle is expected for the 500 as well, although the same answer within a living session
    // leaves the error state.
    QCOMPARE(int(vm->actionState->value()), int(ActionState::idle));
    QVERIFY(!vm->lastError());
    QVERIFY(!page->busy()->overlay());
}

void TestW500Patients::pageShowsUpgradeNoticeOn412()
{
    W500Backend b;
    // Registered before any load, so the grid has no earlier rows to keep and must end with a row
    // count of zero.
    b.server.on("POST", "/patients/list", FixtureServer::Reply::json("{}", 412));
    auto vm = makeViewModel(b);
    TestWindow win;
    auto *page = new W500PatientsList(vm);
    win.open(page);
    QVERIFY(load(*vm).isError());
    auto *err = qobject_cast<OVError *>(page->list()->grid()->stateOverlay());
    // The cast gives null when there is no overlay or when it is of another kind, so this check
    // must come before the call on it.
    QVERIFY(err);
    QVERIFY(err->showsUpgradeNotice());
    // Both states are errors, so the strip shows its error view too.
    auto *stripErr = qobject_cast<OVError *>(page->list()->filters()->stateOverlay());
    QVERIFY(stripErr);
    QVERIFY(stripErr->showsUpgradeNotice());
    QCOMPARE(page->list()->grid()->model()->rowCount(), 0);
    saveForGallery(win.window.get(), QStringLiteral("w500_list_412"));
}

void TestW500Patients::stripRoundTripsAppliedFilters()
{
    W500Backend b;
    auto vm = makeViewModel(b);
    ShownList shown(vm);
    auto *page = shown.page;
    QVERIFY(QTest::qWaitForWindowExposed(shown.win.window.get()));
    QVERIFY(load(*vm).isOk());
    OVListScreenFilters *strip = page->list()->filters();
    // Cells are addressed by the position of their filter row: 2 is "NameLike" and 7 is "CityId",
    // in the same order as the keys in the request. Adding or moving a filter row shifts these
    // numbers.
    auto *nameLike = qobject_cast<QLineEdit *>(strip->cellEditor(2));
    QVERIFY(nameLike);
    typeText(nameLike, "Παπα");
    strip->filters()[7]->value = QString("Λάρισα"); // as a choice in the city cell sets it
    QTest::mouseClick(strip->applyButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!vm->loadList->running(), 10000);
    QTRY_COMPARE(strip->grid()->rowCount(), 1);
    // The strip is drawn again from the map: no "%", and the city's name.
    QCOMPARE(strip->cellText(2), QString("Παπα"));
    QCOMPARE(strip->cellText(7), QString("Λάρισα"));
    // The cell shows the name while the filter now holds the key: "Λάρισα" was put in, and
    // applying it turned it into "44". The strip has to translate it back when it draws the cell.
    QCOMPARE(strip->filters()[7]->value, std::optional<QString>("44"));
    saveForGallery(shown.win.window.get(), QStringLiteral("w500_list_filtered"));

    // Reset: empty cells, the default filter, one reload.
    b.server.clear();
    QTest::mouseClick(strip->resetButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!vm->loadList->running(), 10000);
    QCOMPARE(b.requestsTo("/patients/list").size(), size_t(1));
    // Reset returns to the empty object of the first load, not to a full set of null keys.
    QVERIFY(bodyJson(b.requestsTo("/patients/list")[0])["Filter"].empty());
    QTRY_COMPARE(strip->cellText(2), QString());
}

void TestW500Patients::typedDatesInTheStrip_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("sent");    // JSON of "DOBFrom" in the list request; "" when Apply sends nothing
    QTest::addColumn<QString>("refusal"); // what the strip says on Apply, after the column's title
    // The limit comes from the pinned clock, not from the machine's date, so the rows for today
    // and the day after give the same result whenever the tests run.
    const QDate today = PinnedClock::kNow.date();
    const QString format = QStringLiteral("Γράψτε την ημερομηνία ως ηη/μμ/εεεε (π.χ. 05/12/2018).");
    QTest::newRow("a day") << "14/02/2016" << R"("14/02/2016")" << "";
    QTest::newRow("today") << today.toString("dd/MM/yyyy") << QString("\"%1\"").arg(today.toString("dd/MM/yyyy")) << "";
    // Short days and months are accepted and padded in the request: "5/12/2018" leaves as
    // "05/12/2018". A two-digit year is refused as unfinished, and a well-formed day that does not
    // exist has a message of its own.
    QTest::newRow("one-digit day") << "5/12/2018" << R"("05/12/2018")" << "";
    QTest::newRow("short parts") << "1/2/2020" << R"("01/02/2020")" << "";
    QTest::newRow("31 February") << "31/02/2020" << "" << "Η ημερομηνία 31/02/2020 δεν υπάρχει.";
    QTest::newRow("letters") << "abc" << "" << format;
    QTest::newRow("unfinished") << "14/02/20" << "" << format;
    QTest::newRow("dashes") << "14-02-2016" << "" << format;
    QTest::newRow("after the last date") << today.addDays(1).toString("dd/MM/yyyy") << ""
                                         << QString("Η ημερομηνία δεν μπορεί να είναι μετά τις %1.").arg(today.toString("dd/MM/yyyy"));
}

void TestW500Patients::typedDatesInTheStrip()
{
    QFETCH(QString, typed);
    QFETCH(QString, sent);
    QFETCH(QString, refusal);
    W500Backend b;
    auto vm = makeViewModel(b);
    ShownList shown(vm);
    auto *page = shown.page;
    QVERIFY(QTest::qWaitForWindowExposed(shown.win.window.get()));
    QVERIFY(load(*vm).isOk());
    OVListScreenFilters *strip = page->list()->filters();
    // The strip's row is drawn with some delay, so the cell's editor is fetched only once the row
    // is there.
    QTRY_COMPARE(strip->grid()->rowCount(), 1);
    QCOMPARE(strip->filters()[4]->key, QString("DOBFrom"));
    auto *cell = qobject_cast<OVFilterDateCell *>(strip->cellEditor(4));
    QVERIFY(cell);
    // What the strip says where the user looks: a label shown on the page.
    const auto shownMessages = [strip] {
        QStringList texts;
        for (QLabel *label : strip->findChildren<QLabel *>())
            if (label->isVisible() && !label->text().isEmpty())
                texts << label->text();
        return texts;
    };
    const QString said = QStringLiteral("Ημ.γέννησης Από: ") + refusal;

    typeText(cell->lineEdit(), typed);
    // The mark follows the typing, before Apply is pressed. A refused text is marked but left as
    // typed, so the user can correct it.
    QCOMPARE(cell->isMarked(), !refusal.isEmpty());
    QCOMPARE(cell->text(), typed); // what the user typed stays in view
    b.server.clear();
    QTest::mouseClick(strip->applyButton(), Qt::LeftButton);
    if (refusal.isEmpty()) {
        QTRY_VERIFY_WITH_TIMEOUT(!vm->loadList->running(), 10000);
        const auto lists = b.requestsTo("/patients/list");
        QCOMPARE(lists.size(), size_t(1));
        QCOMPARE(QString::fromStdString(bodyJson(lists[0])["Filter"]["DOBFrom"].dump()), sent);
        return;
    }
    // Nothing applied, and why, beside the strip rather than in a tooltip.
    QVERIFY(networkSettled());
    QVERIFY(b.requestsTo("/patients/list").empty());
    QVERIFY2(shownMessages().contains(said), qPrintable(shownMessages().join(QLatin1Char('|'))));
    QCOMPARE(cell->toolTip(), refusal);
    saveForGallery(shown.win.window.get(), QStringLiteral("w500_list_date_refused"));

    // Typed again as a day, the cell is taken, the word goes, and Apply sends it.
    cell->lineEdit()->selectAll();
    typeText(cell->lineEdit(), "1/3/2015");
    QVERIFY(!cell->isMarked());
    // The filter holds the padded form as soon as the typing is accepted, before Apply: "1/3/2015"
    // has become "01/03/2015".
    QCOMPARE(strip->filters()[4]->value, std::optional<QString>("01/03/2015"));
    QVERIFY(!shownMessages().contains(said));
    QTest::mouseClick(strip->applyButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!vm->loadList->running(), 10000);
    const auto lists = b.requestsTo("/patients/list");
    // The log has not been cleared since before the refused attempt, so a count of one covers both
    // presses of Apply and shows again that the first sent nothing.
    QCOMPARE(lists.size(), size_t(1));
    QCOMPARE(QString::fromStdString(bodyJson(lists[0])["Filter"]["DOBFrom"].dump()), QString(R"("01/03/2015")"));
}

void TestW500Patients::doubleClickOpensTheCardAndReselectsOnReturn()
{
    W500Backend b;
    // The detail reply wraps a single row for patient 1009, the one the test opens, so that the
    // card has a record to load.
    b.server.on("POST", "/patients/detail",
                FixtureServer::Reply::json(QByteArray::fromStdString(
                    Json{{"ResultCode", "0"}, {"Data", Json::array({W500Backend::rows(1, 1009)[0]})}}.dump())));
    auto vm = makeViewModel(b);
    TestWindow win(QSize(1280, 800));
    auto *page = new W500PatientsList(vm);
    win.open(page);
    QVERIFY(QTest::qWaitForWindowExposed(win.window.get()));
    QVERIFY(load(*vm).isOk());

    QTableView *view = page->list()->grid()->view();
    // Row 40 holds patient 1009 (ids count down from 1049).
    const QModelIndex cell = page->list()->grid()->model()->index(40, 1);
    QCOMPARE(page->list()->grid()->model()->cellText(40, "Patient"), QString("1009"));
    saveForGallery(win.window.get(), QStringLiteral("w500_list"));
    // Row 40 may lie below the visible part of the table, and the clicks are aimed at the cell's
    // rectangle in the viewport, so it has to be scrolled into view first.
    view->scrollTo(cell);
    // As a user's double click: the press selects, the second press opens.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(cell).center());
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(cell).center());
    QTRY_COMPARE(win.nav->depth(), 2);
    // The id is remembered when the card opens, because the reload on return replaces the rows and
    // a row position would not be a reliable way back.
    QCOMPARE(vm->reselectPatientId, std::optional<qint64>(1009));
    QTRY_COMPARE_WITH_TIMEOUT(b.requestsTo("/patients/detail").size(), size_t(1), 10000);
    QCOMPARE(bodyJson(b.requestsTo("/patients/detail")[0])["Filter"]["Patient"].get<qint64>(), 1009);

    // Back on the list: reloaded, and the patient's row is current again.
    view->setCurrentIndex(page->list()->grid()->model()->index(0, 0));
    view->scrollToTop();
    b.server.clear();
    win.nav->pop();
    QTRY_COMPARE_WITH_TIMEOUT(b.requestsTo("/patients/list").size(), size_t(1), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!vm->loadList->running(), 10000);
    QTRY_COMPARE(view->currentIndex().row(), 40);
    // The double click was on column 1, so column 0 shows that the current cell was set by the
    // reselection and is not left over from the click.
    QCOMPARE(view->currentIndex().column(), 0);
    QVERIFY(view->viewport()->rect().intersects(view->visualRect(view->currentIndex())));
    // The remembered id is used once and then cleared, so a later reload does not pull the
    // selection back to this patient.
    QVERIFY(!vm->reselectPatientId);
}

// The test class is declared in this source file, so the moc output has to be included here, after
// the class, for its meta-object to be compiled in.
QTEST_MAIN(TestW500Patients)
#include "tst_w500_patients.moc"
