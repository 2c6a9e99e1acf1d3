/*
 * Runs the control, duty roster and user panels one at a time in a real window against a local
 * fixture server. A test registers a reply, builds a panel with make(), waits for its load with
 * settle() and then checks the panel's state, the labels it drew and the request the server saw.
 * The reply must be registered before the load that uses it, and a later on() for the same path
 * takes the place of the earlier one. Cases common to the three panels are data-driven through
 * panelCase(); the rest cover figures, column layout and the roster's date handling, late replies
 * and contact buttons.
 */
#include "ui/core/ui/messenger.h"
#include "ui/core/widgets/ov_error.h"
#include "ui/core/widgets/ov_picker_dialogs.h"
#include "ui/screens/dashboard/dashboard_panel.h"
#include "ui/screens/dashboard/duty_roaster_panel.h"
#include "ui/screens/dashboard/tile_grid.h"
#include "ui/screens/dashboard/user_dashboard_panel.h"

#include "app/ui/core/kit_test_util.h"
#include "app/ui/screens/dashboard/dashboard_test_data.h"
#include "support/test_support.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QClipboard>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <functional>
#include <memory>

using namespace dashboard_test;
using Reply = FixtureServer::Reply;

namespace {

const QByteArray kPanelPath = "/screen/dashboard/v2/data";
const QByteArray kRosterPath = "/screen/dashboard/v2/dutyRoaster";
const QByteArray kUserPath = "/screen/userdashboard/data";
// The general text shown for server errors such as 500 and 503, compared as a whole in the
// roster's failure test.
const QString kComm = QStringLiteral("Πρόβλημα επικοινωνίας με τον server. Δοκιμάστε αργότερα.");

// Waits for the panel's load to end.
bool settle(PanelView *panel, int timeoutMs = 5000)
{
    // The spy sees only what is emitted from here on, so call settle() after a load has started
    // and before the event loop runs again. Each call waits for one more load; calling it when
    // nothing is loading times out and returns false.
    QSignalSpy spy(panel, &PanelView::settled);
    return spy.wait(timeoutMs);
}

// Collects the text of every label with the given object name at any depth below root, which lets
// a tile with several values be compared as one list.
QStringList texts(QWidget *root, const QString &name)
{
    QStringList out;
    for (QLabel *l : root->findChildren<QLabel *>(name))
        out << l->text();
    return out;
}

using PanelMaker = std::function<PanelView *(QWidget *)>;

} // namespace

class TestDashboardPanels : public QObject {
    Q_OBJECT
    // "Today" is one fixed day while the tests run.
    PinnedClock _clock;
private Q_SLOTS:
    // Runs before each data row as well. The window starts wider than high (1000 by 700), which
    // the layout checks count as landscape; tests that need another shape resize it before they
    // build the panel.
    void init()
    {
        _server = std::make_unique<FixtureServer>();
        Config::overrideHost(_server->baseUrl());
        // The plus sign in the address is there for userFigures(), which checks how it is encoded
        // in the query.
        signInAs(QStringLiteral("doctor"), QStringLiteral("doc+tor@example.org"));
        _window = std::make_unique<TestWindow>(QSize(1000, 700));
    }
    void cleanup()
    {
        // The window goes first, so the panels are destroyed while the server and the signed-in
        // user still exist.
        _window.reset();
        _server.reset();
        StaffManager::instance().clear();
    }

    void failures_data();
    void failures();
    void leavingWhileLoadingDrawsNothing_data();
    void leavingWhileLoadingDrawsNothing();
    void controlPanelFigures();
    void controlPanelColumns_data();
    void controlPanelColumns();
    void userFigures();
    void userFiguresWithoutOptionalSections();
    void rosterRequestsToday();
    void rosterPickedDay();
    void rosterKeepsRecordWhileNextDayLoads();
    void rosterLateReplyIgnored();
    void rosterFailureHidesHeader();
    void rosterButtons();

private:
    // Creates the panel without a parent and hands it to the navigator. It returns while the panel
    // is still loading, so a caller can look at that state or wait with settle().
    PanelView *make(const PanelMaker &maker)
    {
        auto *panel = maker(nullptr);
        _window->nav->push(panel);
        _window->window->show();
        return panel;
    }

