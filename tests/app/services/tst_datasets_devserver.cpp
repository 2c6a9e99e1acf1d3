// The dataset protocol against the development backend: every description
// reads, each built screen's default tab lists rows, and the backend refuses
// what the safe form of a filter forbids.

#include "registry.h"
#include "services/legacy/list_detail_service.h"
#include "support/dataset_pages.h"
#include "support/dev_backend.h"
#include "support/pdf_print_recorder.h"
#include "support/scripted_auth.h"
#include "support/test_support.h"
#include "ui/screens/n115/n115_screen.h"
#include "ui/screens/n12/n12_screen.h"
#include "ui/screens/n130/n130_screen.h"
#include "ui/screens/n201/n201_screen.h"
#include "ui/screens/n26/n26_screen.h"
#include "ui/screens/n28/n28_screen.h"
#include "ui/screens/n3/n3_screen.h"
#include "ui/screens/n300/n300_screen.h"
#include "ui/screens/n320/n320_screen.h"
#include "ui/screens/n330/n330_screen.h"
#include "ui/screens/n34/n34_screen.h"
#include "ui/screens/n470/n470_screen.h"
#include "ui/screens/n471/n471_screen.h"
#include "ui/screens/n500/n500_screen.h"
#include "ui/screens/n56/n56_screen.h"
#include "ui/screens/n61/n61_screen.h"
#include "ui/screens/n63/n63_screen.h"
#include "ui/screens/n64/n64_screen.h"
#include "ui/screens/n7/n7_screen.h"
#include "ui/screens/n77/n77_screen.h"
#include "ui/screens/n80/n80_screen.h"
#include "ui/screens/n82/n82_screen.h"

#include "ui/core/ui/navigator.h"
#include "ui/core/ui/ui_host.h"
#include "ui/core/widgets/pdf_viewer_screen.h"
#include "ui/core/ui/ov_modal.h"
#include "ui/n908_discharge/view_model/n908_discharge_view_model.h"
#include "ui/n908_discharge/widgets/n908_discharge_screen.h"
#include "ui/screens/data_set_card_list.h"
#include "ui/screens/detail_screen.h"
#include "ui/screens/list_screen.h"
#include "ui/w201_doctors/view_model/w201_doctor_view_model.h"

#include <QButtonGroup>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QToolButton>
#include <QTimeZone>
#include <QTest>
#include <QVBoxLayout>

using namespace legacy;

namespace {

// Gives the screen entry for a lower-case code. The code must be in one of the tables here,
// because the last lookup dereferences its result and an unknown code would give a null pointer.
const DataSetScreenEntry &devserverEntry(const QString &code)
{
    if (code == QLatin1String("n7"))
        return n7Screen();
    if (code == QLatin1String("n56"))
        return n56Screen();
    // This table holds functions and calls just the one asked for; the table further down holds
    // addresses, so it relies on the entries living as long as the program.
    static const QHash<QString, const DataSetScreenEntry &(*)()> more{
        {QStringLiteral("n64"), n64Screen},   {QStringLiteral("n82"), n82Screen},   {QStringLiteral("n470"), n470Screen},
        {QStringLiteral("n471"), n471Screen}, {QStringLiteral("n300"), n300Screen}, {QStringLiteral("n320"), n320Screen},
        {QStringLiteral("n330"), n330Screen}, {QStringLiteral("n26"), n26Screen},   {QStringLiteral("n34"), n34Screen},
        {QStringLiteral("n80"), n80Screen},
    };
    // A code that is not in the table gives a null function pointer, which lets the lookup go on
    // to the next table.
    if (const auto screen = more.value(code))
        return screen();
    static const QHash<QString, const DataSetScreenEntry *> entries{
        {"n7", &n7Screen()},     {"n56", &n56Screen()},   {"n61", &n61Screen()}, {"n63", &n63Screen()},
        {"n115", &n115Screen()}, {"n77", &n77Screen()},   {"n12", &n12Screen()}, {"n28", &n28Screen()},
        {"n130", &n130Screen()}, {"n201", &n201Screen()}, {"n3", &n3Screen()},   {"n500", &n500Screen()},
    };
    return *entries.value(code);
}

// A raw exec request, for what the client never sends.
HttpResponse rawExec(const QByteArray &body)
{
    // The body goes out as it stands and the reply comes back with its status and body unread, so
    // a test can look at a refusal directly. The host is the one set in initTestCase.
    return await(httpClient().post(SessionScope(), QUrl(Config::host() + "/db/dataset/exec"), service::jsonContentType, body));
}

// A window with the page stack, as the dashboard pushes pages on it.
struct DatasetWindow {
    // The order of these members matters: the stack takes the window as parent, the navigator
    // takes the stack, and the host is given both.
    QWidget window;
    QStackedWidget *stack = new QStackedWidget(&window);
    Navigator *nav = new Navigator(stack);
    UiHost host{&window, nav};
    DatasetWindow()
    {
        auto *lay = new QVBoxLayout(&window);
        lay->setContentsMargins(0, 0, 0, 0);
        lay->addWidget(stack);
        // An empty page lies at the bottom, as the tests open their first screen from
        // nav->current() and need a page there.
        nav->push(new QWidget);
        UiHost::install(&host);
        window.resize(480, 760);
        window.show();
    }
    // The installed pointer leads to a member of this object, so it is withdrawn before the
    // members are destroyed.
    ~DatasetWindow() { UiHost::install(nullptr); }
    // After the posted layout and show events, as the user sees it.
    void shoot(const QString &name)
    {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        // The result of saving is not checked: the pictures are for looking at, and one that
        // cannot be written does not fail the test.
        window.grab().save(QStringLiteral("/tmp/wt20_%1.png").arg(name));
    }
};

} // namespace

