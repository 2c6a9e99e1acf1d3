/*
 * Drives the dashboard page, its menu and its avatar in a real window, with a local fixture server
 * in place of the backend. Each test starts with a new server, Config pointed at it and a
 * signed-in staff member who has no restrictions. A test that needs restrictions or a photo signs
 * in again before it builds the widgets, and one that needs data registers its replies before the
 * panel loads. Pages are pushed on the test window's navigator and then checked through their
 * accessors, their signals and the requests that the server recorded.
 */
#include "models/legacy/navigation.h"
#include "ui/screens/dashboard/dashboard.h"
#include "ui/screens/dashboard/dashboard_menu.h"
#include "ui/screens/dashboard/dashboard_panel.h"
#include "ui/screens/dashboard/tile_grid.h"

#include "app/ui/core/kit_test_util.h"
#include "app/ui/screens/dashboard/dashboard_test_data.h"
#include "support/test_support.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QApplication>
#include <QScrollArea>
#include <QSignalSpy>
#include <QScopeGuard>
#include <QTest>
#include <QToolButton>

#include <memory>

using Reply = FixtureServer::Reply;

namespace {

// Replaces the signed-in staff member as a whole, so a second call in the same test leaves nothing
// of the first one's restrictions or photo. Without a photo argument the staff member has no photo
// address at all, which differs from an empty one.
void signInRestricting(const QStringList &keys, std::optional<QString> photo = std::nullopt)
{
    legacy::Staff s;
    s.staffName = QStringLiteral("doctor");
    s.staffRealName = QStringLiteral("Γιατρός");
    s.staffeMail = QStringLiteral("doctor@example.org");
    s.restrictScreens = keys;
    s.photoURL = photo;
    StaffManager::instance().setStaff(s);
}

// The dashboard pushed on the window, once its photo has been shown or given
// up; nullptr when it never settles.
Dashboard *openedWithSettledPhoto(TestWindow &w)
{
    auto *dash = new Dashboard([] {});
    QSignalSpy settled(dash->avatar(), &DashboardAvatar::photoSettled);
    w.nav->push(dash);
    // wait() counts only a signal emitted after it starts, so the photo has to settle through the
    // event loop and not inside push(). The 20 seconds are a ceiling, not a delay; on nullptr the
    // caller's QVERIFY ends the test.
    return settled.wait(20000) ? dash : nullptr;
}

// Keeps the order of the tiles, so comparing the result checks the order of the cards as well as
// which ones are there.
QStringList codes(const OVMenu *menu)
{
    QStringList out;
    for (OVMenuTile *t : menu->tiles())
        out << t->screen().code;
    return out;
}

} // namespace

class TestDashboard : public QObject {
    Q_OBJECT
    // "Today" is one fixed day while the tests run.
    PinnedClock _clock;
private Q_SLOTS:
    // Qt Test calls this before every test function and again for every data row, so replies,
    // recorded requests and restrictions do not carry over from one row to the next.
    void init()
    {
        _server = std::make_unique<FixtureServer>();
        Config::overrideHost(_server->baseUrl());
        signInRestricting({});
    }
    // The staff manager is a singleton that outlives the test object's server, so it is cleared by
    // hand.
    void cleanup()
    {
        _server.reset();
        StaffManager::instance().clear();
    }

    void menuGroups();
    void menuVisibility_data();
    void menuVisibility();
    void menuColumns_data();
    void menuColumns();
    void tileOpensItsScreen();
    void restrictedTileNeverReachable();
    void tabs();
    void switchingTabsLoadsAgain();
    void switchingAwayWhileLoading();
    void signOutRunsAtOnce();
    void backToTheDashboardFocusesTheMenu_data();
    void backToTheDashboardFocusesTheMenu();
    void stripShowsDateAndVersion();
    void avatarLoadsWithoutIdentity();
    void avatarWithoutPhoto();
    void avatarReplyHasBounds_data();
    void avatarReplyHasBounds();

private:
    std::unique_ptr<FixtureServer> _server;
};