    std::unique_ptr<FixtureServer> _server;
    std::unique_ptr<TestWindow> _window;
};

namespace {

// Ties a panel's endpoint to the function that builds it, so a data row can name a panel by a
// short string.
struct PanelCase {
    QByteArray path;
    PanelMaker maker;
};

PanelCase panelCase(const QString &name)
{
    if (name == QLatin1String("control"))
        return {kPanelPath, [](QWidget *p) { return new DashboardPanel(p); }};
    if (name == QLatin1String("roster"))
        return {kRosterPath, [](QWidget *p) { return new DutyRoasterPanel(p); }};
    // Any name other than "control" and "roster" ends here, so a mistyped row name would test the
    // user panel.
    return {kUserPath, [](QWidget *p) { return new UserDashboardPanel(p); }};
}

} // namespace

void TestDashboardPanels::failures_data()
{
    QTest::addColumn<QString>("panel");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("upgrade");
    QTest::addColumn<QString>("text"); // contained in the error text
    // Five kinds of failure for each of the three panels: an outdated client (412), a server
    // error, an error message sent with status 200, a body that is not JSON, and an entity that
    // does not fit the record.
    for (const char *p : {"control", "roster", "user"}) {
        QTest::addRow("%s 412", p) << p << 412 << QByteArray("{}") << true << "412";
        QTest::addRow("%s 500", p) << p << 500 << QByteArray("{}") << false << kComm;
        // Status 200 without an entity is still a failure, and the message sent by the server is
        // what the user gets to see.
        QTest::addRow("%s no entity", p) << p << 200 << QByteArray(R"({"responseEntity": null, "error": {"errorMessage": "X-λάθος"}})")
                                         << false << "X-λάθος";
        QTest::addRow("%s not json", p) << p << 200 << QByteArray("<html>") << false << "not valid JSON";
        // The figure has the wrong form, text for the user panel and 12.0 for the others, and the
        // remaining keys are missing. The expected text is empty because the wording is not
        // pinned.
        QTest::addRow("%s entity breaks a rule", p)
            << p << 200
            << envelope(QString::fromLatin1(p) == QLatin1String("user") ? nlohmann::ordered_json{{"pricingDetailToday", "1"}}
                                                                         : nlohmann::ordered_json{{"remainingPatients", 12.0}})
            << false << "";
    }
    // The duty roster is read as a whole control-panel record.
    QTest::newRow("roster without the figures")
        << "roster" << 200 << envelope(nlohmann::ordered_json{{"dutyRoasters", nlohmann::ordered_json::array()}}) << false << "";
    // Attendance is not an optional section: leaving out its key fails the whole record, and the
    // error text names the key. An empty list is accepted, as userFiguresWithoutOptionalSections()
    // shows.
    QTest::newRow("user without attendance")
        << "user" << 200 << envelope([] { auto e = userEntity(); e.erase("attendanceBookList"); return e; }()) << false
        << "attendanceBookList";
}

void TestDashboardPanels::failures()
{
    QFETCH(QString, panel);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, upgrade);
    QFETCH(QString, text);
    const PanelCase c = panelCase(panel);
    _server->on("GET", c.path, Reply::json(body, status));
    PanelView *view = make(c.maker);
    // Checked before the event loop has had a chance to deliver the reply, so the panel must still
    // be loading.
    QCOMPARE(view->shows(), PanelView::Shows::Loading);
    QVERIFY(settle(view));
    QCOMPARE(view->shows(), PanelView::Shows::Failure);
    QVERIFY(view->errorView());
    QCOMPARE(view->errorView()->showsUpgradeNotice(), upgrade);
    QVERIFY2(view->errorView()->errorText().contains(text), qPrintable(view->errorView()->errorText()));
    // Every string contains the empty string, so rows with an empty expected text pass the check
    // above without proving anything. This line makes sure that they show some message.
    QVERIFY(!view->errorView()->errorText().isEmpty());
    // No retry on a panel, and no figures drawn from part of a reply.
    QVERIFY(!view->errorView()->retryButton() || !view->errorView()->retryButton()->isVisible());
    // A failed load must leave no record view and no column of figures behind.
    QVERIFY(!view->recordView());
    QVERIFY(view->findChildren<QWidget *>(QStringLiteral("panelColumn")).isEmpty());
}

