/*
 * Drives the W300 list page as real widgets in a test window, with the view model talking to the
 * fixture server. The tests push the page, show the window where input or layout matters, load the
 * list, then act through mouse, keyboard or panel calls and check both the widgets and the
 * requests sent. The view model is created outside the page and shared with it, so the tests can
 * start loads and read state directly.
 */
#include "w300_fixture.h"

#include "../core/kit_test_util.h"

#include "ui/core/ui/ov_message_card.h"
#include "ui/core/ui/windows/list/ov_column_filter_panel.h"
#include "ui/w300_hosp/widgets/list/w300_hosp_grid.h"
#include "ui/w300_hosp/widgets/list/w300_list_toolbar.h"
#include "ui/w300_hosp/widgets/w300_hosp_list.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

namespace {

// Clicks a cell of the grid, as a user selecting a row does.
void w300ClickRow(w300::list::HospGrid *grid, int row)
{
    QTableView *view = grid->view();
    // visualRect answers in viewport coordinates, which is why the click goes to the viewport and
    // not to the view. The rows must be loaded and laid out first.
    const QRect cell = view->visualRect(view->model()->index(row, 2));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
}

} // namespace

class TstW300HospPage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void debitNoteButton_data()
    {
        QTest::addColumn<int>("clickRow");
        QTest::addColumn<bool>("reloadAfter");
        QTest::addColumn<QByteArray>("code");
        QTest::addColumn<bool>("starts");
        // A clickRow of -1 means no click is made, leaving the grid without a current row.
        QTest::newRow("no current row") << -1 << false << QByteArray(" Ν64-0 ") << false;
        QTest::newRow("selected row, untrimmed code") << 0 << false << QByteArray(" Ν64-0 ") << true;
        QTest::newRow("empty code") << 0 << false << QByteArray("") << false;
        // Reloading after the click drops the selection, so the button must do nothing until a row
        // is chosen again.
        QTest::newRow("fresh reload") << 0 << true << QByteArray(" Ν64-0 ") << false;
    }

    void debitNoteButton()
    {
        QFETCH(int, clickRow);
        QFETCH(bool, reloadAfter);
        QFETCH(QByteArray, code);
        QFETCH(bool, starts);
        W300Backend b;
        // The code is spliced into the JSON unescaped, so test values must not contain quotes or
        // backslashes.
        b.server.on("POST", "/hosp/w300/list",
                    FixtureServer::Reply::json(R"({"Data": [{"hosp": 500, "hospNpsCode": ")" + code +
                                               R"("}], "Metrics": {"rowsTotal": 1}, "Errors": [], "Warnings": [], "Info": []})"));
        // The flow stops at its first step; only that request matters here.
        b.server.on("POST", "/hosp/detail", FixtureServer::Reply::withStatus(500));
        TestWindow tw;
        auto vm = b.makeViewModel();
        auto *page = new W300HospList(vm);
        tw.nav->push(page);
        tw.window->show();
        await(vm->loadList->execute());
        auto *grid = page->list()->grid();
        if (clickRow >= 0)
            w300ClickRow(grid, clickRow);
        if (reloadAfter)
            await(vm->loadList->execute());
        // Drops the requests made by loading, so whatever is logged from here on comes from the
        // button.
        b.server.clear();
        QTest::mouseClick(page->list()->toolbar()->debitNoteButton(), Qt::LeftButton);
        if (starts) {
            QTRY_COMPARE_WITH_TIMEOUT(b.requestsTo("/hosp/detail").size(), size_t(1), 5000);
            // The code must arrive with its spaces intact; a trimmed "Ν64-0" would fail.
            QCOMPARE(QString::fromStdString(bodyJson(b.requestsTo("/hosp/detail").front()).at("HospNpsCode")),
                     QString::fromUtf8(code));
        } else {
            // Absence can only be judged once the network is quiet, since a request started by the
            // click could otherwise arrive after the check.
            QVERIFY(networkSettled());
            QVERIFY(b.server.requests().empty());
        }
    }

    void warningsStripAndPanel()
    {
        W300Backend b;
        TestWindow tw(QSize(1400, 800));
        auto vm = b.makeViewModel();
        auto *page = new W300HospList(vm);
        tw.nav->push(page);
        tw.window->show();
        await(vm->loadList->execute());
        QCOMPARE(page->list()->warningsStrip()->lines(), QStringList{"Προσοχή"});
        QCOMPARE(page->list()->grid()->model()->rowCount(), 3);
        QCOMPARE(page->list()->grid()->model()->cellText(0, QStringLiteral("hospNpsCode")), QStringLiteral(" Ν64-0 "));
        saveForGallery(tw.window.get(), QStringLiteral("w300_list"));
    }

    void panelAppliesAndCloses()
    {
        W300Backend b;
        TestWindow tw(QSize(1400, 900));
        auto vm = b.makeViewModel();
        auto *page = new W300HospList(vm);
        tw.nav->push(page);
        tw.window->show();
        await(vm->loadList->execute());
        OVColumnFilterPanel *panel = page->list()->filterPanel();
        panel->toggle();
        QVERIFY(page->list()->filtersOpen());
        // isHidden reads the widget's own hidden flag, so the result does not depend on whether
        // its parents are on screen.
        QVERIFY(page->list()->grid()->isHidden());
        saveForGallery(tw.window.get(), QStringLiteral("w300_panel"));
        QLineEdit *name = panel->textCell(QStringLiteral("PatientName"));
        QVERIFY(name);
        name->setFocus();
        // QTest::keyClicks narrows characters to Latin-1, which cannot carry Greek letters, so
        // each one is sent as the text of a key event.
        for (const QChar c : QStringLiteral("ΠΑΠ"))
            QTest::sendKeyEvent(QTest::Click, name, Qt::Key_unknown, QString(c), Qt::NoModifier);
        b.server.clear();
        panel->apply();
        QVERIFY(!page->list()->filtersOpen());
        QVERIFY(!page->list()->grid()->isHidden());
        // Both conditions are needed: running() is also false before a load begins, and a logged
        // request alone does not mean the load has finished.
        QTRY_VERIFY_WITH_TIMEOUT(!vm->loadList->running() && !b.requestsTo("/hosp/w300/list").empty(), 5000);
        QCOMPARE(QString::fromStdString(bodyJson(b.requestsTo("/hosp/w300/list").front()).at("PatientName")),
                 QStringLiteral("%ΠΑΠ%"));
    }

    void closedDuringLoad()
    {
        W300Backend b;
        b.setRows(3, 3, R"(, "page": 1)", 300);
        auto vm = b.makeViewModel();
        {
            TestWindow tw;
            auto *page = new W300HospList(vm);
            tw.nav->push(page);
            // The load is deliberately not awaited, so the block ends and the window is destroyed
            // while it is still running.
            vm->loadList->execute();
        }
        QTRY_VERIFY_WITH_TIMEOUT(!vm->loadList->running(), 5000);
        // The view model outlives the window through the outer pointer, and the load must still
        // complete and deliver its three rows.
        QCOMPARE(vm->rows().size(), 3);
    }
};

QTEST_MAIN(TstW300HospPage)
#include "tst_w300_hosp_page.moc"