void TestDashboard::menuGroups()
{
    TestWindow w(QSize(1280, 720));
    auto *menu = new DashboardMenu;
    w.nav->push(menu);
    w.window->show();
    QCOMPARE(menu->headers().size(), 8);
    QCOMPARE(menu->menus().size(), 8);
    QStringList headers;
    for (OVMenuHeader *h : menu->headers())
        headers << h->text();
    QCOMPARE(headers, (QStringList{"Εξωτερικά Ιατρεία", "Προσωπικό", "Νοσηλεία", "Συνεργάτες", "Ασφαλιστές",
                                   "Βασικοί Πίνακες", "Ιατρικός Φάκελος", "Εργαλεία"}));
    // Header, cards and a divider for each group, without a divider after the last.
    const auto dividers = menu->scrollArea()->widget()->findChildren<QFrame *>(QString(), Qt::FindDirectChildrenOnly);
    // QLabel derives from QFrame too, so the shape is tested to keep labels out of the count.
    // Eight groups need seven lines between them.
    int lines = 0;
    for (QFrame *f : dividers)
        if (f->frameShape() == QFrame::HLine)
            ++lines;
    QCOMPARE(lines, 7);
    QCOMPARE(codes(menu->menus()[0]), (QStringList{"N901 Έγγραφα", "N12", "W12"}));
    QCOMPARE(codes(menu->menus()[5]), (QStringList{"W500", "N7"}));
    int cards = 0;
    for (OVMenu *m : menu->menus())
        cards += int(m->tiles().size());
    QCOMPARE(cards, 42); // every entry but n201 and n500
}

// Each row gives the restricted keys, the index of a group and the card codes that group must
// still show. Keys and codes are different things: the card shown as "N901 Έγγραφα" goes away
// under the key "barcode_scanner_tep". Matching is exact, so restricting "N3" leaves the card N3
// in place while "n3" removes it.
void TestDashboard::menuVisibility_data()
{
    QTest::addColumn<QStringList>("restricted");
    QTest::addColumn<int>("group");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("w12 restricted") << QStringList{"w12"} << 0 << QStringList{"N901 Έγγραφα", "N12"};
    QTest::newRow("whole group restricted") << QStringList{"barcode_scanner_tep", "n12", "w12"} << 0 << QStringList{};
    QTest::newRow("mobile entries never") << QStringList{} << 3 << QStringList{"N28", "N130", "W201"};
    QTest::newRow("restricting a mobile entry changes nothing") << QStringList{"n500"} << 5 << QStringList{"W500", "N7"};
    QTest::newRow("case matters") << QStringList{"N3"} << 4 << QStringList{"N3"};
    QTest::newRow("only group entry restricted") << QStringList{"n3"} << 4 << QStringList{};
}

void TestDashboard::menuVisibility()
{
    QFETCH(QStringList, restricted);
    QFETCH(int, group);
    QFETCH(QStringList, shown);
    // Has to come before the menu is built, since the menu is checked right after it is shown and
    // is never told to refresh.
    signInRestricting(restricted);
    TestWindow w(QSize(1080, 720));
    auto *menu = new DashboardMenu;
    w.nav->push(menu);
    w.window->show();
    QCOMPARE(codes(menu->menus()[group]), shown);
    // The header stays, even above an empty grid.
    QVERIFY(menu->headers()[group]->isVisible());
    // Holds in the "case matters" row as well, although the card N3 is on screen: tiles are looked
    // up by key, and "N3" is not the key of one. The mobile entry n500 has no tile whether it is
    // restricted or not.
    for (const QString &key : restricted)
        QVERIFY(!menu->tile(key));
}

// The rows agree with one column for each full 180 px of window width and at least one: 1000 gives
// 5, 1080 is exactly 6, 1280 gives 7, and 179 still gets a single column.
void TestDashboard::menuColumns_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("columns");
    QTest::newRow("179 px") << 179 << 1;
    QTest::newRow("1000 px") << 1000 << 5;
    QTest::newRow("1080 px") << 1080 << 6;
    QTest::newRow("1280 px") << 1280 << 7;
}

