/*
 * Shows the editor and list pages in a test window against the fixture backend, works them through
 * clicks, keys and dialogs, and compares what is on screen with what was posted. Editor tests
 * start from W111ShownEditor, which loads a line and waits until it is idle; list tests build
 * their page by hand and start the load themselves. A reply must be registered before the action
 * that asks for it. Tests about doubled, declined or abandoned writes let the network settle
 * before they count requests, so that a late one is not missed.
 */
#include "w111_fixture.h"

#include "ui/core/themes/ov_theme.h"
#include "ui/core/ui/ov_display_field.h"
#include "ui/core/ui/ov_message_card.h"
#include "ui/core/ui/ov_modal.h"
#include "ui/core/ui/ov_select.h"
#include "ui/core/ui/ov_text_form_field.h"
#include "ui/core/ui/windows/list/ov_list_screen_footer.h"
#include "ui/core/ui/windows/list/ov_records_grid.h"
#include "ui/core/widgets/ov_date_pickers.h"
#include "ui/core/widgets/ov_picker_dialogs.h"
#include "ui/w111_pricing_detail/view_model/w111_pricing_detail_detail_view_model.h"
#include "ui/w111_pricing_detail/view_model/w111_pricing_detail_list_view_model.h"
#include "ui/w111_pricing_detail/widgets/detail/toolbar.h"
#include "ui/w111_pricing_detail/widgets/list/toolbar.h"
#include "ui/w111_pricing_detail/widgets/w111_pricing_detail_list.h"
#include "ui/w111_pricing_detail/widgets/w111_pricing_detail_screen.h"

#include "../core/kit_test_util.h"

#include <QCalendarWidget>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

namespace {

// An editor page on top of the navigation stack of its own window, ready for use when the
// constructor ends. An empty id opens a new line. The backend is only borrowed and must outlive
// the object.
struct W111ShownEditor {
    TestWindow win{QSize(1280, 900)};
    // vm(), field() and the rest all go through this pointer, so a test that pops the page takes
    // what it needs from it first.
    W111PricingDetailScreen *page;

    W111ShownEditor(W111Backend &b, const QString &id)
    {
        auto vm = std::make_shared<W111PricingDetailDetailViewModel>(b.repository);
        vm->pricingDetailId = id;
        // Started but not awaited: the page is built while the load is running, and waitIdle() at
        // the end takes up the wait.
        vm->loadPricingDetail->execute();
        page = new W111PricingDetailScreen(vm);
        // Gives the editor a page to return to when it is popped.
        win.nav->push(new QWidget);
        win.nav->push(page);
        win.window->show();
        waitIdle();
    }
    W111PricingDetailDetailViewModel &vm() const { return *page->viewModel(); }
    // Returns at once when nothing is running, as after a save that the form refused.
    void waitIdle() const { QTRY_VERIFY_WITH_TIMEOUT(!vm().isBusy(), 10000); }
    // Gives null both when the key has no widget and when the widget is of another type, so T must
    // name the actual field class.
    template <typename T>
    T *field(const char *key) const
    {
        return qobject_cast<T *>(page->fieldWidget(QString::fromLatin1(key)));
    }
    // isVisibleTo asks whether a button would show along with the page, so the answer does not
    // hang on the window being on screen. The texts come in child order, so comparing them also
    // checks the order of the buttons.
    QStringList shownButtons() const
    {
        QStringList shown;
        for (QPushButton *button : page->toolbar()->findChildren<QPushButton *>())
            if (button->isVisibleTo(page))
                shown << button->text();
        return shown;
    }
};

// Looks in the last modal that shownIn lists. Null stands for no modal or for no button of that
// name, so the caller has to check before it clicks.
QPushButton *w111DialogButton(QWidget *window, const char *name)
{
    const auto modals = OVModal::shownIn(window);
    return modals.isEmpty() ? nullptr : modals.last()->findChild<QPushButton *>(QString::fromLatin1(name));
}

} // namespace