// One backend serves all the tests and is started once, before the first. Tests that write to it,
// such as the new doctor or the remark, do so in the same backend the later ones read, so checks
// on counts and contents should allow for that.
class TestDatasetsDevserver : public QObject {
    Q_OBJECT
    DevBackend backend;
    ScriptedAuth auth{backendDoctor(QStringLiteral("100000000000000000101"))};

private Q_SLOTS:
    void initTestCase()
    {
        // A skip in initTestCase skips every test of the class, so a build without the backend
        // reports no failures here.
        if (DevBackend::program().isEmpty())
            QSKIP("the development backend is not part of this build");
        QVERIFY2(backend.start({"--quiet"}), backend.output().constData());
        // The address is taken after the start has succeeded and before signing in, since the
        // sign-in and all later requests go to this host.
        Config::overrideHost(backend.baseUrl());
        // The backend's own staff record: the lists that name the user name him as it does.
        QVERIFY(signInFromBackend(QStringLiteral("g.papadopoulos@orvanta.test")));
        AuthService::setInstance(&auth);
    }
    // The service was given the address of a member of this class, so it is reset before the test
    // object goes away.
    void cleanupTestCase() { AuthService::setInstance(nullptr); }

    void descriptionsRead_data()
    {
        QTest::addColumn<QString>("name");
        // Every list dataset, and every detail dataset but the attendance book's.
        for (const char *code : {"N3", "N7", "N12", "N26", "N28", "N34", "N56", "N61", "N63", "N64", "N77", "N80", "N82", "N115",
                                 "N130", "N201", "N300", "N320", "N330", "N470", "N471", "N500"}) {
            // Dataset names are the code with a suffix, so "N7" gives N7List and N7Detail.
            const QString list = QString::fromLatin1(code) + QStringLiteral("List");
            QTest::newRow(qPrintable(list)) << list;
            // qstrcmp gives 0 for equal text, so N61 gets its list row alone. The 22 codes make 22
            // lists and 21 details, 43 rows in all.
            if (qstrcmp(code, "N61") != 0) {
                const QString detail = QString::fromLatin1(code) + QStringLiteral("Detail");
                QTest::newRow(qPrintable(detail)) << detail;
            }
        }
    }
    void descriptionsRead()
    {
        QFETCH(QString, name);
        const auto model = await(ListDetailService::fetchData(name));
        QVERIFY2(model.isOk(), qPrintable(model.errorText()));
        // A reply can be read without error and still describe nothing, so the columns are checked
        // as well.
        QVERIFY(!model.value().dataSet.columns.isEmpty());
    }