void TestDashboard::menuColumns()
{
    QFETCH(int, width);
    QFETCH(int, columns);
    TestWindow w(QSize(width, 720));
    auto *menu = new DashboardMenu;
    w.nav->push(menu);
    w.window->show();
    // Lets pending resize and layout events run, because the checks below read real tile geometry.
    QCoreApplication::processEvents();
    // Ten cards are more than the widest case's seven columns, so the first row is full at each
    // width and the distinct left edges can be counted as columns.
    OVMenu *hospitalization = menu->menus()[2]; // ten cards
    QCOMPARE(hospitalization->columnCount(), columns);
    QSet<int> lefts;
    for (OVMenuTile *t : hospitalization->tiles()) {
        lefts.insert(t->x());
        QVERIFY(t->width() > 0);
        // Cards are 7 wide to 6 high, for example 175 by 150. The tolerance of 0.03 absorbs the
        // rounding to whole pixels.
        QVERIFY2(qAbs(double(t->width()) / t->height() - 7.0 / 6.0) < 0.03,
                 qPrintable(QStringLiteral("%1x%2").arg(t->width()).arg(t->height())));
    }
    QCOMPARE(int(lefts.size()), columns);
    // The grid does not scroll by itself: all its rows are within its height.
    for (OVMenuTile *t : hospitalization->tiles())
        QVERIFY(t->geometry().bottom() < hospitalization->grid()->height());
}

void TestDashboard::tileOpensItsScreen()
{
    TestWindow w(QSize(1280, 720));
    auto *menu = new DashboardMenu;
    w.nav->push(menu);
    w.window->show();
    // A screen whose module is not built opens the fallback: one menu key is
    // unwired for the while (every menu screen of this client is built).
    const QString unwired = QStringLiteral("w111");
    // wire() returns the factory it replaces. Wiring is shared by the whole process, so the scope
    // guard puts the old factory back even when a failing QCOMPARE returns early; otherwise later
    // tests would find this screen unwired.
    const Screens::PageFactory built = Screens::wire(unwired, {});
    const auto rewire = qScopeGuard([&] { Screens::wire(unwired, built); });
    QVERIFY(!Screens::isWired(unwired));
    QVERIFY(menu->tile(unwired));
    QTest::mouseClick(menu->tile(unwired), Qt::LeftButton);
    QCOMPARE(w.nav->depth(), 2);
    auto *label = w.nav->current()->findChild<QLabel *>(QStringLiteral("message"));
    QVERIFY(label);
    QCOMPARE(label->text(), QStringLiteral("Screen for %1 has not been implemented").arg(unwired));
    w.nav->pop();
    // Polled instead of compared once, so that a pop that finishes through the event loop passes
    // too.
    QTRY_COMPARE(w.nav->depth(), 1);

    // A wired one opens its page, with no record id.
    std::optional<std::optional<int>> seen;
    // Two things are recorded in the nested optional: the outer one is set once the factory has
    // run, the inner one is the record id it was given. A factory that never ran is thus told
    // apart from one called without an id.
    const auto previous = Screens::wire(QStringLiteral("w57"), [&seen](std::optional<int> id) {
        seen = id;
        auto *page = new QWidget;
        page->setObjectName(QStringLiteral("W57Page"));
        return page;
    });
    QTest::mouseClick(menu->tile(QStringLiteral("w57")), Qt::LeftButton, {}, QPoint(5, 5));
    // Put back before the first check, because a failing check returns from the test and the
    // factory holds a reference to the local "seen". This works as the click opens the page before
    // mouseClick() returns.
    Screens::wire(QStringLiteral("w57"), previous);
    QCOMPARE(w.nav->current()->objectName(), QStringLiteral("W57Page"));
    QVERIFY(seen.has_value());
    QVERIFY(!seen->has_value());
    // The dashboard's menu stays beneath.
    QCOMPARE(w.nav->stack()->widget(0), menu);
}

// Hiding the card is not enough, as a screen can also be opened by its key from code. The test
// covers both ways in.
void TestDashboard::restrictedTileNeverReachable()
{
    signInRestricting({QStringLiteral("w11")});
    TestWindow w(QSize(1280, 720));
    auto *menu = new DashboardMenu;
    w.nav->push(menu);
    w.window->show();
    QVERIFY(!menu->tile(QStringLiteral("w11")));
    // "w11" is a prefix of "w111", so this fails if restrictions are ever matched by prefix
    // instead of by the whole key.
    QVERIFY(menu->tile(QStringLiteral("w111")));
    // Goes around the menu and asks for the screen directly; the navigator must end up on the
    // access-denied page.
    Screens::navigateToScreen(menu, QStringLiteral("w11"));
    QCOMPARE(w.nav->current()->objectName(), QStringLiteral("ScreenAccessDenied"));
}