void TestDashboardPanels::leavingWhileLoadingDrawsNothing_data()
{
    QTest::addColumn<QString>("panel");
    QTest::newRow("control") << "control";
    QTest::newRow("roster") << "roster";
    QTest::newRow("user") << "user";
}

void TestDashboardPanels::leavingWhileLoadingDrawsNothing()
{
    QFETCH(QString, panel);
    const PanelCase c = panelCase(panel);
    // The roster entity holds all the control panel's figures as well, so one body serves both
    // panels.
    QByteArray body = envelope(panel == QLatin1String("user") ? userEntity() : rosterEntity("Κλινική"));
    Reply slow = Reply::json(body);
    slow.delayMs = 300;
    _server->on("GET", c.path, slow);
    QPointer<PanelView> view = make(c.maker);
    // The panel must not be deleted before its request is out, or there would be no reply left to
    // arrive late.
    QTRY_COMPARE(_server->requests().size(), std::size_t(1));
    // Deletes the panel directly, as an owner would, while its request is still open. Running the
    // event loop afterwards would crash or warn if the reply handler still used the panel.
    delete view.data();
    // The reply arrives after the panel is gone; nothing may touch it.
    QVERIFY(networkSettled());
    QVERIFY(!view);
    // Still one request: the abandoned load was not tried again.
    QCOMPARE(_server->requests().size(), std::size_t(1));
}

void TestDashboardPanels::controlPanelFigures()
{
    _server->on("GET", kPanelPath, Reply::json(envelope(panelEntity())));
    auto *view = static_cast<DashboardPanel *>(make([](QWidget *p) { return new DashboardPanel(p); }));
    QVERIFY(settle(view));
    QCOMPARE(view->shows(), PanelView::Shows::Record);
    const auto req = _server->lastRequest();
    // The target includes any query string, so this also shows that the control panel sends no
    // parameters.
    QCOMPARE(req->target, kPanelPath);
    QVERIFY(req->body.isEmpty());
    QCOMPARE(req->header("X-USER-EMAIL"), QByteArray("doc+tor@example.org"));

    QCOMPARE(view->grids().size(), 3);
    // Labels and figures alternate, one list per grid in the order shown. The figure 1234 has no
    // thousands separator here, unlike the amounts on the user panel. In the third grid "Από
    // λίστα" comes from listYesterday (4), and the clinic's incidentsLastYear (8) does not appear.
    const QStringList expected[] = {
        {"Παραμένοντες", "12", "Παραμένοντες χθές", "11", "Παραμένοντες πέρυσι", "9", "Εισαγωγές", "4", "Εισαγωγές χθές",
         "3", "Εισαγωγές πέρυσι", "2", "Εξιτήρια", "5", "Εξιτήρια χθές", "6", "Εξιτήρια πέρυσι", "1234"},
        {"Προσελεύσεις", "42", "Προσελεύσεις χθές", "57", "Προσελεύσεις πέρυσι", "38"},
        {"Παραμένοντες", "9", "Από λίστα", "4", "Παραμένοντες χθές", "11"},
    };
    for (int g = 0; g < 3; ++g) {
        QStringList shown;
        for (QWidget *tile : view->grids()[g]->tiles())
            shown << tile->findChild<QLabel *>(QStringLiteral("label"))->text()
                  << tile->findChild<QLabel *>(QStringLiteral("figure"))->text();
        QCOMPARE(shown, expected[g]);
    }

    // Without the two optional sections their tiles show 0.
    auto bare = panelEntity();
    // One section is left out and the other is null, so both ways of being absent are covered.
    bare.erase("erStats");
    bare["clinicSelvaraStats"] = nullptr;
    _server->on("GET", kPanelPath, Reply::json(envelope(bare)));
    // A second panel is pushed on top of the first, since a panel already loaded would go on
    // showing its old record.
    auto *second = static_cast<DashboardPanel *>(make([](QWidget *p) { return new DashboardPanel(p); }));
    QVERIFY(settle(second));
    // Starts at 1 because the first grid is fed by the required figures, which are still there.
    for (int g = 1; g < 3; ++g)
        for (QWidget *tile : second->grids()[g]->tiles())
            QCOMPARE(tile->findChild<QLabel *>(QStringLiteral("figure"))->text(), QStringLiteral("0"));
}