    // The default tokens list rows through the screen's own field table, and
    // a row's key opens its detail.
    void defaultTabsListRows_data()
    {
        QTest::addColumn<QString>("code");
        QTest::newRow("n7") << "n7";
        QTest::newRow("n56") << "n56";
        QTest::newRow("n61") << "n61";
        for (const char *code : {"n64", "n82", "n470", "n471", "n300", "n320", "n330", "n26", "n34", "n80"})
            QTest::newRow(code) << code;
        for (const char *code : {"n63", "n115", "n77", "n12", "n28", "n130", "n201", "n3", "n500"})
            QTest::newRow(code) << QString::fromLatin1(code);
    }
    void defaultTabsListRows()
    {
        QFETCH(QString, code);
        const DataSetScreenEntry &entry = devserverEntry(code);
        const ListService list{entry.listDataSet};
        // The default filters are built from the current identity, so the rows found here depend
        // on the sign-in done in initTestCase.
        const auto page = await(list.fetchRows(entry.defaultFilters(entry.currentIdentity()), 1, *entry.fields));
        QVERIFY2(page.isOk(), qPrintable(page.errorText()));
        QVERIFY(page.value().totalRecords > 0);
        QVERIFY(!page.value().entities.isEmpty());
        // A page holds at most twenty rows, while totalRecords counts the matches on all pages and
        // may be larger.
        QVERIFY(page.value().entities.size() <= 20);
        // A screen without a detail dataset, such as the attendance book, has no more to check.
        if (!entry.detailDataSet)
            return;
        const ListDetailService service{entry.listDataSet, entry.detailDataSet};
        const qint64 key = page.value().entities.first().key();
        // The key of the first row is sent back as a filter on the key column. Exactly one row
        // must return: none would mean the list and the detail disagree on the key, two that the
        // column does not identify a row.
        const auto rows = await(service.fetchDetail({DataSetFilter::compare(*entry.keyColumn, Comparison::Equal, QString::number(key))}));
        QVERIFY2(rows.isOk(), qPrintable(rows.errorText()));
        QCOMPARE(rows.value().size(), 1);
    }

    // From an N320 card the debit note of the case is made and handed to the
    // print dialog; the card passes its code as the number it writes, which
    // the backend knows. The case has a debit note already, so the user is
    // asked first and makes a new one.
    void n320DebitNoteReachesThePrintDialog()
    {
        // Made before anything is clicked, so that it is there to take the job when the document
        // is ready.
        PdfPrintRecorder printer;
        DatasetWindow w;
        Screens::navigateToScreen(w.nav->current(), QStringLiteral("n320"));
        auto *list = qobject_cast<ListScreen *>(w.nav->current());
        QVERIFY(list);
        // Rows can be there before their cards are built, and card(0) is null until then, so the
        // wait asks for both.
        QTRY_VERIFY_WITH_TIMEOUT(list->cards()->rowCount() > 0 && list->cards()->card(0), 10000);
        const QString code = list->cards()->row(0).text(QStringLiteral("nps"));
        // The code is passed on as a number, and a leading zero would be lost on the way: "0123"
        // would come back as 123.
        QVERIFY(!code.isEmpty() && !code.startsWith(QLatin1Char('0')));
        auto *debit = list->cards()->card(0)->findChild<QPushButton *>(QStringLiteral("CaseDebitNote"));
        QVERIFY(debit);
        debit->click();
        // Looks through the open dialogs anew at each call and gives null until the button is
        // there, so the wait below can poll it.
        const auto createNew = [&w]() -> QPushButton * {
            for (OVModal *modal : OVModal::shownIn(&w.window))
                for (QPushButton *b : modal->findChildren<QPushButton *>())
                    if (b->text() == QStringLiteral("Δημιουργία νέου"))
                        return b;
            return nullptr;
        };
        QTRY_VERIFY_WITH_TIMEOUT(createNew(), 15000);
        // Nothing may be printed while the question is still open; the single job must come from
        // the click that follows.
        QCOMPARE(printer.jobs.size(), 0);
        createNew()->click();
        QTRY_COMPARE_WITH_TIMEOUT(printer.jobs.size(), 1, 15000);
        // Every PDF file begins with these characters, so an error text handed over as a document
        // would be caught.
        QVERIFY(printer.jobs.first().pdf.startsWith("%PDF"));
        // Printing opens no page of its own: the user is still on the list.
        QCOMPARE(w.nav->current(), list);
    }