void TestDashboard::tabs()
{
    // Only the first panel's data gets a reply. The other panels are checked for their kind right
    // after the click, so how their loads end does not matter here.
    _server->on("GET", "/screen/dashboard/v2/data", Reply::json(dashboard_test::envelope(dashboard_test::panelEntity())));
    TestWindow w(QSize(1280, 720));
    auto *dash = new Dashboard([] {});
    w.nav->push(dash);
    w.window->show();
    QCOMPARE(dash->selectedIndex(), 0);
    QVERIFY(qobject_cast<DashboardMenu *>(dash->content()));
    const QStringList labels = {"Μενού", "Πίνακας Ελέγχου", "Υπηρεσίες", "Στοιχεία Χρήστη"};
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(dash->tabButton(i)->text(), labels[i]);
        QVERIFY(dash->tabButton(i)->isVisible());
        QCOMPARE(dash->tabButton(i)->isChecked(), i == 0);
    }
    const char *kinds[] = {"DashboardMenu", "DashboardPanel", "DutyRoasterPanel", "UserDashboardPanel"};
    // Starts away from tab 0, which is already selected, so that every click is a real change. The
    // round ends on the menu, where the repeated tap below needs it.
    for (int i : {1, 2, 3, 0}) {
        dash->tabButton(i)->click();
        QCOMPARE(dash->selectedIndex(), i);
        QCOMPARE(dash->content()->objectName(), QString::fromLatin1(kinds[i]));
        QVERIFY(dash->tabButton(i)->isChecked());
    }
    // Tapping the shown tab keeps the same content.
    QWidget *shown = dash->content();
    dash->tabButton(0)->click();
    QCOMPARE(dash->content(), shown);
    QVERIFY(dash->tabButton(0)->isChecked());
}

// A panel's data is not kept when its tab is left: coming back asks the server again, while
// tapping the tab already shown does not.
void TestDashboard::switchingTabsLoadsAgain()
{
    _server->on("GET", "/screen/dashboard/v2/data", Reply::json(dashboard_test::envelope(dashboard_test::panelEntity())));
    _server->on("GET", "/screen/dashboard/v2/dutyRoaster",
                Reply::json(dashboard_test::envelope(dashboard_test::rosterEntity("Κλινική"))));
    TestWindow w(QSize(1280, 720));
    auto *dash = new Dashboard([] {});
    w.nav->push(dash);
    w.window->show();
    // Counts requests for the panel's path only, adding each comparison as 0 or 1, so the roster
    // request made by tab 2 stays out of the number.
    const auto countPanel = [this] {
        int n = 0;
        for (const auto &r : _server->requests())
            n += r.path == "/screen/dashboard/v2/data";
        return n;
    };
    dash->_onItemTapped(1);
    QTRY_COMPARE(countPanel(), 1);
    // Waits until the first load is over, so the repeated tap below meets a finished panel and not
    // one that is still loading.
    QTRY_COMPARE(static_cast<PanelView *>(dash->content())->shows(), PanelView::Shows::Record);
    dash->_onItemTapped(1); // already shown: nothing new
    dash->_onItemTapped(2);
    dash->_onItemTapped(1);
    QTRY_COMPARE(countPanel(), 2);
    // The polled comparison above passes as soon as the count reaches 2. Waiting for the network
    // and comparing again catches a third request that comes late.
    QVERIFY(networkSettled());
    QCOMPARE(countPanel(), 2);
}