// The column count runs from 1 to 3. The ratio of width to height follows the shape of the window
// and not the number of columns: 2.0 in landscape, 1.25 in portrait, with a square window counted
// as portrait, so 600 by 600 gives 3 columns at 1.25.
void TestDashboardPanels::controlPanelColumns_data()
{
    QTest::addColumn<QSize>("window");
    QTest::addColumn<int>("columns");
    QTest::addColumn<double>("ratio");
    QTest::newRow("300 wide portrait") << QSize(300, 700) << 2 << 1.25;
    QTest::newRow("2000 wide landscape") << QSize(2000, 900) << 3 << 2.0;
    QTest::newRow("359 wide") << QSize(359, 400) << 2 << 1.25;
    QTest::newRow("100 wide still one column") << QSize(100, 400) << 1 << 1.25;
    QTest::newRow("square is portrait") << QSize(600, 600) << 3 << 1.25;
}

void TestDashboardPanels::controlPanelColumns()
{
    QFETCH(QSize, window);
    QFETCH(int, columns);
    QFETCH(double, ratio);
    _server->on("GET", kPanelPath, Reply::json(envelope(panelEntity())));
    // Resized before the panel is built, so that its first layout already has the size under test.
    _window->window->resize(window);
    auto *view = static_cast<DashboardPanel *>(make([](QWidget *p) { return new DashboardPanel(p); }));
    QVERIFY(settle(view));
    // Lets the layout caused by the new record finish before tile positions are read.
    QCoreApplication::processEvents();
    TileGrid *grid = view->grids().first();
    QCOMPARE(grid->columnCount(), columns);
    // Columns as laid out: the distinct left edges of the tiles.
    QSet<int> lefts;
    // columnCount() is what the grid reports, the left edges are what it did. The first grid has
    // nine tiles, enough to fill a row of three.
    for (QWidget *t : grid->tiles())
        lefts.insert(t->x());
    QCOMPARE(int(lefts.size()), columns);
    const QWidget *tile = grid->tiles().first();
    // At 1.25 a tile 200 wide is 160 high. The tolerance covers rounding to whole pixels.
    QVERIFY(qAbs(double(tile->width()) / tile->height() - ratio) < 0.05);
    // Content is held to 720 px, which matters in the 2000 px row, where it would otherwise spread
    // over the whole window.
    QVERIFY(view->recordView()->width() <= 720);
}