    // Referrals invited outside the five days either side of today show when
    // their case is not yet discharged or was discharged within those days.
    void n26DefaultWindow()
    {
        const DataSetScreenEntry &entry = n26Screen();
        const auto page = await(N26Service.fetchRows(entry.defaultFilters(QStringLiteral("g.papadopoulos@orvanta.test")), 1, *entry.fields));
        QVERIFY2(page.isOk(), qPrintable(page.errorText()));
        QList<qint64> keys;
        for (const DataSetRow &row : page.value().entities)
            keys << row.key();
        QVERIFY(keys.contains(2625)); // discharged two days ago
        QVERIFY(keys.contains(2627)); // not discharged
        // Neither rule lets this one in: its invitation is outside the window and its discharge,
        // twenty days back, is too.
        QVERIFY(!keys.contains(2626)); // discharged twenty days ago
        // This one is in by its invitation date, as three days ago lies within the five.
        QVERIFY(keys.contains(2601)); // invited three days ago
    }

    // Today's Σελβάρα entries only: the sample's rows of other days and the
    // deleted one stay out.
    void n56DefaultIsTodayNotDeleted()
    {
        const auto page = await(N56Service.fetchRows(n56Screen().defaultFilters({}), 1, *n56Screen().fields));
        QVERIFY(page.isOk());
        // The backend's "today" is the clinic's, in Athens.
        const QString today = QDateTime::currentDateTimeUtc()
                                  .toTimeZone(QTimeZone("Europe/Athens"))
                                  .date()
                                  .toString(QStringLiteral("dd/MM/yyyy"));
        // The column may carry a time after the date, so the start of the text is compared. The
        // Athens date matters near midnight: at 22:30 UTC in winter it is already 00:30 of the
        // next day there.
        for (const DataSetRow &row : page.value().entities)
            QVERIFY2(row.text("admissionDate").startsWith(today), qPrintable(row.text("admissionDate")));
        // The same list without filters must be longer, which shows that the default filters left
        // something out and that the check above was not met by a sample of today's rows alone.
        const auto all = await(N56Service.fetchRows({}, 1, *n56Screen().fields));
        QVERIFY(all.value().totalRecords > page.value().totalRecords);
    }

    // N7 has more than two pages of codes.
    void n7Pages()
    {
        const auto page3 = await(N7Service.fetchRows(n7Screen().defaultFilters({}), 3, *n7Screen().fields));
        QVERIFY(page3.isOk());
        // Pages of twenty put rows 41 to 60 on the third. A total of 47 gives seven rows here, and
        // a total of 75 gives the full twenty.
        QVERIFY(page3.value().totalRecords > 40);
        // The third page holds the codes after the first forty, twenty at most.
        QCOMPARE(page3.value().entities.size(), std::min<qsizetype>(20, page3.value().totalRecords - 40));
    }

    void everyDateExpressionIsAccepted_data()
    {
        QTest::addColumn<int>("moment");
        // Runs over the enum by number, so it relies on values without gaps from 0 and on
        // GreekNowMinus10 being the last. A value added after that one needs this bound moved.
        for (int m = 0; m <= int(DataSetDateExpression::GreekNowMinus10); ++m)
            QTest::newRow(qPrintable(QString::number(m))) << m;
    }
    void everyDateExpressionIsAccepted()
    {
        QFETCH(int, moment);
        const auto page = await(N56Service.fetchRows({DataSetFilter::dateExpression("Ημερομηνία*", Comparison::AtMost, DataSetDateExpression(moment))}, 1, *n56Screen().fields));
        // What is checked is that the backend accepts the expression; an empty page passes too,
        // since the rows depend on the day.
        QVERIFY2(page.isOk(), qPrintable(page.errorText()));
    }