void TestDashboard::switchingAwayWhileLoading()
{
    Reply slow = Reply::json(dashboard_test::envelope(dashboard_test::panelEntity()));
    // The delay keeps the reply outstanding long enough for the tab to be changed in the middle of
    // the load.
    slow.delayMs = 300;
    _server->on("GET", "/screen/dashboard/v2/data", slow);
    TestWindow w(QSize(1280, 720));
    auto *dash = new Dashboard([] {});
    w.nav->push(dash);
    w.window->show();
    dash->_onItemTapped(1);
    // A QPointer turns null when its widget is destroyed, which is how the test sees that the
    // panel is really gone and not merely hidden.
    QPointer<QWidget> panel = dash->content();
    // Without this wait the tab could change before the request was sent, and the case under test
    // would not occur.
    QTRY_COMPARE(_server->requests().size(), std::size_t(1));
    dash->_onItemTapped(0);
    QVERIFY(!panel); // dropped at once
    // Gives the delayed reply time to arrive after its panel is gone; the content must still be
    // the menu.
    QVERIFY(networkSettled());
    QVERIFY(qobject_cast<DashboardMenu *>(dash->content()));
    QVERIFY(!dash->findChild<DashboardPanel *>());
}

void TestDashboard::signOutRunsAtOnce()
{
    TestWindow w(QSize(1280, 720));
    int calls = 0;
    auto *dash = new Dashboard([&calls] { ++calls; });
    w.nav->push(dash);
    w.window->show();
    QCOMPARE(dash->logoutButton()->icon().isNull(), false);
    dash->logoutButton()->click();
    // Compared straight after the click with no event loop run in between, so a confirmation
    // dialog or a deferred call would fail here.
    QCOMPARE(calls, 1);
}

// Coming back from a screen, however it is left, the keyboard is on the
// menu's first tile: Space opens a screen, it never signs out.
void TestDashboard::backToTheDashboardFocusesTheMenu_data()
{
    QTest::addColumn<bool>("typedInto"); // the screen left had a focused field
    QTest::newRow("from a screen with a focused field") << true;
    QTest::newRow("from a screen without focus") << false;
}

void TestDashboard::backToTheDashboardFocusesTheMenu()
{
    QFETCH(bool, typedInto);
    TestWindow w(QSize(1280, 720));
    int signOuts = 0;
    auto *dash = new Dashboard([&signOuts] { ++signOuts; });
    w.nav->push(dash);
    w.window->show();
    // Qt reports a focus widget only while one of the application's windows is active, so the
    // focus checks would be meaningless before this.
    QVERIFY(QTest::qWaitForWindowActive(w.window.get()));
    auto *screen = new QWidget;
    auto *field = new QLineEdit(screen);
    w.nav->push(screen);
    if (typedInto) {
        field->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), field);
    }
    QVERIFY(w.nav->pop());
    auto *menu = qobject_cast<DashboardMenu *>(dash->content());
    QVERIFY(menu);
    OVMenuTile *first = menu->menus().first()->tiles().first();
    QTRY_COMPARE(QApplication::focusWidget(), first);
    QVERIFY(QApplication::focusWidget() != dash->logoutButton());
    // Space presses whichever button has the focus. Had the focus fallen on the sign-out button,
    // this key would call the callback and signOuts would be 1.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QCOMPARE(signOuts, 0);
}

void TestDashboard::stripShowsDateAndVersion()
{
    TestWindow w(QSize(1280, 720));
    auto *dash = new Dashboard([] {});
    w.nav->push(dash);
    w.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.window.get()));
    saveForGallery(w.window.get(), QStringLiteral("dashboard"));
    QCOMPARE(dash->versionLabel()->text(), Config::version());
    QCOMPARE(dash->dateLabel()->text(), Dashboard::stripDate(PinnedClock::kNow.date()));
    // Greek day and month names, two-digit day.
    const QString s = Dashboard::stripDate(QDate(2024, 3, 5));
    // 5 March 2024 is a Tuesday, so the text must begin with "Τρ". The spaces around "05" pin the
    // padded day as a word of its own, and the partial matches leave open whether the names are
    // full or shortened.
    QVERIFY2(s.contains(QStringLiteral(" 05 ")) && s.endsWith(QStringLiteral(" 2024")), qPrintable(s));
    QVERIFY2(s.contains(QStringLiteral("Μαρ")) && s.startsWith(QStringLiteral("Τρ")), qPrintable(s));
}

