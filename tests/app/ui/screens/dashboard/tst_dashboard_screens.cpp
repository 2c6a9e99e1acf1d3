// Renders the dashboard's four tabs with sample figures in a window of the
// main window's size, checks that each reached its figures, and saves
// screenshots when ORV_DASHBOARD_DIR names a folder. ORV_DASHBOARD_HOST points
// the panels at a running development backend instead of the fixture.
#include "ui/core/themes/ov_theme.h"
#include "ui/screens/dashboard/dashboard.h"
#include "ui/screens/dashboard/panel_view.h"

#include "app/ui/core/kit_test_util.h"
#include "app/ui/screens/dashboard/dashboard_test_data.h"
#include "support/test_support.h"

#include <QApplication>
#include <QDir>
#include <QScrollArea>
#include <QTest>

using Reply = FixtureServer::Reply;

// One test, run once per window size, walks through the tabs in a single Dashboard.
class TestDashboardScreens : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs once before the first row, so the theme is in place before any widget is built.
    void initTestCase() { OVTheme::apply(*qApp); }
    void fourTabs_data();
    void fourTabs();
};

void TestDashboardScreens::fourTabs_data()
{
    QTest::addColumn<QSize>("size");
    // One wide and one tall, narrow window, so the tabs are laid out under both shapes.
    QTest::newRow("1280x720") << QSize(1280, 720);
    QTest::newRow("600x900") << QSize(600, 900);
}

void TestDashboardScreens::fourTabs()
{
    QFETCH(QSize, size);
    FixtureServer server;
    // The replies are registered before the Dashboard exists, so they are ready whenever a panel
    // asks.
    server.on("GET", "/screen/dashboard/v2/data", Reply::json(dashboard_test::envelope(dashboard_test::panelEntity())));
    server.on("GET", "/screen/dashboard/v2/dutyRoaster",
              Reply::json(dashboard_test::envelope(dashboard_test::rosterEntity("Παιδιατρική Κλινική Α"))));
    server.on("GET", "/screen/userdashboard/data", Reply::json(dashboard_test::envelope(dashboard_test::userEntity())));
    server.on("GET", "/photo.png", Reply::text(makePng(QSize(96, 96)), "image/png"));
    const QString host = qEnvironmentVariable("ORV_DASHBOARD_HOST");
    Config::overrideHost(host.isEmpty() ? server.baseUrl() : host);
    legacy::Staff s;
    s.staffName = QStringLiteral("gpapadopoulos");
    s.staffRealName = QStringLiteral("Γεώργιος Παπαδόπουλος");
    s.staffeMail = QStringLiteral("g.papadopoulos@orvanta.test");
    // The photo comes from the fixture even when ORV_DASHBOARD_HOST sends the panels elsewhere.
    s.photoURL = server.baseUrl() + QStringLiteral("/photo.png");
    StaffManager::instance().setStaff(s);

    TestWindow w(size);
    auto *dash = new Dashboard([] {});
    w.nav->push(dash);
    w.window->show();
    const QString dir = qEnvironmentVariable("ORV_DASHBOARD_DIR");
    for (int tab = 0; tab < 4; ++tab) {
        dash->_onItemTapped(tab);
        // A tab whose content is no PanelView skips the wait. For a panel, QTRY_COMPARE keeps the
        // event loop running until the record shows or the time runs out, which lets the reply
        // arrive.
        if (auto *panel = qobject_cast<PanelView *>(dash->content()))
            QTRY_COMPARE(panel->shows(), PanelView::Shows::Record);
        // Lets pending layout and paint events run before the size is checked and the picture
        // taken.
        QCoreApplication::processEvents();
        QVERIFY(dash->content()->isVisible());
        // Catches content that is visible but collapsed to almost nothing.
        QVERIFY(dash->content()->height() > 100);
        if (!dir.isEmpty()) {
            QDir().mkpath(dir);
            // The size is part of the name so the rows do not overwrite each other, as in
            // tab0_1280x720.png and tab0_600x900.png.
            w.window->grab().save(QStringLiteral("%1/tab%2_%3x%4.png").arg(dir).arg(tab).arg(size.width()).arg(size.height()));
            // The whole scrolling content as well, to see what lies below the fold.
            if (auto *scroll = dash->content()->findChild<QScrollArea *>())
                scroll->widget()->grab().save(
                    QStringLiteral("%1/tab%2_%3x%4_full.png").arg(dir).arg(tab).arg(size.width()).arg(size.height()));
        }
    }
    // The staff is held in a shared instance that outlives this row, so it is emptied before the
    // next.
    StaffManager::instance().clear();
}

// Creates the QApplication that initTestCase() reaches through qApp.
QTEST_MAIN(TestDashboardScreens)
#include "tst_dashboard_screens.moc"