    // As a user: open the list from its route, search, switch tabs, open the
    // first card, and (N56) a document link.
    void screensAsAUserSeesThem_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("search");
        // Each search text has to match at least one row of its screen's sample data, because the
        // test asks for rows after the search. A change to the sample may need a change here.
        QTest::newRow("n7") << "n7" << "J0";
        QTest::newRow("n56") << "n56" << "Σοφία";
        QTest::newRow("n61") << "n61" << "Μαρία";
        for (const char *code : {"n82", "n470", "n471", "n300", "n320", "n330", "n34", "n80"})
            QTest::newRow(code) << code << "Σοφία";
        QTest::newRow("n64") << "n64" << "Δημητρίου";
        QTest::newRow("n26") << "n26" << "Ελένη";
        QTest::newRow("n63") << "n63" << "Παπαδ";
        QTest::newRow("n115") << "n115" << "70001";
        QTest::newRow("n77") << "n77" << "Νικόλαος";
        QTest::newRow("n12") << "n12" << "Σοφία";
        QTest::newRow("n28") << "n28" << "Σοφία";
        QTest::newRow("n130") << "n130" << "Λαμπρόπουλος";
        QTest::newRow("n201") << "n201" << "Μαρία";
        QTest::newRow("n3") << "n3" << "Σοφία";
        QTest::newRow("n500") << "n500" << "Σοφία";
    }
    void screensAsAUserSeesThem()
    {
        QFETCH(QString, code);
        QFETCH(QString, search);
        DatasetWindow w;
        Screens::navigateToScreen(w.nav->current(), code);
        auto *list = qobject_cast<ListScreen *>(w.nav->current());
        QVERIFY(list);
        QTRY_VERIFY_WITH_TIMEOUT(list->cards()->rowCount() > 0, 10000);
        w.shoot(code + "_list");
        list->searchBox()->setText(search);
        QTest::keyClick(list->searchBox(), Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(list->state().phase() == ListScreenState::Phase::Loaded, 10000);
        QVERIFY(list->cards()->rowCount() > 0);
        // The filter tab is the last: N320 has the whole clinic between.
        const int filterTab = int(list->tabs()->buttons().size()) - 1;
        // Searching moves the selection to the filter tab by itself; no tab has been clicked yet.
        QCOMPARE(list->tabs()->checkedId(), filterTab);
        w.shoot(code + "_search");
        list->tabs()->button(filterTab)->click(); // the dialog's field holds the search text
        QTRY_VERIFY_WITH_TIMEOUT(list->state().phase() == ListScreenState::Phase::Loaded, 10000);
        QVERIFY(list->cards()->rowCount() > 0);
        list->searchCloseButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(list->state().phase() == ListScreenState::Phase::Loaded && list->cards()->rowCount() > 0, 10000);
        // Closing the search drops its filter and goes back to the first tab.
        QCOMPARE(list->tabs()->checkedId(), 0);
        if (code == QLatin1String("n61")) {
            QTest::mouseClick(list->cards()->card(0), Qt::LeftButton);
            QCOMPARE(w.nav->current(), list); // no detail
            return;
        }
        // The last index is 2 when there are three tabs: the user's own rows, the whole clinic and
        // the filter. With two tabs it is 1 and this part is passed over.
        if (filterTab == 2) {
            // The whole clinic: every row, more than the user's own.
            const qint64 own = list->state().totalRecords();
            list->tabs()->button(1)->click();
            QTRY_VERIFY_WITH_TIMEOUT(list->state().phase() == ListScreenState::Phase::Loaded, 10000);
            QVERIFY(list->state().totalRecords() > own);
            w.shoot(code + "_clinic");
            list->tabs()->button(0)->click();
            // The loaded phase alone could still be that of the clinic's list, so the wait also
            // asks for the first tab's total to be back.
            QTRY_VERIFY_WITH_TIMEOUT(list->state().phase() == ListScreenState::Phase::Loaded && list->state().totalRecords() == own, 10000);
        }
        if (code == QLatin1String("n470") || code == QLatin1String("n471")) {
            // The card's link button shows the stored picture or PDF.
            QPushButton *open = nullptr;
            // The loop keeps the last button it finds in the card.
            for (auto *b : list->cards()->card(0)->findChildren<QPushButton *>())
                open = b;
            QVERIFY(open);
            open->click();
            // A picture is shown in a dialog over the list and a PDF on a page of its own, so
            // either one ends the wait.
            QTRY_VERIFY_WITH_TIMEOUT(w.window.findChild<OVModal *>() || qobject_cast<PdfViewerScreen *>(w.nav->current()), 10000);
            QVERIFY(networkSettled());
            w.shoot(code + "_opened");
            // The two are left in different ways: a dialog is closed, while the viewer is a page
            // on the stack and is popped.
            if (auto *modal = w.window.findChild<OVModal *>())
                modal->close();
            else
                w.nav->pop();
            // The list has to be the current page again before its card is clicked below.
            QTRY_COMPARE_WITH_TIMEOUT(w.nav->current(), list, 5000);
        }
        QTest::mouseClick(list->cards()->card(0), Qt::LeftButton);
        auto *detail = qobject_cast<DetailScreen *>(w.nav->current());
        QVERIFY(detail);
        // The detail must belong to the card that was clicked, not merely be some detail page.
        QCOMPARE(qint64(detail->pk()), list->cards()->row(0).key());
        QTRY_VERIFY_WITH_TIMEOUT(detail->content(), 10000);
        w.shoot(code + "_detail");
        if (code == QLatin1String("n320")) {
            // The page is longer than the window, so it is scrolled to its end for a second
            // picture.
            for (auto *area : detail->findChildren<QScrollArea *>())
                area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
            w.shoot(code + "_detail_end");
            // The detail's "Εξιτήριο" opens the case's discharge page.
            QPushButton *discharge = detail->content()->findChild<QPushButton *>(QStringLiteral("CaseDischarge"));
            QVERIFY(discharge);
            QVERIFY(discharge->isEnabled());
            discharge->click();
            QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<N908DischargeScreen *>(w.nav->current()), 10000);
            QVERIFY(networkSettled());
            w.shoot(code + "_discharge");
        }
        if (code != QLatin1String("n56"))
            return;
        QPushButton *pdf = nullptr;
        // The button is found by its label, so changing that text on the screen breaks this step.
        for (auto *b : detail->content()->findChildren<QPushButton *>())
            if (b->text() == QStringLiteral("Προβολή PDF"))
                pdf = b;
        QVERIFY(pdf);
        pdf->click();
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<PdfViewerScreen *>(w.nav->current()), 10000);
        QVERIFY(networkSettled());
        w.shoot(code + "_pdf");
    }

    // N320's "Κλινική" tab is the clinic's in-patients: every open case the
    // discharge module offers, once. N300's filter dialog finds each of them
    // by the child's name.
    void theCaseListsAreTheClinicsOpenCases()
    {
        auto discharge = registry().get<N908DischargeViewModel>();
        await(discharge->loadHospCases->execute());
        // The result is tested for presence first, as there is none to ask if the command did not
        // finish.
        QVERIFY(discharge->loadHospCases->result() && discharge->loadHospCases->result()->isOk());
        QList<qint64> open;
        for (const HospCase &c : discharge->hospCases())
            open << c.npsCode.value_or(QString()).toLongLong();
        // More than twenty cases means more than one page, so the comparison below also covers the
        // reading of later pages.
        QVERIFY(open.size() > 20);
        const auto clinic = allDatasetRows(n320Screen().listDataSet, {}, *n320Screen().fields);
        QVERIFY2(clinic.isOk(), qPrintable(clinic.errorText()));
        QList<qint64> listed;
        for (const DataSetRow &row : clinic.value())
            listed << row.integer("nps");
        // Both lists are sorted because their order does not matter, but repeats still do: 5, 5, 7
        // is not equal to 5, 7, so a case listed twice fails.
        std::sort(open.begin(), open.end());
        std::sort(listed.begin(), listed.end());
        QCOMPARE(listed, open);

        // Patients can share a name, so the search may find several rows; it is enough that the
        // code of this case is among them.
        for (const HospCase &c : discharge->hospCases()) {
            const QString name = c.patientName.value_or(QString());
            const auto found = allDatasetRows(n300Screen().listDataSet, {DataSetFilter::field("Ονοματεπώνυμο ασθενή*", name)},
                                              *n300Screen().fields);
            QVERIFY2(found.isOk(), qPrintable(found.errorText()));
            QStringList codes;
            for (const DataSetRow &row : found.value())
                codes << row.text("npsCode");
            QVERIFY2(codes.contains(c.npsCode.value_or(QString())), qPrintable(name + ": " + codes.join(", ")));
        }
    }

    // A doctor added to the doctors register (W201) is in the register's
    // dataset screen (N201) with the numbers typed.
    void aDoctorAddedInTheRegisterIsListed()
    {
        auto card = W201DoctorViewModel::fromRegistry(registry());
        // No doctor is named before loading, so the card starts as a new one and storing it adds
        // to the register.
        await(card->loadDoctor->execute());
        QVERIFY(!card->loadError());
        card->updateField(QStringLiteral("DoctorName"), Json("Δρ. Ζαχαρίου Ανθή"));
        card->updateField(QStringLiteral("DoctorMobile"), Json("6941234567"));
        card->updateField(QStringLiteral("DoctorEmail"), Json("a.zachariou@example.gr"));
        await(card->storeDoctor->execute());
        QVERIFY2(card->errors().isEmpty() && !card->storeFailure(),
                 qPrintable(card->errors().join('\n') + card->storeFailure().value_or(QString())));
        // The key given by the store must be there, since the search below dereferences it.
        QVERIFY(card->doctor());
        const auto rows = defaultTabRows(n201Screen());
        QVERIFY2(rows.isOk(), qPrintable(rows.errorText()));
        // The row is looked up by key and not by name, as two doctors may have the same name.
        const auto added = std::find_if(rows.value().begin(), rows.value().end(),
                                        [&card](const DataSetRow &row) { return row.key() == *card->doctor(); });
        QVERIFY(added != rows.value().end());
        QCOMPARE(added->text("doctorName"), QStringLiteral("Δρ. Ζαχαρίου Ανθή"));
        QCOMPARE(added->text("doctorMobile"), QStringLiteral("6941234567"));
        QCOMPARE(added->text("doctorEmail"), QStringLiteral("a.zachariou@example.gr"));
    }

    // Every note in the archive of notes (N82) opens a document: its own, or
    // the note document of its case.
    void everyNoteOpensADocument()
    {
        const auto rows = defaultTabRows(n82Screen());
        QVERIFY2(rows.isOk(), qPrintable(rows.errorText()));
        QVERIFY(!rows.value().isEmpty());
        // The message gives the key of the row without a link, so the note can be found in the
        // sample data.
        for (const DataSetRow &row : rows.value())
            QVERIFY2(!row.text("noteLink").isEmpty(), qPrintable(QString::number(row.key())));
    }

    // A remark sent from the run's account is there after the list reloads.
    void n77RemarkKeptAfterAReload()
    {
        DatasetWindow w;
        Screens::navigateToScreen(w.nav->current(), QStringLiteral("n77"));
        auto *list = qobject_cast<ListScreen *>(w.nav->current());
        QVERIFY(list);
        // Waits for built cards and not just rows, as the button clicked next is inside a card.
        QTRY_VERIFY_WITH_TIMEOUT(list->cards()->builtCards() > 0, 10000);
        const qint64 key = list->cards()->row(0).key();
        const QString before = list->cards()->row(0).text("details");
        list->cards()->card(0)->findChild<QPushButton *>(QStringLiteral("N77RemarksButton"))->click();
        auto *dialog = w.window.findChild<N77RemarksDialog *>();
        QVERIFY(dialog);
        // The time in milliseconds makes the text different on each run, so a remark left by an
        // earlier one cannot satisfy the check at the end.
        const QString text = QStringLiteral("Έλεγχος %1").arg(QDateTime::currentMSecsSinceEpoch());
        dialog->field()->setPlainText(text);
        // The spy is set up before the click so that the reply cannot come unseen.
        QSignalSpy replied(dialog, &N77RemarksDialog::replied);
        dialog->sendButton()->click();
        QVERIFY(replied.wait(10000));
        QCOMPARE(replied.first().first().toBool(), true);
        w.shoot(QStringLiteral("n77_remarks"));
        dialog->closeButton()->click();
        list->refresh();
        QTRY_VERIFY_WITH_TIMEOUT(list->state().phase() == ListScreenState::Phase::Loaded && list->cards()->builtCards() > 0, 10000);
        // The row must still be the first one after the reload, or the texts before and after
        // would belong to different cases.
        QCOMPARE(list->cards()->row(0).key(), key);
        const QString after = list->cards()->row(0).text("details");
        QVERIFY2(after.endsWith(QStringLiteral(" -- ") + text), qPrintable(after));
        // A new remark is added after the old ones on a line of its own. With "A" stored before,
        // the text becomes "A", a line break, then the new entry ending in " -- " and the text
        // sent; with nothing before, it begins with the user's name.
        QVERIFY(after.startsWith(before.isEmpty() ? QStringLiteral("Γεώργιος Παπαδόπουλος ") : before + QStringLiteral("\r\n")));
    }

    // The update's own refusals: an unknown case and a missing user.
    void n77UpdateRefusals_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        // The user is given and the body is well formed, so the 404 can only be about the id. In
        // the query %40 is the @ of the address.
        QTest::newRow("unknown id") << "?currentUser=g.papadopoulos%40orvanta.test" << QByteArray(R"({"id":"99","arbitrationDetailComments":"x"})") << 404;
        // Here the id is that of a case and the user is left out, so the status is 400 and not
        // 404.
        QTest::newRow("no currentUser") << "" << QByteArray(R"({"id":"7701","arbitrationDetailComments":"x"})") << 400;
    }
    void n77UpdateRefusals()
    {
        QFETCH(QString, query);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QNetworkRequest request(QUrl(Config::host() + QStringLiteral("/screen/n77/update") + query));
        request.setRawHeader("Content-Type", "application/json; charset=UTF-8");
        const HttpResponse reply = await(httpClient().send(SessionScope(), "PUT", request, body));
        QCOMPARE(reply.statusCode, status);
    }

    void refusals_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("named");
        // A filter in the form the client sends. Each row below copies it and changes the part
        // under test. QByteArray::replace does nothing when the text is not found, so the searched
        // pieces must match this literal character for character.
        const QByteArray token = R"({"operator":"","column":"Deleted","value":"x","useLike":false,"useIsNull":false,"useIsNotNull":false,"valueAsIs":false,"withOperator":"="})";
        QTest::newRow("unknown dataset") << QByteArray(R"({"datasetId":"N999List","filters":[],"paging":{"pageKey":1,"pageSize":20}})") << "N999List";
        QByteArray column = token;
        column.replace("\"Deleted\"", "\"Password\"");
        QTest::newRow("unknown column") << QByteArray("{\"datasetId\":\"N7List\",\"filters\":[" + column + "],\"paging\":{\"pageKey\":1,\"pageSize\":20}}") << "Password";
        QByteArray op = token;
        op.replace("\"withOperator\":\"=\"", "\"withOperator\":\"= 1 OR 1 =\"");
        QTest::newRow("operator outside the set") << QByteArray("{\"datasetId\":\"N7List\",\"filters\":[" + op + "],\"paging\":{\"pageKey\":1,\"pageSize\":20}}") << "= 1 OR 1 =";
        QByteArray asIs = token;
        // Two changes are needed: the flag makes the backend take the value as an expression, and
        // the value is then one that is not among those allowed.
        asIs.replace("\"valueAsIs\":false", "\"valueAsIs\":true").replace("\"value\":\"x\"", "\"value\":\"GETDATE(); DROP TABLE T\"");
        QTest::newRow("as-is value outside the set") << QByteArray("{\"datasetId\":\"N7List\",\"filters\":[" + asIs + "],\"paging\":{\"pageKey\":1,\"pageSize\":20}}") << "DROP TABLE";
    }
    void refusals()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, named);
        const HttpResponse reply = rawExec(body);
        QCOMPARE(reply.statusCode, 400);
        // The reply must name what was refused. A 400 for another reason, such as a body that
        // cannot be parsed, would not contain it and so would not pass.
        QVERIFY2(QString::fromUtf8(reply.body).contains(named), reply.body.constData());
    }
};

// The tests show real widgets and take pictures of them, so they need the full application object
// and not the one without a GUI.
QTEST_MAIN(TestDatasetsDevserver)
#include "tst_datasets_devserver.moc"
