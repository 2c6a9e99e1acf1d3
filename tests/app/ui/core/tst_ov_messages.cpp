/*
 * Checks what is drawn over the pages: the timed snack bar, the busy veil, the modal dialogs and
 * the sheet that lists an execution's errors and information. The services are called statically
 * and find the window through the installed UiHost, so a test builds its TestWindow first and then
 * reads the outcome from the messenger, OverlayManager::current() or OVModal::shownIn(). The veil
 * is state shared between tests, which is why cleanup() takes it down. The last test combines
 * these parts and checks that a message stays above whatever layer is open.
 */
#include "kit_test_util.h"

#include "ui/core/ui/messenger.h"
#include "ui/core/ui/ov_confirm_dialog.h"
#include "ui/core/ui/ov_modal.h"
#include "utils/bottom_sheet_service.h"
#include "utils/overlay_manager.h"
#include "utils/snackbar_service.h"
#include "utils/utils.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QTest>

// Lets the window shape travel through a QTest data column, which stores its values as QVariant.
// The macro has to stand at global scope, ahead of the addColumn() and QFETCH() that use the type.
Q_DECLARE_METATYPE(TestWindow::Shape)

class TstOvMessages : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs after every test and every data row, when the test's own window is already destroyed.
    // The "veil" rows end with the veil still up, so the hide must also work for a veil whose
    // window has gone.
    void cleanup() { OverlayManager::hideCustomOverlay(); }

    void snackBarReplacesThePreviousOne()
    {
        TestWindow tw;
        tw.nav->push(new QLabel("page"));
        tw.window->show();
        SnackbarService::show(QStringLiteral("πρώτο"));
        // A QPointer, because the second message may delete this bar; the check below accepts a
        // bar that is deleted as well as one that is only hidden.
        QPointer<QWidget> first = tw.host->messenger()->currentSnackBar();
        SnackbarService::show(QStringLiteral("δεύτερο"), 1000);
        QCoreApplication::processEvents();
        QCOMPARE(tw.host->messenger()->currentText(), QStringLiteral("δεύτερο"));
        QVERIFY(!first || !first->isVisible());
        // Counts visible bars, not children: a replaced bar may stay in the window as a hidden
        // child until it is deleted.
        int visibleBars = 0;
        for (QWidget *w : tw.window->findChildren<QWidget *>("ovSnackBar"))
            visibleBars += w->isVisible() ? 1 : 0;
        QCOMPARE(visibleBars, 1);
        // A second's message is gone after a second.
        QTRY_VERIFY_WITH_TIMEOUT(!tw.host->messenger()->currentSnackBar(), 2000);
    }

    void snackBarDefaultsToFourSeconds()
    {
        TestWindow tw;
        tw.window->show();
        SnackbarService::show(QStringLiteral("μήνυμα"));
        QWidget *bar = tw.host->messenger()->currentSnackBar();
        QVERIFY(bar);
        // The timer is found as a child of the bar, so a bar that kept its timer elsewhere would
        // fail here.
        auto *timer = bar->findChild<QTimer *>();
        QVERIFY(timer);
        QCOMPARE(timer->interval(), 4000);
        QVERIFY(timer->isActive());
        // Its own four-second timer takes it away, nothing earlier.
        QSignalSpy expired(timer, &QTimer::timeout);
        // The limit is twice the four seconds, which leaves room for a slow machine.
        QTRY_VERIFY_WITH_TIMEOUT(!tw.host->messenger()->currentSnackBar(), 8000);
        // The spy keeps its record after the bar and its timer are gone. One timeout shows that
        // the bar left because its time ran out and not for some other reason.
        QCOMPARE(expired.count(), 1);
    }

    // A message that says what to do and when (a time to come back, the
    // stores not sent) stays as long as it takes to read, not four seconds.
    void longMessageStaysToBeRead_data()
    {
        // Only a lower bound varies by row; the upper bound of 30000 ms is the same for every
        // length.
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("atLeastMs");
        // Six characters would be read in far less, so this row pins the floor of four seconds.
        QTest::newRow("a word") << 6 << 4000;
        // 12000 ms for 260 characters asks for at least about 46 ms a character.
        QTest::newRow("a save's stop with a time to come back") << 260 << 12000;
        // Here the lower bound equals the upper one, so the interval must be exactly 30000 ms: the
        // time is capped however long the text.
        QTest::newRow("pages of it") << 20000 << 30000;
    }
    void longMessageStaysToBeRead()
    {
        QFETCH(int, length);
        QFETCH(int, atLeastMs);
        TestWindow tw;
        tw.window->show();
        // One Greek letter repeated; only the length of the text matters to the interval.
        SnackbarService::show(QString(length, QChar(0x03B1)));
        QWidget *bar = tw.host->messenger()->currentSnackBar();
        QVERIFY(bar);
        auto *timer = bar->findChild<QTimer *>();
        QVERIFY(timer);
        QVERIFY2(timer->interval() >= atLeastMs, qPrintable(QString::number(timer->interval())));
        QVERIFY(timer->interval() <= 30000);
    }

    void nothingWithoutAHost()
    {
        // With no host installed the three services have no window to draw in. The snack bar and
        // the sheet pass by returning without a crash; for the veil, current() must also stay
        // null.
        UiHost::install(nullptr);
        SnackbarService::show(QStringLiteral("κανείς"));
        OverlayManager::showCustomOverlay();
        QVERIFY(!OverlayManager::current());
        BottomSheetService::showExecutionResultSheet(Json::object());
    }

    void overlayIsSingleAndBlocksInput()
    {
        TestWindow tw;
        auto *page = new QWidget;
        auto *edit = new QLineEdit(page);
        auto *button = new QPushButton(QStringLiteral("Αποθήκευση"), page);
        auto *lay = new QVBoxLayout(page);
        lay->addWidget(edit);
        lay->addWidget(button);
        tw.nav->push(page);
        tw.window->show();
        int clicks = 0;
        connect(button, &QPushButton::clicked, this, [&] { ++clicks; });
        edit->setFocus();
        QTest::keyClicks(edit, "ab");
        QCOMPARE(edit->text(), QStringLiteral("ab"));

        OverlayManager::showCustomOverlay();
        QWidget *veil = OverlayManager::current();
        QVERIFY(veil);
        // A second show while the veil is up must add nothing: the same widget stays current and
        // the window holds only one.
        OverlayManager::showCustomOverlay();
        QCOMPARE(OverlayManager::current(), veil);
        QCOMPARE(tw.window->findChildren<QWidget *>("ovCustomOverlay").size(), 1);

        // Keys sent straight at the field and clicks at the button do nothing.
        QTest::keyClicks(edit, "cd");
        // QTest delivers these events to the widget itself, past focus and stacking order. The
        // text stays "ab" only if the veil also stops events aimed at the widgets below it; lying
        // on top would not be enough.
        QTest::keyClick(edit, Qt::Key_Backspace);
        QCOMPARE(edit->text(), QStringLiteral("ab"));
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(clicks, 0);
        // childAt() works in the window's coordinates, so the button's centre is mapped first.
        // Finding the veil there shows that a real click would land on it.
        const QPoint centre = button->mapTo(tw.window.get(), button->rect().center());
        QCOMPARE(tw.window->childAt(centre), veil);

        OverlayManager::hideCustomOverlay();
        QVERIFY(!OverlayManager::current());
        QCoreApplication::processEvents();
        QTest::keyClicks(edit, "e");
        // "abe" shows that the "cd" and the Backspace were dropped, not kept back and replayed
        // once the veil went.
        QCOMPARE(edit->text(), QStringLiteral("abe"));
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(clicks, 1);
        OverlayManager::hideCustomOverlay(); // a hide without a veil changes nothing
    }

    void errorAndLoadingDialogs()
    {
        TestWindow tw;
        auto *page = new QLabel("page");
        tw.nav->push(page);
        tw.window->show();
        // QPointers, since a modal may delete itself on closing; the later checks accept either a
        // deleted or a hidden dialog.
        QPointer<OVModal> loading = Utils::_showLoadingDialog(page);
        QVERIFY(!loading->isDismissible());
        QTest::keyClick(loading, Qt::Key_Escape);
        QVERIFY(loading && loading->isVisible());
        // The point lies near the modal's corner, away from its content, so this is a tap outside.
        // A dialog that is not dismissible must ignore it just as it ignores Escape.
        QTest::mouseClick(loading, Qt::LeftButton, {}, QPoint(2, 2));
        QVERIFY(loading && loading->isVisible());
        loading->close();

        QPointer<OVModal> err = Utils::_showErrorDialog(page, QStringLiteral("Το αρχείο δεν φορτώθηκε."));
        QCOMPARE(err->findChild<QLabel *>("ovDialogTitle")->text(), QStringLiteral("Σφάλμα"));
        QCOMPARE(err->findChild<QLabel *>("ovDialogText")->text(), QStringLiteral("Το αρχείο δεν φορτώθηκε."));
        QTest::mouseClick(err, Qt::LeftButton, {}, QPoint(2, 2)); // a tap outside closes it
        QVERIFY(!err || !err->isVisible());

        // The first error dialog was closed by the tap, so a second one is opened to try the
        // button.
        err = Utils::_showErrorDialog(page, QStringLiteral("x"));
        QPushButton *ok = err->findChild<QPushButton *>();
        QCOMPARE(ok->text(), QStringLiteral("Οκ"));
        QTest::mouseClick(ok, Qt::LeftButton);
        QVERIFY(!err || !err->isVisible());
    }

    void resultSheetKeyFallbacks_data()
    {
        QTest::addColumn<QByteArray>("result");
        QTest::addColumn<QStringList>("lines"); // "E|name|message" or "I|name|message"
        QTest::newRow("code and message") << QByteArray(R"({"Errors":[{"Code":"C1","Message":"M1"}]})") << QStringList{"E|C1|M1"};
        // StepName wins over Code and StepMessage over Message, which gives S and SM.
        QTest::newRow("step keys win over code keys")
            << QByteArray(R"({"Info":[{"Code":"C","StepName":"S","Message":"M","StepMessage":"SM"}]})") << QStringList{"I|S|SM"};
        // Name and message are looked up separately, so "code" may pair with "stepMessage" in the
        // same entry.
        QTest::newRow("lower-case keys") << QByteArray(R"({"Info":[{"stepName":"s","message":"m"},{"code":"c","stepMessage":"sm"}]})")
                                         << QStringList{"I|s|m", "I|c|sm"};
        // A null StepName counts as absent and the search goes on to "code"; with no message key
        // the message is empty.
        QTest::newRow("null name falls through") << QByteArray(R"({"Errors":[{"StepName":null,"code":"c"}]})") << QStringList{"E|c|"};
        QTest::newRow("no keys") << QByteArray(R"({"Errors":[{"Other":1}]})") << QStringList{"E|Unknown Step/Code|"};
        // The order of the lines is fixed, errors first, even though Info comes first in the JSON.
        QTest::newRow("errors before info, warnings not shown")
            << QByteArray(R"({"Info":[{"Code":"i"}],"Warnings":[{"Code":"w"}],"Errors":[{"Code":"e"}]})") << QStringList{"E|e|", "I|i|"};
        QTest::newRow("neither list") << QByteArray(R"({"Data":1})") << QStringList{};
        // Errors that are not a list are skipped as a whole. Within Info the bare 1 is passed over
        // and the map after it is still read.
        QTest::newRow("not lists, not maps") << QByteArray(R"({"Errors":"x","Info":[1,{"Code":"ok"}]})") << QStringList{"I|ok|"};
        QTest::newRow("number as name") << QByteArray(R"({"Errors":[{"Code":42,"Message":"m"}]})") << QStringList{"E|42|m"};
    }
    void resultSheetKeyFallbacks()
    {
        QFETCH(QByteArray, result);
        QFETCH(QStringList, lines);
        // The sheet is built without a window: lines() can be read straight after construction.
        ExecutionResultSheet sheet(json::parse(result), QStringLiteral("Εισαγωγή"));
        QStringList got;
        for (const auto &l : sheet.lines())
            got << QStringLiteral("%1|%2|%3").arg(l.isError ? "E" : "I", l.name, l.message);
        QCOMPARE(got, lines);
        // Relies on the title being the first label the sheet creates.
        QVERIFY(sheet.findChildren<QLabel *>().first()->text() == QStringLiteral("Εισαγωγή"));
    }

    void resultSheetOpensOverThePage()
    {
        // The height of 1000 matters: the 600 checked below is the opening height factor of 0.6
        // applied to it.
        TestWindow tw(QSize(800, 1000));
        tw.nav->push(new QLabel("page"));
        tw.window->show();
        BottomSheetService::showExecutionResultSheet(json::parse(QByteArray(R"({"Errors":[{"Code":"C","Message":"M"}]})")));
        const auto modals = OVModal::shownIn(tw.window.get());
        QCOMPARE(modals.size(), 1);
        OVModal *m = modals.first();
        QVERIFY(qobject_cast<ExecutionResultSheet *>(m->content()));
        QCOMPARE(m->content()->height(), 600);
        // The factor is held between 0.4 and 0.95, so 0.99 comes back as 0.95 and 0.1 as 0.4.
        m->setHeightFactor(0.99);
        QCOMPARE(m->heightFactor(), 0.95);
        m->setHeightFactor(0.1);
        QCOMPARE(m->heightFactor(), 0.4);
    }

    void messageShowsAboveEveryLayer_data()
    {
        QTest::addColumn<int>("layer");
        QTest::addColumn<bool>("layerFirst");
        QTest::addColumn<TestWindow::Shape>("shape");
        // The position of each name is the layer number that openLayer switches on, so the two
        // must be changed together; 3, the veil, is its default case. With two orders and two
        // shapes the loops give 16 rows.
        const char *layers[] = {"result sheet", "error dialog", "question", "veil"};
        for (const auto shape : {TestWindow::Shape::rootInView, TestWindow::Shape::rootIsWindow})
            for (int layer = 0; layer < 4; ++layer)
                for (bool layerFirst : {true, false})
                    QTest::addRow("%s %s, %s", layers[layer], layerFirst ? "then the message" : "after the message",
                                  shape == TestWindow::Shape::rootInView ? "root inside the view" : "root is the window")
                        << layer << layerFirst << shape;
    }
    // A message said as a layer opens over the window (a save's sheet, a
    // dialog, the busy veil), before or after it, is drawn above that layer,
    // in the application's own shape too, where the root page is not the
    // window the layers cover.
    void messageShowsAboveEveryLayer()
    {
        QFETCH(int, layer);
        QFETCH(bool, layerFirst);
        QFETCH(TestWindow::Shape, shape);
        TestWindow tw(QSize(800, 1000), shape);
        auto *page = new QLabel("page");
        tw.open(page);
        const auto openLayer = [&] {
            switch (layer) {
            case 0:
                BottomSheetService::showExecutionResultSheet(json::parse(QByteArray(R"({"Info":[{"Code":"C","Message":"M"}]})")));
                break;
            case 1:
                Utils::_showErrorDialog(page, QStringLiteral("Το αρχείο δεν φορτώθηκε."));
                break;
            case 2:
                OVConfirmDialog::show(page, QStringLiteral("Ερώτηση"), QStringLiteral("Να συνεχίσει;"), [](bool) {});
                break;
            default:
                OverlayManager::showCustomOverlay();
            }
        };
        const QString said = QStringLiteral("Κάποια έγγραφα δεν αποθηκεύτηκαν\n[Παραπεμπτικό εισαγωγής]");
        if (layerFirst)
            openLayer();
        SnackbarService::show(said);
        if (!layerFirst)
            openLayer();
        // The veil is not an OVModal, so it is checked through its own manager; each other layer
        // must be the single modal in the window.
        QVERIFY(layer == 3 ? OverlayManager::current() != nullptr : OVModal::shownIn(tw.window.get()).size() == 1);
        QCOMPARE(tw.host->messenger()->currentText(), said);
        QVERIFY(tw.snackBarOnTop());
        // A window that grows keeps it at its bottom, still on top.
        tw.window->resize(900, 1100);
        QVERIFY(tw.snackBarOnTop());
        QWidget *bar = tw.host->messenger()->currentSnackBar();
        // Mapping a y equal to the bar's height gives its lower edge, which must sit 16 pixels
        // above the new bottom: 1100 - 16 = 1084.
        QCOMPARE(bar->mapTo(tw.window.get(), QPoint(0, bar->height())).y(), 1100 - 16);
    }
};

QTEST_MAIN(TstOvMessages)
#include "tst_ov_messages.moc"
