#include "kit_test_util.h"

#include "ui/core/notifications/ov_notifications.h"
#include "ui/core/ui/ov_busy_indicator.h"
#include "ui/core/ui/ov_dismissible.h"
#include "ui/core/widgets/ov_error.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QTest>

namespace {
void drag(QWidget *w, qreal fromX, qreal toX)
{
    const QPointF a(fromX, w->height() / 2.0), b(toX, w->height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, a, w->mapToGlobal(a), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &press);
    QMouseEvent move(QEvent::MouseMove, b, w->mapToGlobal(b), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, b, w->mapToGlobal(b), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &release);
}
} // namespace

class TstOvStatus : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The upgrade notice follows the status when there is one; only an error
    // without one (or a bare text) is searched for "412".
    void upgradeDecision_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("status"); // -1 = none
        QTest::addColumn<bool>("upgrade");
        QTest::newRow("412 status") << "Patients API response: 412" << 412 << true;
        QTest::newRow("412 status, plain text") << "Precondition failed" << 412 << true;
        QTest::newRow("500 with 412 in an address") << "Pricing API response (/pricing/4125): 500" << 500 << false;
        QTest::newRow("404 with 412 in an id") << "Ν64 API response: 404 (id 14120)" << 404 << false;
        QTest::newRow("no status, 412 in the text") << "API response: 412" << -1 << true;
        QTest::newRow("no status, other text") << "Connection refused" << -1 << false;
        QTest::newRow("no status, empty text") << "" << -1 << false;
    }
    void upgradeDecision()
    {
        QFETCH(QString, text);
        QFETCH(int, status);
        QFETCH(bool, upgrade);
        const Error e(FailureKind::Status, text, status < 0 ? std::nullopt : std::optional<int>(status));
        QCOMPARE(OVError::isUpgradeRequired(e), upgrade);
        int retries = 0;
        OVError view(e, [&] { ++retries; });
        view.show();
        QCOMPARE(view.showsUpgradeNotice(), upgrade);
        if (upgrade) {
            QVERIFY(!view.retryButton()->isVisible());
            QVERIFY(!view.panelHeader()->isVisible());
        } else {
            QVERIFY(view.retryButton()->isVisible());
            QTest::mouseClick(view.retryButton(), Qt::LeftButton);
            QCOMPARE(retries, 1);
            QCOMPARE(view.panelBody()->text(), text);
        }
    }

    void messageOnlyUsesTheTextTest()
    {
        OVError upgrade(QStringLiteral("Patients API response: 412"));
        QVERIFY(upgrade.showsUpgradeNotice());
        OVError plain(QStringLiteral("Patients API response: 500"));
        plain.show();
        QVERIFY(!plain.showsUpgradeNotice());
        QVERIFY(!plain.retryButton()->isVisible()); // no action given, no button
        QVERIFY(!plain.isPanelOpen());
    }

    void snapshotTextWins()
    {
        const Result<int> failed(Error(FailureKind::Transport, QStringLiteral("Host unreachable")));
        OVError view(failed);
        QCOMPARE(view.errorText(), QStringLiteral("Host unreachable"));
    }

    void panelStaysOpenAcrossUpdates()
    {
        OVError view(QStringLiteral("first"));
        view.show();
        QTest::mouseClick(view.panelHeader(), Qt::LeftButton);
        QVERIFY(view.isPanelOpen());
        view.setMessage(QStringLiteral("second"));
        QVERIFY(view.isPanelOpen());
        QCOMPARE(view.panelBody()->text(), QStringLiteral("second"));
        QTest::mouseClick(view.panelHeader(), Qt::LeftButton);
        QVERIFY(!view.isPanelOpen());
    }

    void busyIndicatorFollowsTheState()
    {
        ActionStateNotifier state;
        int clicks = 0;
        auto *button = new QPushButton("list action");
        connect(button, &QPushButton::clicked, this, [&] { ++clicks; });
        OVBusyIndicator page(button, &state);
        page.resize(400, 300);
        page.show();
        QVERIFY(!page.overlay());

        state.setValue(ActionState::busy);
        QVERIFY(qobject_cast<OVDefaultBusyWidget *>(page.overlay()));
        QCoreApplication::processEvents();
        // The veil takes the taps aimed at the page.
        QWidget *top = page.childAt(button->geometry().center());
        QVERIFY(top);
        QTest::mouseClick(top, Qt::LeftButton, {}, top->mapFrom(&page, button->geometry().center()));
        QCOMPARE(clicks, 0);
        QVERIFY(page.childAt(button->geometry().center()) != button);

        for (ActionState s : {ActionState::error, ActionState::updateRequired}) {
            state.setValue(s);
            QCoreApplication::processEvents();
            auto *err = qobject_cast<OVDefaultErrorWidget *>(page.overlay());
            QVERIFY(err);
            QPushButton *ok = nullptr;
            for (auto *b : err->findChildren<QPushButton *>())
                if (b->text() == QStringLiteral("Κατάλαβα"))
                    ok = b;
            QVERIFY(ok);
            QTest::mouseClick(ok, Qt::LeftButton);
            QCOMPARE(state.value(), ActionState::idle);
            QVERIFY(!page.overlay());
        }
        QCoreApplication::processEvents();
        QCOMPARE(page.childAt(button->geometry().center()), button);
    }

    void dismissibleSwipesTowardsTheStartOnly()
    {
        QWidget list;
        list.resize(400, 60);
        auto *row = new OVDismissible(QStringLiteral("J06.9"), new QLabel(QStringLiteral("J06.9 Λοίμωξη")), &list);
        row->setGeometry(0, 0, 400, 50);
        list.show();
        QStringList seen;
        auto *listener = new OVNotificationListener(&list);
        connect(listener, &OVNotificationListener::dismiss, this, [&](const OVDismissNotification &n, bool *handled) {
            seen << n.id;
            *handled = true;
        });

        drag(row, 50, 350); // left to right: nothing
        QCOMPARE(row->offset(), 0.0);
        QVERIFY(seen.isEmpty());
        drag(row, 350, 300); // too short: springs back
        QVERIFY(!row->isDismissed());
        QVERIFY(seen.isEmpty());
        drag(row, 350, 100);
        QVERIFY(row->isDismissed());
        QCOMPARE(seen, QStringList{"J06.9"});
    }

    void notificationsBubbleInnermostFirst()
    {
        QWidget outer;
        auto *inner = new QWidget(&outer);
        auto *field = new QWidget(inner);
        QStringList order;
        auto *outerL = new OVNotificationListener(&outer);
        auto *innerL = new OVNotificationListener(inner);
        connect(outerL, &OVNotificationListener::update, this, [&](const OVUpdateNotification &n, bool *h) {
            order << "outer:" + n.value.toString();
            *h = true;
        });
        bool innerHandles = false;
        connect(innerL, &OVNotificationListener::update, this, [&](const OVUpdateNotification &n, bool *h) {
            order << "inner:" + n.value.toString();
            *h = innerHandles;
        });
        QVERIFY(OVNotifications::dispatch(field, OVUpdateNotification{QStringLiteral("a")}));
        innerHandles = true;
        QVERIFY(OVNotifications::dispatch(field, OVUpdateNotification{QStringLiteral("b")}));
        QCOMPARE(order, (QStringList{"inner:a", "outer:a", "inner:b"}));
        QWidget lonely;
        QVERIFY(!OVNotifications::dispatch(&lonely, OVDismissNotification{QStringLiteral("x")}));
    }
};

QTEST_MAIN(TstOvStatus)
#include "tst_ov_status.moc"