void TestDashboardPanels::userFigures()
{
    _server->on("GET", kUserPath, Reply::json(envelope(userEntity())));
    auto *view = static_cast<UserDashboardPanel *>(make([](QWidget *p) { return new UserDashboardPanel(p); }));
    QVERIFY(settle(view));
    QCOMPARE(view->shows(), PanelView::Shows::Record);
    // The plus must be sent as %2B, because a bare plus in a query is commonly read as a space and
    // the server would look up another address.
    QCOMPARE(_server->lastRequest()->target, QByteArray("/screen/userdashboard/data?user=doc%2Btor%40example.org"));

    QStringList production;
    for (QWidget *t : view->grid(QStringLiteral("Παραγωγή"))->tiles())
        production << t->findChild<QLabel *>(QStringLiteral("value"))->text();
    // Amounts take a dot between thousands, a comma before the decimals and two decimals:
    // 1234567.891 becomes 1.234.567,89 and 0.0 becomes 0,00.
    QCOMPARE(production, (QStringList{"0,00", "1.250,50", "1.234.567,89", "9.310,40"}));

    // The first receipts tile holds five values, those of moneyTransferLast31Days in the order
    // total, tax, toBePaidOff, paidOff, pending.
    QStringList receipts = texts(view->grid(QStringLiteral("Σύνολο εισπράξεων"))->tiles().first(), QStringLiteral("value"));
    QCOMPARE(receipts, (QStringList{"15.600,00", "3.120,00", "2.480,50", "9.999,50", "0,00"}));

    QStringList referrals;
    for (QWidget *t : view->grid(QStringLiteral("Παραπομπές"))->tiles())
        referrals << texts(t, QStringLiteral("value"));
    // Three values per tile: this year, previous year and trend. Only the rank has a trend, so the
    // third value of the other two is blank, and the trend keeps its point and one decimal (2.0)
    // where amounts use a comma.
    QCOMPARE(referrals, (QStringList{"3", "5", "2.0", "48", "41", "", "112", "97", ""}));

    QStringList pending;
    for (QWidget *t : view->grid(QStringLiteral("Εκκρεμή τιμολόγια"))->tiles())
        pending << t->findChild<QLabel *>(QStringLiteral("value"))->text();
    // Sums are written as amounts and counts as plain integers, so the two forms alternate.
    QCOMPARE(pending, (QStringList{"8.650,20", "27", "640,00", "9"}));

    QCOMPARE(texts(view, QStringLiteral("type")), (QStringList{"Εφημερίες", "Άδεια"}));
    QCOMPARE(texts(view, QStringLiteral("total")), (QStringList{"6", "2"}));
    // The notice for an empty list must not exist when there are entries.
    QVERIFY(!view->findChild<QLabel *>(QStringLiteral("emptyAttendance")));

    // Landscape window: production in four columns.
    QCOMPARE(view->grid(QStringLiteral("Παραγωγή"))->columnCount(), 4);
    // The ratio is width to height: receipts tiles are square in landscape and become 0.5 in
    // portrait.
    QCOMPARE(view->grid(QStringLiteral("Σύνολο εισπράξεων"))->ratio(), 1.0);
}

void TestDashboardPanels::userFiguresWithoutOptionalSections()
{
    // Takes away the optional sections both by null and by erasing the key. Attendance is emptied
    // and not erased, since a reply without that key fails as a whole.
    auto e = userEntity();
    e["moneyTransferLast31Days"] = nullptr;
    e.erase("incidentReferrals");
    e.erase("pricingDetailSmallAmountThreshold");
    e["attendanceBookList"] = nlohmann::ordered_json::array();
    _server->on("GET", kUserPath, Reply::json(envelope(e)));
    _window->window->resize(500, 900); // portrait
    auto *view = static_cast<UserDashboardPanel *>(make([](QWidget *p) { return new UserDashboardPanel(p); }));
    QVERIFY(settle(view));
    QCOMPARE(view->shows(), PanelView::Shows::Record);
    // Covers all the receipts tiles, because moneyTransferCurrentYear is already null in the
    // sample and the 31-day section has just been set to null.
    for (QWidget *t : view->grid(QStringLiteral("Σύνολο εισπράξεων"))->tiles())
        for (const QString &v : texts(t, QStringLiteral("value")))
            QCOMPARE(v, UserDashboardPanel::kNoFigure);
    QStringList referrals;
    for (QWidget *t : view->grid(QStringLiteral("Παραπομπές"))->tiles())
        referrals << texts(t, QStringLiteral("value"));
    // Missing referrals are shown as zeros, 0.0 for the trend, whereas missing receipts and
    // pending invoices show kNoFigure. The blanks are the same as with data.
    QCOMPARE(referrals, (QStringList{"0", "0", "0.0", "0", "0", "", "0", "0", ""}));
    for (QWidget *t : view->grid(QStringLiteral("Εκκρεμή τιμολόγια"))->tiles())
        QCOMPARE(t->findChild<QLabel *>(QStringLiteral("value"))->text(), UserDashboardPanel::kNoFigure);
    auto *empty = view->findChild<QLabel *>(QStringLiteral("emptyAttendance"));
    QVERIFY(empty);
    QCOMPARE(empty->text(), QStringLiteral("Κενό παρουσιολόγιο"));
    // Portrait window: two columns, receipts twice as tall as wide.
    QCOMPARE(view->grid(QStringLiteral("Παραγωγή"))->columnCount(), 2);
    QCOMPARE(view->grid(QStringLiteral("Σύνολο εισπράξεων"))->ratio(), 0.5);
}

