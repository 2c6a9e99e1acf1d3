/*
 * Asks the yes/no question over a page and checks its texts, the order of its buttons and the
 * answer that comes back for each way of closing it. The question comes in two forms: ask() is
 * awaited in a coroutine and gives a bool, while show() returns the modal and reports to a
 * callback. The cases find the modal on screen through the window and its buttons by object name,
 * so those names are part of what is tested.
 */
#include "kit_test_util.h"

#include "ui/core/ui/ov_confirm_dialog.h"
#include "ui/core/ui/ov_modal.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <optional>

namespace {

// The dialog shown over window, or null.
OVModal *shownDialog(QWidget *window)
{
    // When several modals are open the last in the list is taken; callers check for null before
    // they use the result.
    const auto modals = OVModal::shownIn(window);
    return modals.isEmpty() ? nullptr : modals.last();
}

// A null modal gives a null button, so the result of shownDialog can be passed straight in.
QPushButton *dialogButton(OVModal *modal, const char *name)
{
    return modal ? modal->findChild<QPushButton *>(QString::fromLatin1(name)) : nullptr;
}

} // namespace

class TstOvConfirmDialog : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void answers_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("expected");
        QTest::newRow("yes") << "yes" << true;
        QTest::newRow("no") << "no" << false;
        QTest::newRow("escape") << "escape" << false;
        QTest::newRow("scrim") << "scrim" << false;
        QTest::newRow("page closed") << "page" << false;
    }

    void answers()
    {
        QFETCH(QString, how);
        QFETCH(bool, expected);
        TestWindow tw;
        // One row deletes the page during the test. The QPointer, also copied into the coroutine's
        // lambda, goes null then instead of dangling.
        QPointer<QWidget> page = new QLabel("σελίδα");
        tw.nav->push(page);
        tw.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(tw.window.get()));

        std::optional<bool> answer;
        // The lambda needs a name that lives to the end of the test: a coroutine reaches its
        // captures through the closure object, which must outlast the suspended task.
        auto asking = [&answer, page]() -> QCoro::Task<> {
            const bool yes = co_await OVConfirmDialog::ask(page, QStringLiteral("Επιβεβαίωση διαγραφής"),
                                                           QStringLiteral("Θέλετε σίγουρα να διαγράψετε την εγγραφή;"));
            answer = yes;
        };
        // The task runs at once up to its co_await, so the dialog can be looked up on the next
        // line without waiting.
        auto running = asking();
        OVModal *modal = shownDialog(tw.window.get());
        QVERIFY(modal);
        QCOMPARE(modal->findChild<QLabel *>("ovDialogTitle")->text(), QString("Επιβεβαίωση διαγραφής"));
        QCOMPARE(modal->findChild<QLabel *>("ovDialogText")->text(), QString("Θέλετε σίγουρα να διαγράψετε την εγγραφή;"));
        QCOMPARE(dialogButton(modal, "ovConfirmYes")->text(), QString("Ναι"));
        QCOMPARE(dialogButton(modal, "ovConfirmNo")->text(), QString("Όχι"));
        QVERIFY(!answer);

        // Escape and the scrim click are sent to the modal itself. The "page" row falls to the
        // last branch, where the page goes while the question is still open and the awaiting
        // coroutine must resume with false.
        if (how == u"yes")
            dialogButton(modal, "ovConfirmYes")->click();
        else if (how == u"no")
            dialogButton(modal, "ovConfirmNo")->click();
        else if (how == u"escape")
            QTest::keyClick(modal, Qt::Key_Escape);
        else if (how == u"scrim")
            QTest::mouseClick(modal, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
        else
            delete page.data();
        // The coroutine may resume only when the event loop runs, so the answer is polled for. The
        // modal's removal is polled for below as well.
        QTRY_VERIFY(answer.has_value());
        QCOMPARE(*answer, expected);
        QTRY_VERIFY(OVModal::shownIn(tw.window.get()).isEmpty());
    }

    void givenTextsAndOneAnswer()
    {
        TestWindow tw;
        auto *page = new QLabel("σελίδα");
        tw.nav->push(page);
        tw.window->show();
        QList<bool> answers;
        OVModal *modal = OVConfirmDialog::show(
            page, QStringLiteral("Τίτλος"), QStringLiteral("Κείμενο"), [&answers](bool yes) { answers << yes; },
            QStringLiteral("Δημιουργία νέου"), QStringLiteral("Άκυρο"));
        QVERIFY(modal);
        QCOMPARE(dialogButton(modal, "ovConfirmYes")->text(), QString("Δημιουργία νέου"));
        QCOMPARE(dialogButton(modal, "ovConfirmNo")->text(), QString("Άκυρο"));
        dialogButton(modal, "ovConfirmYes")->click();
        // Deferred deletes are sent by hand because processEvents alone does not deliver them. A
        // second answer given while the modal is destroyed would then show in the list.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        // Closing after the yes does not answer a second time.
        QCOMPARE(answers, QList<bool>{true});
    }

    // A question that must be answered: the scrim and Escape leave it open,
    // and its "yes" comes first in the row.
    void undismissibleYesFirst()
    {
        TestWindow tw;
        auto *page = new QLabel("σελίδα");
        tw.nav->push(page);
        tw.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(tw.window.get()));
        QList<bool> answers;
        // The options are filled by position, so a new order of the fields would change what these
        // values mean here.
        OVConfirmDialog::Options options{QStringLiteral("Δημιουργία νέου"), QStringLiteral("Άκυρο"), false, true};
        OVModal *modal = OVConfirmDialog::show(
            page, QStringLiteral("Τίτλος"), QStringLiteral("Κείμενο"), [&answers](bool yes) { answers << yes; }, options);
        QVERIFY(modal);
        QPushButton *yes = dialogButton(modal, "ovConfirmYes");
        QPushButton *no = dialogButton(modal, "ovConfirmNo");
        // Both positions are mapped to the modal, which makes them comparable whatever layout
        // holds the buttons.
        QVERIFY(yes->mapTo(modal, QPoint()).x() < no->mapTo(modal, QPoint()).x());
        QTest::keyClick(modal, Qt::Key_Escape);
        QTest::mouseClick(modal, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
        QCoreApplication::processEvents();
        QVERIFY(answers.isEmpty());
        QCOMPARE(OVModal::shownIn(tw.window.get()).size(), 1);
        no->click();
        QCOMPARE(answers, QList<bool>{false});
    }

    // With a null page the task ends with false in the call itself, so the answer is read with no
    // event loop in between.
    void withoutAWindowNothingIsAsked()
    {
        std::optional<bool> answer;
        auto asking = [&answer]() -> QCoro::Task<> {
            answer = co_await OVConfirmDialog::ask(nullptr, QStringLiteral("Τ"), QStringLiteral("Κ"));
        };
        auto running = asking();
        QVERIFY(answer.has_value());
        QVERIFY(!*answer);
    }
};

QTEST_MAIN(TstOvConfirmDialog)
#include "tst_ov_confirm_dialog.moc"
