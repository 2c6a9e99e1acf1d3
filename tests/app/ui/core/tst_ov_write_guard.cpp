// A write button takes one press per user action: the second click of a
// double-click and a click while its write runs are dropped.
#include "support/test_support.h"
#include "support/user_input.h"
#include "ui/core/ui/ov_write_guard.h"
#include "utils/command.h"
#include "utils/signal_latch.h"

#include <QPushButton>
#include <QTest>

namespace {

// A double-click as QTest hands it to a widget: press and release, then the
// double-click event in place of the second press, and its release.
void widgetDoubleClick(QWidget *w)
{
    QTest::mouseClick(w, Qt::LeftButton);
    QTest::mouseDClick(w, Qt::LeftButton);
    QTest::mouseRelease(w, Qt::LeftButton);
}

} // namespace

class TstOvWriteGuard : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void onePressPerAction_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<int>("presses");
        // "c" a click, "k" the space key, "u" a user's double-click through
        // the window system, "w" a double-click sent to the widget.
        QTest::newRow("a click") << "c" << 1;
        QTest::newRow("a user's double-click") << "u" << 1;
        QTest::newRow("a double-click sent to the widget") << "w" << 1;
        QTest::newRow("two clicks") << "cc" << 2;
        QTest::newRow("two key presses") << "kk" << 2;
        QTest::newRow("two double-clicks") << "uw" << 2;
    }
    void onePressPerAction()
    {
        QFETCH(QString, script);
        QFETCH(int, presses);
        QWidget window;
        auto *button = new QPushButton(QStringLiteral("Αποθήκευση"), &window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        int pressed = 0;
        ovGuardWrite(button, &window, [&pressed] { ++pressed; });
        for (const QChar step : script) {
            if (step == u'c')
                QTest::mouseClick(button, Qt::LeftButton);
            else if (step == u'k')
                QTest::keyClick(button, Qt::Key_Space);
            else if (step == u'u')
                userDoubleClick(button);
            else
                widgetDoubleClick(button);
        }
        QCOMPARE(pressed, presses);
    }

    void pressWhileWriteRunsIsDropped_data()
    {
        QTest::addColumn<bool>("throughCommand");
        QTest::newRow("a guarded command") << true;
        QTest::newRow("the screen's own busy state") << false;
    }
    void pressWhileWriteRunsIsDropped()
    {
        QFETCH(bool, throughCommand);
        QPushButton button(QStringLiteral("Αποθήκευση"));
        button.show();
        OVSignalLatch answer;
        Command0<Unit> store([&answer]() -> QCoro::Task<Result<Unit>> {
            co_await answer.ended();
            co_return Ok<Unit>{};
        });
        int pressed = 0;
        OVWriteGuard *guard = ovGuardWrite(&button, &button, [&] {
            ++pressed;
            store.execute();
        });
        if (throughCommand)
            guard->setBusyCommands({&store});
        else
            guard->setBusy([&store] { return store.running(); });

        QTest::mouseClick(&button, Qt::LeftButton);
        QVERIFY(store.running());
        QTest::mouseClick(&button, Qt::LeftButton);
        QTest::keyClick(&button, Qt::Key_Space);
        QCOMPARE(pressed, 1);
        answer.end();
        QVERIFY(!store.running());
        // Once the write has answered, the next press is one again.
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(pressed, 2);
    }

    // The first click hides its button and shows another in the same place:
    // the second click of the double-click lands on that one and is dropped.
    void secondClickOnTheButtonThatTookThePlace()
    {
        QWidget row;
        auto *restore = new QPushButton(QStringLiteral("Επαναφορά"), &row);
        auto *remove = new QPushButton(QStringLiteral("Διαγραφή"), &row);
        remove->hide();
        row.show();
        int restored = 0, removed = 0;
        ovGuardWrite(restore, &row, [&] {
            ++restored;
            restore->hide();
            remove->show();
        });
        ovGuardWrite(remove, &row, [&] { ++removed; });
        QTest::mouseClick(restore, Qt::LeftButton);
        QTest::mouseDClick(remove, Qt::LeftButton);
        QTest::mouseRelease(remove, Qt::LeftButton);
        QCOMPARE(restored, 1);
        QCOMPARE(removed, 0);
    }
};

QTEST_MAIN(TstOvWriteGuard)
#include "tst_ov_write_guard.moc"