void TestDashboardPanels::rosterRequestsToday()
{
    _server->on("GET", kRosterPath, Reply::json(envelope(rosterEntity("Κλινική Α"))));
    auto *view = static_cast<DutyRoasterPanel *>(make([](QWidget *p) { return new DutyRoasterPanel(p); }));
    QVERIFY(settle(view));
    const QDate today = PinnedClock::kNow.date();
    // The query carries the day as yyyy-MM-dd, while the label writes it as dd / MM / yyyy. The
    // date pattern is passed explicitly in both, so the machine's locale does not change the
    // digits' order.
    QCOMPARE(_server->lastRequest()->query, QByteArray("date=") + today.toString(u"yyyy-MM-dd").toLatin1());
    QCOMPARE(view->dateLabel()->text(), today.toString(u"dd / MM / yyyy"));
    // One label holds three lines: the clinic's name, the kind of duty and the director after a
    // caption.
    QCOMPARE(view->findChild<QLabel *>(QStringLiteral("clinicDuty"))->text(),
             QStringLiteral("Κλινική Α\nΓενική εφημερία\nΔιευθυντής: Ν. Αλεξίου"));
    QCOMPARE(view->dutyRows().size(), 2);
    QCOMPARE(view->dutyRows()[0]->findChild<QLabel *>(QStringLiteral("title"))->text(), QStringLiteral("Γεώργιος Παπαδόπουλος"));
    // The subtitle joins the service and the specialty, one on each line.
    QCOMPARE(view->dutyRows()[0]->findChild<QLabel *>(QStringLiteral("subtitle"))->text(),
             QStringLiteral("Εφημερεύων παιδίατρος\nΠαιδίατρος"));
    QCOMPARE(view->pickButton()->toolTip(), QStringLiteral("Αλλαγή ημ/νίας"));
    QCOMPARE(view->resetButton()->toolTip(), QStringLiteral("Επαναφορά ημ/νίας"));
    QCOMPARE(view->firstSelectableDay(), QDate(2015, 1, 1));
    // The last day is about a year ahead. One day of slack allows for a year with 29 February in
    // it, which is 366 days long.
    QVERIFY(qAbs(PinnedClock::kNow.date().daysTo(view->lastSelectableDay()) - 365) <= 1);

    // Without a clinic on duty: two empty lines and the director's caption.
    auto e = rosterEntity("x", 0);
    e.erase("clinicDuty");
    _server->on("GET", kRosterPath, Reply::json(envelope(e)));
    // The day is already today, yet resetting it loads again, which is how the new reply gets
    // fetched.
    view->resetDate();
    QVERIFY(settle(view));
    // The clinic's name and kind are empty but their line breaks stay, so the caption remains on
    // the third line.
    QCOMPARE(view->findChild<QLabel *>(QStringLiteral("clinicDuty"))->text(), QStringLiteral("\n\nΔιευθυντής: "));
    QVERIFY(view->dutyRows().isEmpty());
}

void TestDashboardPanels::rosterPickedDay()
{
    _server->on("GET", kRosterPath, Reply::json(envelope(rosterEntity("Κλινική Α"))));
    auto *view = static_cast<DutyRoasterPanel *>(make([](QWidget *p) { return new DutyRoasterPanel(p); }));
    QVERIFY(settle(view));
    // The calendar is a real dialog: pick the first selectable day in it.
    view->pickButton()->click();
    OVDateDialog *dialog = nullptr;
    // The assignment sits inside the polled condition, so the search is repeated until the dialog
    // has been opened and the pointer is kept for the lines below.
    QTRY_VERIFY((dialog = _window->window->findChild<OVDateDialog *>()) != nullptr);
    QCOMPARE(dialog->calendar()->selectedDate(), PinnedClock::kNow.date());
    QCOMPARE(dialog->calendar()->minimumDate(), QDate(2015, 1, 1));
    // Picks the lower limit itself, which proves that the first selectable day is allowed and not
    // just the days after it.
    dialog->calendar()->setSelectedDate(QDate(2015, 1, 1));
    dialog->accept();
    QVERIFY(settle(view));
    // Accepting the dialog starts a new load for the chosen day, and the panel's date and its
    // label follow.
    QCOMPARE(_server->lastRequest()->query, QByteArray("date=2015-01-01"));
    QCOMPARE(view->date(), QStringLiteral("2015-01-01"));
    QCOMPARE(view->dateLabel()->text(), QStringLiteral("01 / 01 / 2015"));

    // A cancelled calendar changes nothing.
    const std::size_t sent = _server->requests().size();
    view->pickButton()->click();
    QTRY_VERIFY((dialog = _window->window->findChild<OVDateDialog *>()) != nullptr);
    dialog->reject();
    QVERIFY(networkSettled());
    // Counted after the network has gone quiet, so a request sent late by the cancelled dialog
    // would be noticed.
    QCOMPARE(_server->requests().size(), sent);
    QCOMPARE(view->date(), QStringLiteral("2015-01-01"));
}