class TestW111PricingDetailPages : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { OVTheme::apply(*qApp); }

    void editorToolbarWrapsOnANarrowPage()
    {
        w111::detail::Toolbar toolbar;
        // Narrow, the buttons go onto further lines rather than widening the page.
        QVERIFY(toolbar.hasHeightForWidth());
        // At 3000 pixels the buttons need fewer lines than at 160, so the narrow height must be
        // the larger one.
        QVERIFY(toolbar.heightForWidth(160) > toolbar.heightForWidth(3000));
        QVERIFY(toolbar.minimumSizeHint().width() < 300);
    }

    void requiredOnlyOnANewLine_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("required");
        QTest::newRow("new line") << "" << true;
        QTest::newRow("existing line") << "70001" << false;
    }

    void requiredOnlyOnANewLine()
    {
        QFETCH(QString, id);
        QFETCH(bool, required);
        W111Backend b;
        W111ShownEditor e(b, id);
        // The required mark depends on the line and not on the field: the same keys are marked on
        // a new line and unmarked on an existing one.
        for (const QString &key : W111PricingDetailDetailViewModel::requiredKeys()) {
            auto *frame = qobject_cast<OVFieldFrame *>(e.page->fieldWidget(key));
            QVERIFY2(frame, qPrintable(key));
            QCOMPARE(frame->isRequired(), required);
        }
        e.page->save();
        if (required) {
            // "Σύνολο" empty: marked, nothing sent.
            QCOMPARE(e.field<OVTextFormField>("pricingDetailTotal")->errorText(), QString("Υποχρεωτικό πεδίο"));
            QCOMPARE(b.requestsTo("/pricingDetail").size(), size_t(0));
        } else {
            e.waitIdle();
            // Nothing changed: refused by the editor, not by the form.
            QCOMPARE(e.vm().saveErrors(), QStringList{W111PricingDetailDetailViewModel::kNoChangesText});
        }
        // Every input is laid out at its full height.
        for (const QString &key : W111PricingDetailDetailViewModel::writableKeys())
            if (QWidget *w = e.page->fieldWidget(key); w && !qobject_cast<OVDisplayField *>(w))
                QTRY_COMPARE(w->height(), w->sizeHint().height());
        saveForGallery(e.win.window.get(), required ? "w111_new_line" : "w111_line");
    }

    // Numbers are read by their separators, and text that can mean two amounts is refused rather
    // than guessed. A line with a refused number is not sent at all.
    void typedNumbers_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("error"); // under the field; "" when the line is sent
        QTest::addColumn<QByteArray>("sent");
        QTest::newRow("quantity in words") << "pricingDetailQuantity" << "δύο" << "Μη έγκυρος αριθμός" << QByteArray();
        QTest::newRow("total with its currency") << "pricingDetailTotal" << "12,5ευρώ" << "Μη έγκυρος αριθμός" << QByteArray();
        QTest::newRow("quantity") << "pricingDetailQuantity" << "2" << "" << QByteArray("2");
        QTest::newRow("total, comma decimal") << "pricingDetailTotal" << "12,5" << "" << QByteArray("12.5");
        // Two digits after the dot cannot be a thousands group, so the dot is the decimal sign.
        QTest::newRow("price, dot decimal") << "pricingDetailPrice" << "12.50" << "" << QByteArray("12.5");
        // With both signs present the dot groups and the comma divides: 1.500,00 is 1500. JSON
        // numbers compare by value, so 1500 and 1500.0 match.
        QTest::newRow("price, Greek thousands") << "pricingDetailPrice" << "1.500,00" << "" << QByteArray("1500.0");
        // Three digits after the only dot fit both readings, 1500 and 1,5, so the message offers
        // the two and the user decides.
        QTest::newRow("price, one thousands dot") << "pricingDetailPrice" << "1.500" << "Ασαφής αριθμός· γράψτε 1500 ή 1,5"
                                                  << QByteArray();
        QTest::newRow("quantity, one thousands dot") << "pricingDetailQuantity" << "2.000" << "Ασαφής αριθμός· γράψτε 2000 ή 2"
                                                     << QByteArray();
    }
    void typedNumbers()
    {
        QFETCH(QString, key);
        QFETCH(QString, typed);
        QFETCH(QString, error);
        QFETCH(QByteArray, sent);
        W111Backend b;
        W111ShownEditor e(b, QString());
        // Fills a new line so that nothing else stops the save. Total and quantity get a value
        // here too, which the typing below overwrites when they are under test.
        for (const auto &[k, v] : {std::pair{"hospNpsCode", "Ν64-2231"}, std::pair{"pricingDetailRecipient", "101"},
                                   std::pair{"pricingDetailTypeOfPay", "1"}, std::pair{"pricingDetailPriceCategory", "A"},
                                   std::pair{"pricingDetailTotal", "10"}, std::pair{"pricingDetailQuantity", "1"}})
            e.vm().updateField(QString::fromLatin1(k), QString::fromUtf8(v));
        QCoreApplication::processEvents(); // the fields take the values
        auto *field = e.field<OVTextFormField>(key.toLatin1().constData());
        QVERIFY(field);
        field->lineEdit()->setFocus();
        // Typing must replace the value: without the selection a 2 typed after the 1 would give
        // 12.
        field->lineEdit()->selectAll();
        typeText(field->lineEdit(), typed);
        e.page->save();
        e.waitIdle();
        QCOMPARE(field->errorText(), error);
        QCOMPARE(b.requestsTo("/pricingDetail").size(), size_t(error.isEmpty() ? 1 : 0));
        // Parsed as JSON so that the field must be a number in the body and not the text typed.
        if (!sent.isEmpty())
            QCOMPARE(b.lastBodyTo("/pricingDetail")[key.toStdString()], nlohmann::ordered_json::parse(sent.toStdString()));
        // The field keeps the text as typed in every row, refused or sent: 12.50 stays on screen
        // although 12.5 goes out.
        QCOMPARE(field->text(), typed);
    }

    // Delete and restore exclude each other, chosen by the line's deleted mark, and a new line has
    // neither. Blanks around the mark do not count.
    void deleteOrRestoreByDeleted_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QByteArray>("deleted");
        QTest::addColumn<QStringList>("buttons");
        QTest::newRow("new line") << "" << QByteArray("") << QStringList{"Αποθήκευση", "Επαναφόρτωση"};
        QTest::newRow("line") << "70001" << QByteArray("") << QStringList{"Αποθήκευση", "Επαναφόρτωση", "Διαγραφή"};
        QTest::newRow("deleted line") << "70001" << QByteArray("ΝΑΙ")
                                      << QStringList{"Αποθήκευση", "Επαναφόρτωση", "Επαναφορά"};
        QTest::newRow("deleted with blanks") << "70001" << QByteArray(" ΝΑΙ ")
                                             << QStringList{"Αποθήκευση", "Επαναφόρτωση", "Επαναφορά"};
    }

    void deleteOrRestoreByDeleted()
    {
        QFETCH(QString, id);
        QFETCH(QByteArray, deleted);
        QFETCH(QStringList, buttons);
        W111Backend b;
        b.setDetail(W111Backend::line("70001", deleted.constData()));
        W111ShownEditor e(b, id);
        QCOMPARE(e.shownButtons(), buttons);
    }

    void quickDoubleSaveSendsOneRequest()
    {
        W111Backend b;
        W111ShownEditor e(b, "70001");
        auto slow = FixtureServer::Reply::json(R"({"Data": [{"pricingDetail": 70001}]})");
        // Keeps the first save open for 400 ms, so the second click falls while it is still
        // running.
        slow.delayMs = 400;
        b.server.on("POST", "/pricingDetail", slow);
        QLineEdit *quantity = e.field<OVTextFormField>("pricingDetailQuantity")->lineEdit();
        quantity->selectAll();
        QTest::keyClicks(quantity, "4");
        // The typed value must have reached the view model before the click, as a line without
        // changes is refused and nothing would be sent.
        QTRY_COMPARE(e.vm().getValue("pricingDetailQuantity"), QString("4"));
        QPushButton *save = e.page->toolbar()->saveButton();
        QTest::mouseClick(save, Qt::LeftButton);
        QTest::mouseClick(save, Qt::LeftButton);
        // Read while the slow reply is still out, so there must be no wait between the clicks and
        // these checks.
        QVERIFY(!save->isEnabled());
        QVERIFY(!e.page->toolbar()->reloadButton()->isEnabled());
        QVERIFY(e.page->veil());
        e.waitIdle();
        // Gives a second request time to arrive, since a count taken too early would be 1 in
        // either case.
        QVERIFY(networkSettled());
        // Counts writes only: the load of the line went to /pricingDetail/detail and is not in
        // this number.
        QCOMPARE(b.requestsTo("/pricingDetail").size(), size_t(1));
        QCOMPARE(b.lastBodyTo("/pricingDetail")["pricingDetailQuantity"], nlohmann::ordered_json(4));
        QVERIFY(save->isEnabled());
    }

    // The empty answer stands for closing the dialog with Escape, which must count as no.
    void deleteAsksFirst_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("sent");
        QTest::newRow("no") << "ovConfirmNo" << false;
        QTest::newRow("dismissed") << "" << false;
        QTest::newRow("yes") << "ovConfirmYes" << true;
    }

    void deleteAsksFirst()
    {
        QFETCH(QString, answer);
        QFETCH(bool, sent);
        W111Backend b;
        W111ShownEditor e(b, "70001");
        // The reply hands back the line marked ΝΑΙ, so a delete that goes through has a deleted
        // line to show.
        b.setWrite(QByteArray::fromStdString(Json{{"Data", Json::array({W111Backend::line("70001", "ΝΑΙ")})}}.dump()));
        e.page->toolbar()->deleteButton()->click();
        QTRY_VERIFY(!OVModal::shownIn(e.win.window.get()).isEmpty());
        if (answer.isEmpty()) {
            QTest::keyClick(OVModal::shownIn(e.win.window.get()).last(), Qt::Key_Escape);
        } else {
            QPushButton *choice = w111DialogButton(e.win.window.get(), answer.toLatin1().constData());
            QVERIFY(choice);
            choice->click();
        }
        // The dialog must be gone and the network quiet before the count, or a write sent late
        // would be missed in the two rows that expect none.
        QTRY_VERIFY(OVModal::shownIn(e.win.window.get()).isEmpty());
        QVERIFY(networkSettled());
        e.waitIdle();
        QCOMPARE(b.requestsTo("/pricingDetail").size(), size_t(sent ? 1 : 0));
        QCOMPARE(e.shownButtons().contains("Επαναφορά"), sent);
        if (sent)
            QCOMPARE(b.lastBodyTo("/pricingDetail")["mode"], nlohmann::ordered_json("SOFT_DELETE"));
    }

    void collectionDateIsPickedAndSent()
    {
        W111Backend b;
        W111ShownEditor e(b, "70001");
        auto *picker = e.field<ui::OVDatePicker>("pricingDetailCollectionDate");
        QVERIFY(picker);
        QCOMPARE(picker->value(), QString("07/03/2024"));
        // pick() ends only when the dialog is answered. The task is kept and awaited after
        // accept(); waiting for it here would block with nobody to answer.
        auto task = picker->pick();
        OVDateDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = e.win.window->findChild<OVDateDialog *>()) != nullptr);
        dialog->calendar()->setSelectedDate(QDate(2024, 3, 5));
        dialog->accept();
        QCoro::waitFor(std::move(task));
        QCOMPARE(picker->value(), QString("05/03/2024"));
        // One date, two forms: 05/03/2024 is for the screen, while the view model holds and sends
        // 2024-03-05.
        QCOMPARE(e.vm().getValue("pricingDetailCollectionDate"), QString("2024-03-05"));
        b.setWrite(R"({"Data": [{"pricingDetail": 70001}]})");
        e.page->save();
        e.waitIdle();
        QCOMPARE(b.lastBodyTo("/pricingDetail")["pricingDetailCollectionDate"], nlohmann::ordered_json("2024-03-05"));
    }

    void loadFailureShowsAndReloadRetries()
    {
        W111Backend b;
        b.server.on("POST", "/pricingDetail/detail", FixtureServer::Reply::withStatus(500));
        W111ShownEditor e(b, "70001");
        // The first card is the one for load errors. The same pointer is checked again after the
        // reload, so the card has to be hidden and not replaced.
        OVMessageCard *loadCard = e.page->messageCards().at(0);
        QCOMPARE(loadCard->title(), QString("Σφάλματα φόρτωσης"));
        QVERIFY(loadCard->isVisibleTo(e.page));
        QVERIFY(loadCard->lines().join('\n').contains("70001"));
        // Still the line it was opened for: nothing of a new line is asked.
        for (const QString &key : W111PricingDetailDetailViewModel::requiredKeys())
            QVERIFY(!qobject_cast<OVFieldFrame *>(e.page->fieldWidget(key))->isRequired());
        saveForGallery(e.win.window.get(), "w111_load_failed");
        b.setDetail(W111Backend::line("70001"));
        e.page->toolbar()->reloadButton()->click();
        e.waitIdle();
        QVERIFY(!loadCard->isVisibleTo(e.page));
        QCOMPARE(e.field<OVDisplayField>("pricingDetail")->valueLabel()->text(), QString("70001"));
    }

    void listOpensOnOneClickAndReloadsOnClose()
    {
        W111Backend b;
        Json rows = Json::array({W111Backend::line("70001"), W111Backend::line(""), W111Backend::line("70003")});
        b.setPage(rows, R"({"rowsTotal": "3", "page": "1", "pageSize": "50"})");
        auto vm = std::make_shared<W111PricingDetailListViewModel>(b.repository);
        TestWindow win(QSize(1280, 800));
        vm->loadList->execute();
        auto *page = new W111PricingDetailList(vm);
        win.nav->push(new QWidget);
        win.nav->push(page);
        win.window->show();
        QTRY_VERIFY_WITH_TIMEOUT(!vm->loadList->running(), 10000);
        PricingDetailList *list = page->list();
        QTRY_COMPARE(list->grid()->model()->rowCount(), 3);
        // The grid's name tells its state: w111_list_loaded here, w111_list_error after a failed
        // load.
        QCOMPARE(list->grid()->objectName(), QString("w111_list_loaded"));
        QCOMPARE(list->grid()->model()->cellText(0, "pricingDetailDate"), QString("05/03/2024 14:30:00"));
        saveForGallery(win.window.get(), "w111_list");

        // A header click sorts on the server from page 1.
        QHeaderView *header = list->grid()->view()->horizontalHeader();
        const int dateColumn = 1;
        // The click lands 10 pixels inside the section, as a press on its border would start a
        // resize of the column instead of a sort.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(header->sectionViewportPosition(dateColumn) + 10, header->height() / 2));
        QTRY_VERIFY_WITH_TIMEOUT(!vm->loadList->running(), 10000);
        QCOMPARE(b.lastBodyTo("/pricingDetail/list")["orderBy"], nlohmann::ordered_json("pricingDetailDate"));
        QCOMPARE(b.lastBodyTo("/pricingDetail/list")["orderDir"], nlohmann::ordered_json("ASC"));
        QCOMPARE(b.lastBodyTo("/pricingDetail/list")["page"], nlohmann::ordered_json(1));
        QTRY_COMPARE(list->grid()->sortMark(dateColumn), OVRecordsGrid::SortMark::Ascending);

        // One click on the third row opens its line.
        QTableView *view = list->grid()->view();
        const QRect cell = view->visualRect(view->model()->index(2, 2));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
        QTRY_VERIFY(win.nav->current() != page);
        auto *editor = qobject_cast<W111PricingDetailScreen *>(win.nav->current());
        QVERIFY(editor);
        QTRY_VERIFY_WITH_TIMEOUT(!editor->viewModel()->isBusy(), 10000);
        QCOMPARE(b.lastBodyTo("/pricingDetail/detail")["pricingDetail"], nlohmann::ordered_json(70003));
        saveForGallery(win.window.get(), "w111_editor");
        // Taken before the page is closed, so that the count shows one reload per close: reads + 1
        // after this pop and reads + 2 after the next.
        const size_t reads = b.requestsTo("/pricingDetail/list").size();
        win.nav->pop();
        QTRY_VERIFY_WITH_TIMEOUT(b.requestsTo("/pricingDetail/list").size() == reads + 1, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!vm->loadList->running(), 10000);

        // A row without an id opens an empty new line.
        list->openDetail(list->grid()->model()->cellText(1, "pricingDetail"));
        QTRY_VERIFY(win.nav->current() != page);
        editor = qobject_cast<W111PricingDetailScreen *>(win.nav->current());
        QVERIFY(editor);
        QTRY_VERIFY_WITH_TIMEOUT(!editor->viewModel()->isBusy(), 10000);
        QVERIFY(!editor->viewModel()->isExistingRecord());
        win.nav->pop();
        // Nothing was saved in this editor, yet closing it reloads the list all the same.
        QTRY_VERIFY_WITH_TIMEOUT(b.requestsTo("/pricingDetail/list").size() == reads + 2, 10000);

        // "Νέα εγγραφή" opens an empty line too.
        list->toolbar()->newButton()->click();
        QTRY_VERIFY(win.nav->current() != page);
        editor = qobject_cast<W111PricingDetailScreen *>(win.nav->current());
        QVERIFY(editor);
        QTRY_VERIFY_WITH_TIMEOUT(!editor->viewModel()->isBusy(), 10000);
        QVERIFY(!editor->viewModel()->isExistingRecord());
        win.nav->pop();
    }

    void listFailureOffersRetry()
    {
        W111Backend b;
        b.server.on("POST", "/pricingDetail/list", FixtureServer::Reply::withStatus(500));
        auto vm = std::make_shared<W111PricingDetailListViewModel>(b.repository);
        TestWindow win(QSize(1000, 700));
        vm->loadList->execute();
        auto *page = new W111PricingDetailList(vm);
        win.nav->push(page);
        win.window->show();
        QTRY_VERIFY_WITH_TIMEOUT(!vm->loadList->running(), 10000);
        QCOMPARE(page->list()->grid()->objectName(), QString("w111_list_error"));
        QVERIFY(page->list()->grid()->stateOverlay());
        b.setPage(Json::array({W111Backend::line("70001")}), R"({"rowsTotal": "1"})");
        QPushButton *retry = nullptr;
        // Keeps the last button found, so the overlay must hold no other button after the retry
        // one.
        for (QPushButton *button : page->list()->grid()->stateOverlay()->findChildren<QPushButton *>())
            retry = button;
        QVERIFY(retry);
        retry->click();
        QTRY_VERIFY_WITH_TIMEOUT(!vm->loadList->running(), 10000);
        QTRY_COMPARE(page->list()->grid()->model()->rowCount(), 1);
        QCOMPARE(page->list()->grid()->objectName(), QString("w111_list_loaded"));
    }

    void footerAfterEmptyAndFailedLoads()
    {
        W111Backend b;
        b.setPage(Json::array({W111Backend::line("70001")}), R"({"rowsTotal": "120", "page": "1", "pageSize": "50"})");
        auto vm = std::make_shared<W111PricingDetailListViewModel>(b.repository);
        TestWindow win(QSize(1000, 700));
        vm->loadList->execute();
        auto *page = new W111PricingDetailList(vm);
        win.nav->push(page);
        win.window->show();
        QTRY_VERIFY_WITH_TIMEOUT(!vm->loadList->running(), 10000);
        OVPageStats *stats = page->list()->footer()->stats();
        // 120 records at 50 a page are 2.4 pages, shown as 3.
        QCOMPARE(stats->pageLine()->text(), QString("Σελίδα: 1 / 3"));
        QCOMPARE(stats->totalLine()->text(), QString("Σύνολο εγγραφών: 120"));
        // The load fails: the totals of the page before are not shown as if they held.
        b.server.on("POST", "/pricingDetail/list", FixtureServer::Reply::withStatus(500));
        vm->refreshList();
        QTRY_VERIFY_WITH_TIMEOUT(!vm->loadList->running(), 10000);
        QCOMPARE(stats->pageLine()->text(), QString("Σελίδα: –"));
        QCOMPARE(stats->totalLine()->text(), QString("Σύνολο εγγραφών: –"));
        // A filter that finds nothing: one empty page, never "Σελίδα: " alone.
        b.setPage(Json::array(), R"({"rowsTotal": "0", "page": "1", "pageSize": "50"})");
        vm->refreshList();
        QTRY_VERIFY_WITH_TIMEOUT(!vm->loadList->running(), 10000);
        QCOMPARE(stats->pageLine()->text(), QString("Σελίδα: 1 / 1"));
        QCOMPARE(stats->totalLine()->text(), QString("Σύνολο εγγραφών: 0"));
    }

    // The page and its window are destroyed while the reply is still 300 ms away. The request must
    // still go out once, and the view model must be let go when the save has run its course.
    void closingWhileSavingIsSafe()
    {
        W111Backend b;
        auto slow = FixtureServer::Reply::json(R"({"Data": [{"pricingDetail": 70001}]})");
        slow.delayMs = 300;
        // Weak, so that the test itself does not keep the view model alive and expired() shows a
        // real release.
        std::weak_ptr<W111PricingDetailDetailViewModel> weak;
        {
            W111ShownEditor e(b, "70001");
            b.server.on("POST", "/pricingDetail", slow);
            weak = e.page->viewModel();
            // Without a change the save would be refused, and no request would be on its way when
            // the page closes.
            e.vm().updateField("pricingDetailComments", QStringLiteral("x"));
            e.page->save();
            e.win.nav->pop();
        }
        // The backend lives outside the block, so it can still answer after the editor is gone.
        QVERIFY(networkSettled());
        QTRY_VERIFY(weak.expired());
        QCOMPARE(b.requestsTo("/pricingDetail").size(), size_t(1));
    }
};

QTEST_MAIN(TestW111PricingDetailPages)
#include "tst_w111_pricing_detail_pages.moc"