// The photo may live on a host other than the backend, so its request must not carry the user's
// email or the client's version.
void TestDashboard::avatarLoadsWithoutIdentity()
{
    _server->on("GET", "/photo.png", Reply::text(makePng(QSize(64, 64)), "image/png"));
    // The address depends on the base URL of this test's server, so the sign-in of init() is
    // repeated here with the photo, before the dashboard is built.
    signInRestricting({}, _server->baseUrl() + QStringLiteral("/photo.png"));
    TestWindow w(QSize(1280, 720));
    Dashboard *dash = openedWithSettledPhoto(w);
    QVERIFY(dash);
    QVERIFY(dash->avatar()->hasPhoto());
    const auto req = _server->lastRequest();
    QCOMPARE(req->path, QByteArray("/photo.png"));
    QVERIFY(!req->hasHeader("X-USER-EMAIL"));
    QVERIFY(!req->hasHeader("X-VERSION"));
}

void TestDashboard::avatarWithoutPhoto()
{
    // A failing picture leaves the circle empty and the page working.
    _server->on("GET", "/broken.png", Reply::withStatus(404));
    signInRestricting({}, _server->baseUrl() + QStringLiteral("/broken.png"));
    TestWindow w(QSize(1280, 720));
    Dashboard *dash = openedWithSettledPhoto(w);
    QVERIFY(dash);
    QVERIFY(!dash->avatar()->hasPhoto());

    // Only web addresses are fetched.
    signInRestricting({}, QStringLiteral("file:///etc/passwd"));
    // Built on its own, because openedWithSettledPhoto() would sit out its full 20 seconds: an
    // address that is not fetched emits no photoSettled.
    DashboardAvatar local(QStringLiteral("file:///etc/passwd"));
    QSignalSpy none(&local, &DashboardAvatar::photoSettled);
    QVERIFY(!none.wait(200));
    QVERIFY(!local.hasPhoto());
}

// A photo that never ends, or ends too late, leaves the circle empty: the
// photo's reply has the bounds of every reply.
void TestDashboard::avatarReplyHasBounds_data()
{
    // Each row runs into a different bound. Chunks of 16384 bytes pass the 200000-byte cap with
    // the 13th (212992 bytes), while one byte every 100 ms comes to only about 15 bytes when the
    // 1500 ms deadline ends it.
    QTest::addColumn<int>("everyMs");
    QTest::addColumn<QByteArray>("chunk");
    QTest::newRow("endless") << 1 << QByteArray(16384, 'x');
    QTest::newRow("trickling past the deadline") << 100 << QByteArray("x");
}

void TestDashboard::avatarReplyHasBounds()
{
    QFETCH(int, everyMs);
    QFETCH(QByteArray, chunk);
    // Both bounds are static settings of the HTTP client, so they are saved here and put back by
    // the guard; otherwise later tests would run with the tight limits.
    const qint64 cap = OVHttpClient::replyCapBytes();
    const int deadline = OVHttpClient::deadlineMs();
    OVHttpClient::setReplyCapBytes(200000);
    OVHttpClient::setDeadlineMs(1500);
    const auto restore = qScopeGuard([cap, deadline] {
        OVHttpClient::setReplyCapBytes(cap);
        OVHttpClient::setDeadlineMs(deadline);
    });
    Reply endless = Reply::text(chunk, "image/png");
    // The server keeps repeating the chunk and never ends the reply, so only the client can bring
    // the load to an end.
    endless.endless = true;
    endless.streamEveryMs = everyMs;
    _server->on("GET", "/photo.png", endless);
    signInRestricting({}, _server->baseUrl() + QStringLiteral("/photo.png"));
    TestWindow w(QSize(1280, 720));
    // Settles within the helper's 20 seconds only if a bound ended the reply, so a non-null result
    // is itself part of the check.
    Dashboard *dash = openedWithSettledPhoto(w);
    QVERIFY(dash);
    QVERIFY(!dash->avatar()->hasPhoto());
}

// The class with Q_OBJECT is declared in this source file, so its moc output has to be included
// below for the slots and the signal machinery to link.
QTEST_MAIN(TestDashboard)
#include "tst_dashboard.moc"