void TestDashboardPanels::rosterKeepsRecordWhileNextDayLoads()
{
    _server->on("GET", kRosterPath, Reply::json(envelope(rosterEntity("Κλινική Α"))));
    auto *view = static_cast<DutyRoasterPanel *>(make([](QWidget *p) { return new DutyRoasterPanel(p); }));
    QVERIFY(settle(view));
    Reply slow = Reply::json(envelope(rosterEntity("Κλινική Β")));
    slow.delayMs = 400;
    // Replaces the fast reply only after the first load is over, so clinic Α is on screen when the
    // slow reply for clinic Β is requested.
    _server->on("GET", kRosterPath, slow);
    const std::size_t before = _server->requests().size();
    view->selectDate(QDate(2020, 2, 29));
    // While the slow reply is on its way.
    QTRY_COMPARE(_server->requests().size(), before + 1);
    // During the reload the panel goes on showing a record and not the loading state. The date
    // label already has the new day, while the clinic below it is still the old one until the
    // reply comes.
    QCOMPARE(view->shows(), PanelView::Shows::Record);
    QCOMPARE(view->dateLabel()->text(), QStringLiteral("29 / 02 / 2020"));
    QVERIFY(view->findChild<QLabel *>(QStringLiteral("clinicDuty"))->text().startsWith(QStringLiteral("Κλινική Α")));
    QVERIFY(settle(view));
    QVERIFY(view->findChild<QLabel *>(QStringLiteral("clinicDuty"))->text().startsWith(QStringLiteral("Κλινική Β")));
    QCOMPARE(view->dateLabel()->text(), QStringLiteral("29 / 02 / 2020"));
}

void TestDashboardPanels::rosterLateReplyIgnored()
{
    // The first day's reply is slow, the second day's fast: only the second is shown.
    _server->on("GET", kRosterPath, [](const FixtureServer::Request &r) {
        // The reply is chosen by the query when the request arrives, so two days can be under way
        // at once with different delays.
        if (r.query == "date=2021-03-01") {
            Reply slow = Reply::json(envelope(rosterEntity("Αργή")));
            slow.delayMs = 500;
            return slow;
        }
        if (r.query == "date=2021-03-02")
            return Reply::json(envelope(rosterEntity("Γρήγορη")));
        return Reply::json(envelope(rosterEntity("Σήμερα")));
    });
    auto *view = static_cast<DutyRoasterPanel *>(make([](QWidget *p) { return new DutyRoasterPanel(p); }));
    QVERIFY(settle(view));
    // One spy spans both selections, so a signal caused by the outdated reply would be counted as
    // well. A new settle() call would see only part of that time.
    QSignalSpy settled(view, &PanelView::settled);
    const std::size_t before = _server->requests().size();
    view->selectDate(QDate(2021, 3, 1));
    // The slow request has to reach the server before the second day is picked, or the two would
    // not overlap.
    QTRY_COMPARE(_server->requests().size(), before + 1);
    view->selectDate(QDate(2021, 3, 2));
    QVERIFY(settled.wait(3000));
    QVERIFY(networkSettled()); // the slow reply has arrived too
    // Two loads were started but only one may report, since the reply for the first day was
    // dropped.
    QCOMPARE(settled.size(), 1);
    // Three requests in all: today's on opening, then 1 March and 2 March. The late reply caused
    // no further one.
    QCOMPARE(_server->requests().size(), std::size_t(3));
    QVERIFY(view->findChild<QLabel *>(QStringLiteral("clinicDuty"))->text().startsWith(QStringLiteral("Γρήγορη")));
    QCOMPARE(view->date(), QStringLiteral("2021-03-02"));

    // A late failure is ignored just the same.
    _server->on("GET", kRosterPath, [](const FixtureServer::Request &r) {
        if (r.query == "date=2021-03-03") {
            Reply slow = Reply::withStatus(500);
            slow.delayMs = 400;
            return slow;
        }
        return Reply::json(envelope(rosterEntity("Τελευταία")));
    });
    view->selectDate(QDate(2021, 3, 3));
    // Goes back to today while 3 March is still open. If its 500 were taken into account, the
    // panel would end in the failure state.
    view->resetDate();
    QVERIFY(settle(view));
    QVERIFY(networkSettled());
    QCOMPARE(view->shows(), PanelView::Shows::Record);
    QVERIFY(view->findChild<QLabel *>(QStringLiteral("clinicDuty"))->text().startsWith(QStringLiteral("Τελευταία")));
}

// A failed reload is treated differently from a slow one: the record and the date header are
// dropped instead of staying on screen.
void TestDashboardPanels::rosterFailureHidesHeader()
{
    _server->on("GET", kRosterPath, Reply::json(envelope(rosterEntity("Κλινική Α"))));
    auto *view = static_cast<DutyRoasterPanel *>(make([](QWidget *p) { return new DutyRoasterPanel(p); }));
    QVERIFY(settle(view));
    _server->on("GET", kRosterPath, Reply::withStatus(503));
    view->selectDate(QDate(2022, 5, 5));
    QVERIFY(settle(view));
    QCOMPARE(view->shows(), PanelView::Shows::Failure);
    QCOMPARE(view->errorView()->errorText(), kComm);
    // The accessors return null, so the header's widgets are gone and not only hidden. Code that
    // reaches for them after a failure must check for this.
    QVERIFY(!view->dateLabel());
    QVERIFY(!view->pickButton());
    QVERIFY(!view->record());
}

void TestDashboardPanels::rosterButtons()
{
    _server->on("GET", kRosterPath, Reply::json(envelope(rosterEntity("Κλινική Α"))));
    auto *view = static_cast<DutyRoasterPanel *>(make([](QWidget *p) { return new DutyRoasterPanel(p); }));
    QVERIFY(settle(view));
    Messenger *messenger = _window->host->messenger();
    QVERIFY(messenger);

    // The first contact has a mobile and an email, the second an empty mobile and a null email, so
    // both forms of a missing value are covered.
    auto *withMobile = view->dutyRows()[0]->findChild<QToolButton *>(QStringLiteral("mobile"));
    auto *without = view->dutyRows()[1]->findChild<QToolButton *>(QStringLiteral("mobile"));
    // The icon's name is read from a dynamic property, because a QIcon cannot be compared by what
    // it shows.
    QCOMPARE(withMobile->property("ovIcon").toString(), QStringLiteral("smartphone"));
    QCOMPARE(without->property("ovIcon").toString(), QStringLiteral("phonelink_off"));

    // Puts a known text on the clipboard first, so that the click without a number can be shown to
    // leave it alone.
    QApplication::clipboard()->setText(QStringLiteral("πριν"));
    without->click();
    QCOMPARE(messenger->currentText(), QStringLiteral("Δεν έχει καταχωρηθεί κινητό τηλέφωνο"));
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("πριν"));
    withMobile->click();
    // With a number present, the click both copies it and shows it in the message.
    QCOMPARE(messenger->currentText(), QStringLiteral("6912345678"));
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("6912345678"));

    auto *noEmail = view->dutyRows()[1]->findChild<QToolButton *>(QStringLiteral("email"));
    QCOMPARE(noEmail->property("ovIcon").toString(), QStringLiteral("unsubscribe"));
    noEmail->click();
    QCOMPARE(messenger->currentText(), QStringLiteral("Δεν έχει καταχωρηθεί email"));
    QCOMPARE(view->dutyRows()[0]->findChild<QToolButton *>(QStringLiteral("email"))->property("ovIcon").toString(),
             QStringLiteral("email"));
}

QTEST_MAIN(TestDashboardPanels)
#include "tst_dashboard_panels.moc"
