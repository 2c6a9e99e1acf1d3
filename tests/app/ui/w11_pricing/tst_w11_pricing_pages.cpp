/*
 * Drives the pricing list and the pricing editor through their real widgets while a scripted
 * server answers them. Each test makes its own W11Backend, takes a view model from it and shows
 * the page in a TestWindow, then compares what the widgets show, what the view model holds and
 * what the server received. Replies are set before the request that needs them and may be replaced
 * halfway, so that a good load is followed by a failed one. Loads and saves are asynchronous, so a
 * test waits for the command to be idle, or for the request to arrive, before it checks. The
 * editor tests share their setup through ShownEditor.
 */
#include "w11_fixture.h"

#include "ui/core/themes/ov_theme.h"
#include "ui/core/ui/ov_display_field.h"
#include "ui/core/ui/ov_progress.h"
#include "ui/core/ui/ov_select.h"
#include "ui/core/ui/ov_text_form_field.h"
#include "ui/core/ui/windows/list/ov_records_grid.h"
#include "ui/core/widgets/ov_date_pickers.h"
#include "ui/core/widgets/ov_error.h"
#include "ui/core/widgets/ov_picker_dialogs.h"
#include "ui/w11_pricing/widgets/detail/toolbar.h"
#include "ui/w11_pricing/widgets/list/toolbar.h"
#include "ui/w11_pricing/widgets/w11_pricing_detail.h"
#include "ui/w11_pricing/widgets/w11_pricing_list.h"

#include "../core/kit_test_util.h"

#include <QCalendarWidget>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

namespace {

// A JSON reply held back by delayMs. A delay of 30000 keeps a load pending for a whole test, while
// 300 leaves just enough time to close a page before the answer comes.
FixtureServer::Reply w11SlowReply(const QByteArray &body, int delayMs)
{
    FixtureServer::Reply reply = FixtureServer::Reply::json(body);
    reply.delayMs = delayMs;
    return reply;
}

// Wraps one record in the reply envelope that both the detail and the save routes use here. The
// dump is already JSON text, so it goes in as it is.
QByteArray w11PageDetailReply(const Json &row)
{
    return "{\"Data\": [" + QByteArray::fromStdString(row.dump()) + "], \"Metrics\": {}, \"Errors\": []}";
}

// The first fixture row with three fields set. The date is a parameter because the date tests need
// a readable one, text that is no date, and an empty one.
Json w11PageRow(const char *date = "2026-12-01 10:30:00")
{
    Json row = W11Backend::rows(1)[0];
    row["pricingDate"] = date;
    row["pricingHosp"] = "3101";
    row["pricingComments"] = "Ελέγχθηκε";
    return row;
}

QString w11Metric(QWidget *page, const char *key)
{
    auto *label = page->findChild<QLabel *>(QStringLiteral("w11Metric_") + QLatin1String(key));
    return label ? label->text() : QStringLiteral("<none>");
}

// The editor pushed in a window, its load started.
struct ShownEditor {
    // Declared first and so destroyed last: the vm reference held here is dropped before the
    // window closes.
    TestWindow win{QSize(1200, 900)};
    std::shared_ptr<W11PricingDetailViewModel> vm;
    // Not deleted here, because the page goes away with the window it is pushed in.
    W11PricingDetail *page;

    ShownEditor(W11Backend &b, const QString &pricing) : vm(b.detailViewModel())
    {
        // The id has to be set before the load starts, since the request asks for that record. The
        // constructor does not wait for the answer, so a test can look at the page while it loads
        // and must itself wait for loadPricing before reading fields.
        vm->pricingId = pricing;
        vm->loadPricing->execute();
        page = new W11PricingDetail(vm);
        win.nav->push(page);
        win.window->show();
    }
    template <typename W>
    W *field(const char *key) const
    {
        // Gives null when the field's widget is of another type, so a cast that succeeds also
        // shows which kind of widget the field uses.
        return qobject_cast<W *>(page->fieldWidget(QString::fromLatin1(key)));
    }
};

// Waits up to three seconds for a visible dialog of type D under the window, and returns null
// after that. A dialog that exists but is still hidden does not count.
template <typename D>
D *w11OpenDialog(QWidget *window)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 3000) {
        if (D *d = window->findChild<D *>(); d && d->isVisible())
            return d;
        // Events have to run between the looks, as the dialog is opened and painted from the event
        // loop; a plain sleep would hold it back.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return nullptr;
}

} // namespace

// Qt Test runs these slots in the order declared, and runs a slot ending in _data first to supply
// the rows for its namesake. The theme is applied once, before any page is made.
class TestW11PricingPages : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { OVTheme::apply(*qApp); }
    void totalsBeforeTheFirstLoad();
    void totals_data();
    void totals();
    void failedLoadShowsTheErrorAndKeepsTotals();
    void refreshReloadsTheSamePage();
    void doubleClickOpensAndReturnReselects_data();
    void doubleClickOpensAndReturnReselects();
    void editorShowsTheRecord();
    void pickedDateIsStoredAsSqlDate();
    void emptyDateBlocksTheSave();
    void typedAmount_data();
    void typedAmount();
    void storedAmount_data();
    void storedAmount();
    void saveShowsItsOutcome_data();
    void saveShowsItsOutcome();
    void clearedSelectStoresEmptyText();
    void closingTheEditorWhileItWorks_data();
    void closingTheEditorWhileItWorks();
    void closingTheListWhileItLoads();
    void failedLoadKeepsTheFields();
};

void TestW11PricingPages::totalsBeforeTheFirstLoad()
{
    W11Backend b;
    // The reply is held for 30 seconds, longer than the five that QTRY_VERIFY waits, so the page
    // is seen in its loading state throughout.
    b.server.on("POST", "/pricing/list", w11SlowReply("{}", 30000));
    auto vm = b.listViewModel();
    TestWindow win(QSize(1400, 900));
    // The load starts before the page exists, so the page has to pick up a command that is already
    // running in order to show the loading indicator.
    vm->loadList->execute();
    auto *page = new W11PricingList(vm);
    win.nav->push(page);
    win.window->show();
    for (const char *key : {"grandTotalAmount", "grandDiscountAmount", "grandTotalPayments", "grandCreditNoteTotals"})
        QCOMPARE(w11Metric(page, key), QString("0.00"));
    QTRY_VERIFY(qobject_cast<OVLoadingIndicator *>(page->list()->grid()->stateOverlay()));
}

void TestW11PricingPages::totals_data()
{
    QTest::addColumn<QByteArray>("metrics");
    // The texts follow the order of the keys in totals(): total, discount, payments, credit notes.
    QTest::addColumn<QStringList>("shown");
    // Nothing is reformatted: "1.234,5" keeps its separators, "0" does not become 0.00, and the
    // JSON number 12.5 shows as 12.5.
    QTest::newRow("as sent") << QByteArray(R"({"rowsTotal": "1", "grandTotalAmount": "1.234,5", "grandDiscountAmount": "0",
                                              "grandTotalPayments": 12.5, "grandCreditNoteTotals": "-3.00"})")
                             << QStringList{"1.234,5", "0", "12.5", "-3.00"};
    QTest::newRow("null shows empty, missing shows 0.00")
        << QByteArray(R"({"rowsTotal": "1", "grandTotalAmount": null, "grandTotalPayments": "7.00"})")
        << QStringList{"", "0.00", "7.00", "0.00"};
}

void TestW11PricingPages::totals()
{
    QFETCH(QByteArray, metrics);
    QFETCH(QStringList, shown);
    W11Backend b;
    b.setPage(W11Backend::rows(1), metrics);
    auto vm = b.listViewModel();
    TestWindow win(QSize(1400, 900));
    auto *page = new W11PricingList(vm);
    win.nav->push(page);
    win.window->show();
    // The page is built before the load, so its labels must change when the new metrics arrive and
    // not just when they are created.
    QVERIFY(w11Load(*vm).isOk());
    QStringList got;
    for (const char *key : {"grandTotalAmount", "grandDiscountAmount", "grandTotalPayments", "grandCreditNoteTotals"})
        got << w11Metric(page, key);
    QCOMPARE(got, shown);
}

void TestW11PricingPages::failedLoadShowsTheErrorAndKeepsTotals()
{
    W11Backend b;
    auto vm = b.listViewModel();
    TestWindow win(QSize(1400, 900));
    auto *page = new W11PricingList(vm);
    win.nav->push(page);
    win.window->show();
    QVERIFY(w11Load(*vm).isOk());
    QCOMPARE(page->list()->grid()->objectName(), QString("w11_list_loaded"));
    // Replaces the reply for the same route, so the second load fails while the rows and totals of
    // the first are still on the page.
    b.server.on("POST", "/pricing/list", FixtureServer::Reply::json("{}", 500));
    QVERIFY(w11Load(*vm).isError());
    QCOMPARE(page->list()->grid()->objectName(), QString("w11_list_error"));
    auto *error = qobject_cast<OVError *>(page->list()->grid()->stateOverlay());
    QVERIFY(error);
    QVERIFY(error->findChild<QLabel *>());
    // The message may be in any label of the error widget, so all of them are searched.
    bool textShown = false;
    for (QLabel *l : error->findChildren<QLabel *>())
        textShown = textShown || l->text().contains("Pricing API response");
    QVERIFY(textShown);
    // The total of the first, good load must remain; falling back to 0.00 would pass for a real
    // sum.
    QCOMPARE(w11Metric(page, "grandTotalAmount"), QString("1500.00"));
    saveForGallery(win.window.get(), QStringLiteral("w11_list_error"));

    // The retry asks again and shows the rows.
    b.setPage(W11Backend::rows(2), R"({"rowsTotal": "2"})");
    // The server keeps every request of the test, so the retry is measured as one more than the
    // count taken here.
    const size_t before = b.requestsTo("/pricing/list").size();
    auto *retry = error->findChild<QPushButton *>();
    QVERIFY(retry);
    retry->click();
    // Waits for the request to arrive first, so that the idle wait below does not pass on the load
    // that failed earlier.
    QTRY_COMPARE(b.requestsTo("/pricing/list").size(), before + 1);
    QVERIFY(w11WaitIdle(vm->loadList));
    QTRY_COMPARE(page->list()->grid()->model()->rowCount(), 2);
    QCOMPARE(page->list()->grid()->objectName(), QString("w11_list_loaded"));
}

void TestW11PricingPages::refreshReloadsTheSamePage()
{
    W11Backend b;
    // The list takes its position from the reply: 150 rows at 50 a page make three pages, and the
    // reply says it is page 2, so a refresh must ask for "2".
    b.setPage(W11Backend::rows(3), R"({"rowsTotal": "150", "page": "2", "pageSize": "50"})");
    auto vm = b.listViewModel();
    TestWindow win(QSize(1400, 900));
    auto *page = new W11PricingList(vm);
    win.nav->push(page);
    win.window->show();
    QVERIFY(w11Load(*vm).isOk());
    page->list()->toolbar()->refreshButton()->click();
    QVERIFY(w11WaitIdle(vm->loadList));
    const auto sent = b.requestsTo("/pricing/list");
    // One request for the first load and one for the refresh; the first and last are then compared
    // to show that the filter did not change.
    QCOMPARE(sent.size(), size_t(2));
    QCOMPARE(bodyJson(sent.back())["Page"], Json("2"));
    QCOMPARE(bodyJson(sent.back())["Filter"], bodyJson(sent.front())["Filter"]);
}

void TestW11PricingPages::doubleClickOpensAndReturnReselects_data()
{
    QTest::addColumn<QString>("pricing");
    QTest::addColumn<int>("selectedRow"); // -1: nothing selected
    QTest::newRow("found") << "5003" << 2;
    // The row, the detail request and the reloaded list all carry "05003", yet no row is expected
    // to be selected on return.
    QTest::newRow("leading zeros: not found") << "05003" << -1;
}

void TestW11PricingPages::doubleClickOpensAndReturnReselects()
{
    QFETCH(QString, pricing);
    QFETCH(int, selectedRow);
    W11Backend b;
    Json rows = W11Backend::rows(5);
    // Index 2 is the third row, the same one the clicks below go to.
    rows[2]["pricing"] = json::str(pricing);
    b.setPage(rows, R"({"rowsTotal": "5", "page": "1", "pageSize": "50"})");
    // The reply is the same record whatever id is asked for, so the id is checked in the request
    // and not in the editor.
    b.server.on("POST", "/pricing/detail", FixtureServer::Reply::json(w11PageDetailReply(w11PageRow())));
    auto vm = b.listViewModel();
    TestWindow win(QSize(1400, 900));
    auto *page = new W11PricingList(vm);
    win.nav->push(page);
    win.window->show();
    // The clicks depend on the laid-out position of the cell, so the window must be on screen
    // first.
    QVERIFY(QTest::qWaitForWindowExposed(win.window.get()));
    QVERIFY(w11Load(*vm).isOk());
    saveForGallery(win.window.get(), QStringLiteral("w11_list"));

    QTableView *view = page->list()->grid()->view();
    const QModelIndex cell = page->list()->grid()->model()->index(2, 2);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(cell).center());
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(cell).center());
    QTRY_COMPARE(win.nav->depth(), 2);
    auto *editor = qobject_cast<W11PricingDetail *>(win.nav->current());
    QVERIFY(editor);
    QCOMPARE(editor->viewModel()->pricingId.isEmpty(), false);
    QTRY_COMPARE_WITH_TIMEOUT(b.requestsTo("/pricing/detail").size(), size_t(1), 10000);
    QCOMPARE(bodyJson(b.requestsTo("/pricing/detail")[0])["Filter"]["Pricing"], Json(json::str(pricing)));

    // Moves the current cell away from the opened row. A later selection of row 2 can then come
    // only from the return to the list, and in the other case the list must have dropped row 0.
    view->setCurrentIndex(page->list()->grid()->model()->index(0, 0));
    const size_t before = b.requestsTo("/pricing/list").size();
    win.nav->pop();
    // Leaving the editor must cause exactly one reload, on the page the user was on.
    QTRY_COMPARE_WITH_TIMEOUT(b.requestsTo("/pricing/list").size(), before + 1, 10000);
    QVERIFY(w11WaitIdle(vm->loadList));
    QCOMPARE(bodyJson(b.requestsTo("/pricing/list").back())["Page"], Json("1"));
    if (selectedRow >= 0) {
        QTRY_COMPARE(view->currentIndex().row(), selectedRow);
        // Column 0 and not the clicked column 2: the row is selected afresh after the reload, not
        // left over from the click.
        QCOMPARE(view->currentIndex().column(), 0);
    } else {
        // Lets pending events run, so a selection made late would show up before the check that
        // there is none.
        QCoreApplication::processEvents();
        QVERIFY(!view->currentIndex().isValid());
    }
    // Must be empty whether or not the row was found, or a later reload would still have a row to
    // look for.
    QVERIFY(!vm->focusPricing);
}

void TestW11PricingPages::editorShowsTheRecord()
{
    W11Backend b;
    b.server.on("POST", "/pricing/detail", FixtureServer::Reply::json(w11PageDetailReply(w11PageRow())));
    ShownEditor e(b, "5001");
    // The load was started by ShownEditor and its reply has not been handled yet, so the veil must
    // already cover the fields.
    QVERIFY(e.page->veil());
    QVERIFY(w11WaitIdle(e.vm->loadPricing));
    QTRY_VERIFY(!e.page->veil());
    // The record holds "2026-12-01 10:30:00"; the picker shows the day first and drops the time.
    QCOMPARE(e.field<ui::OVDatePicker>("PricingDate")->value(), QString("01/12/2026"));
    QCOMPARE(e.field<OVDisplayField>("Pricing")->valueLabel()->text(), QString("5001"));
    QCOMPARE(e.field<ui::OVSelect>("PricingClinic")->selectedItem()->description, std::optional<QString>("Ορβάντα"));
    QCOMPARE(e.field<ui::OVSelect>("PricingStatus")->selectedItem()->description, std::optional<QString>("Ανοιχτή"));
    // Text fields take a new value on the next turn of the event loop.
    QTRY_COMPARE(e.field<OVTextFormField>("PricingComments")->text(), QString("Ελέγχθηκε"));
    // Not carried by the save, so not editable.
    QVERIFY(e.field<OVDisplayField>("HospNpsCode"));
    QCOMPARE(e.field<OVDisplayField>("HospNpsCode")->valueLabel()->text(), QString("Ν64-2300"));
    saveForGallery(e.win.window.get(), QStringLiteral("w11_editor"));
}

void TestW11PricingPages::pickedDateIsStoredAsSqlDate()
{
    W11Backend b;
    b.server.on("POST", "/pricing/detail", FixtureServer::Reply::json(w11PageDetailReply(w11PageRow("not a date"))));
    ShownEditor e(b, "5001");
    QVERIFY(w11WaitIdle(e.vm->loadPricing));
    auto *picker = e.field<ui::OVDatePicker>("PricingDate");
    // Text that cannot be read as a date is shown as it came, not blanked, so the user can see
    // what is stored.
    QCOMPARE(picker->value(), QString("not a date"));
    // The task is kept and not awaited yet: it ends when the dialog closes, and the dialog is
    // closed further down by this same function, so waiting here would never finish.
    auto task = picker->pick();
    auto *dialog = w11OpenDialog<OVDateDialog>(e.win.window.get());
    QVERIFY(dialog);
    // Unreadable text opens the calendar on today.
    QCOMPARE(dialog->date(), PinnedClock::kNow.date());
    // Three days back, so the result differs from the date the calendar opened on and shows that
    // the choice was taken.
    const QDate picked = PinnedClock::kNow.date().addDays(-3);
    dialog->calendar()->setSelectedDate(picked);
    dialog->accept();
    QCoro::waitFor(std::move(task));
    // The same day has two forms: yyyy-MM-dd in the view model and dd/MM/yyyy in the field.
    QCOMPARE(e.vm->getValue("PricingDate"), picked.toString("yyyy-MM-dd"));
    QCOMPARE(picker->value(), picked.toString("dd/MM/yyyy"));
}

void TestW11PricingPages::emptyDateBlocksTheSave()
{
    W11Backend b;
    b.server.on("POST", "/pricing/detail", FixtureServer::Reply::json(w11PageDetailReply(w11PageRow(""))));
    // A good save reply is in place, so the zero requests counted below come from the empty date
    // and not from a route that has no answer.
    b.server.on("POST", "/pricing", FixtureServer::Reply::json(w11PageDetailReply(w11PageRow())));
    ShownEditor e(b, "5001");
    QVERIFY(w11WaitIdle(e.vm->loadPricing));
    e.page->toolbar()->saveButton()->click();
    // Gives a request that was sent by mistake time to reach the server before the count is taken.
    QVERIFY(networkSettled());
    QVERIFY(!e.vm->storePricing->running());
    QCOMPARE(b.requestsTo("/pricing").size(), size_t(0));
    QCOMPARE(e.field<ui::OVDatePicker>("PricingDate")->validationError(), QString("Υποχρεωτικό πεδίο"));
}

void TestW11PricingPages::typedAmount_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("error"); // under the field; "" when the save is sent
    QTest::addColumn<QString>("sent");  // the amount in the body when sent
    QTest::newRow("a unit after it") << "12,5ευρώ" << "Μη έγκυρος αριθμός" << "";
    QTest::newRow("in words") << "δύο" << "Μη έγκυρος αριθμός" << "";
    QTest::newRow("two separators") << "1,2,5" << "Μη έγκυρος αριθμός" << "";
    QTest::newRow("comma decimal") << "12,5" << "" << "12,5";
    // Two digits after the dot cannot be a thousands group, so the dot is read as a decimal point
    // and the text is sent unchanged.
    QTest::newRow("dot decimal") << "12.50" << "" << "12.50";
    QTest::newRow("whole") << "1500" << "" << "1500";
    // Sent without the thousands dots a backend could take for a decimal point.
    QTest::newRow("Greek thousands and decimals") << "1.500,00" << "" << "1500,00";
    // Two dots can only be grouping, so they are removed. A single dot before three digits, as in
    // "1.500", could mean 1500 or 1,5, so that one is refused and the message asks the user to
    // write it clearly.
    QTest::newRow("Greek thousands, two dots") << "1.500.000" << "" << "1500000";
    QTest::newRow("one thousands dot") << "1.500" << "Ασαφής αριθμός· γράψτε 1500 ή 1,5" << "";
}

void TestW11PricingPages::typedAmount()
{
    QFETCH(QString, typed);
    QFETCH(QString, error);
    QFETCH(QString, sent);
    W11Backend b;
    b.server.on("POST", "/pricing/detail", FixtureServer::Reply::json(w11PageDetailReply(w11PageRow())));
    b.server.on("POST", "/pricing", FixtureServer::Reply::json(w11PageDetailReply(w11PageRow())));
    ShownEditor e(b, "5001");
    QVERIFY(w11WaitIdle(e.vm->loadPricing));
    auto *amount = e.field<OVTextFormField>("PricingRequestTotalAmount");
    QVERIFY(amount);
    amount->lineEdit()->setFocus();
    // Selecting the loaded amount makes the first typed character replace it; otherwise the typing
    // would be added to the old text.
    amount->lineEdit()->selectAll();
    typeText(amount->lineEdit(), typed);
    e.page->toolbar()->saveButton()->click();
    QVERIFY(w11WaitIdle(e.vm->storePricing));
    QCOMPARE(amount->errorText(), error);
    // A refused amount must send nothing at all, and an accepted one exactly one save.
    QCOMPARE(b.requestsTo("/pricing").size(), size_t(error.isEmpty() ? 1 : 0));
    if (error.isEmpty())
        QCOMPARE(bodyJson(b.requestsTo("/pricing").back())["Data"]["PricingRequestTotalAmount"], Json(sent.toStdString()));
    // Only the sent text loses its dots: after typing "1.500,00" the body has "1500,00" and the
    // field still shows "1.500,00".
    QCOMPARE(amount->text(), typed);
}

// The stored amount is the backend's text, not the user's typing: a save
// sends it as the backend wrote it, however it groups or marks it, and is not
// refused for it. Once the user edits the field, what it holds is read as
// typed, even the same text.
void TestW11PricingPages::storedAmount_data()
{
    QTest::addColumn<QString>("stored");
    // An optional and not an empty string, so that leaving the field alone is distinct from typing
    // into it.
    QTest::addColumn<std::optional<QString>>("typed"); // nothing: left as loaded
    QTest::addColumn<QString>("error");                // under the field; "" when the save is sent
    QTest::addColumn<QString>("sent");
    const std::optional<QString> untouched;
    const QString ambiguous = QStringLiteral("Ασαφής αριθμός· γράψτε 1500 ή 1,5");
    QTest::newRow("a dot before the decimals") << "605.50" << untouched << "" << "605.50";
    QTest::newRow("one thousands dot") << "1.500" << untouched << "" << "1.500";
    QTest::newRow("three decimals") << "140.000" << untouched << "" << "140.000";
    QTest::newRow("thousands dot and decimals") << "1.500,00" << untouched << "" << "1.500,00";
    QTest::newRow("comma decimals and the euro") << "140,00 €" << untouched << "" << "140,00 €";
    // The same text as the untouched "1.500" row above but with the opposite result, so the
    // outcome depends on who wrote the text and not on the text alone.
    QTest::newRow("one thousands dot, typed again by the user") << "1.500" << std::optional<QString>("1.500") << ambiguous << "";
    QTest::newRow("thousands dot, typed over with decimals") << "1.500" << std::optional<QString>("1.500,00") << "" << "1500,00";
    QTest::newRow("the euro, typed over") << "140,00 €" << std::optional<QString>("140,00") << "" << "140,00";
}

void TestW11PricingPages::storedAmount()
{
    QFETCH(QString, stored);
    QFETCH(std::optional<QString>, typed);
    QFETCH(QString, error);
    QFETCH(QString, sent);
    W11Backend b;
    Json row = w11PageRow();
    // Replies name the field with a small first letter, while fieldWidget and the saved body use a
    // capital one.
    row["pricingRequestTotalAmount"] = json::str(stored);
    b.server.on("POST", "/pricing/detail", FixtureServer::Reply::json(w11PageDetailReply(row)));
    b.server.on("POST", "/pricing", FixtureServer::Reply::json(w11PageDetailReply(row)));
    ShownEditor e(b, "5001");
    QVERIFY(w11WaitIdle(e.vm->loadPricing));
    auto *amount = e.field<OVTextFormField>("PricingRequestTotalAmount");
    QVERIFY(amount);
    // The field takes its text on a later turn of the event loop, so it has to be there before the
    // user's typing begins.
    QTRY_COMPARE(amount->text(), stored);
    if (typed) {
        amount->lineEdit()->setFocus();
        amount->lineEdit()->selectAll();
        // Empties the field first, so typing "1.500" over "1.500" is a real edit that passes
        // through other texts on the way.
        QTest::keyClick(amount->lineEdit(), Qt::Key_Backspace);
        typeText(amount->lineEdit(), *typed);
    }
    e.page->toolbar()->saveButton()->click();
    QVERIFY(w11WaitIdle(e.vm->storePricing));
    QVERIFY(networkSettled());
    QCOMPARE(amount->errorText(), error);
    QCOMPARE(b.requestsTo("/pricing").size(), size_t(error.isEmpty() ? 1 : 0));
    if (error.isEmpty()) {
        QCOMPARE(bodyJson(b.requestsTo("/pricing").back())["Data"]["PricingRequestTotalAmount"], Json(json::str(sent)));
        QVERIFY(e.vm->saveErrors().isEmpty());
    }
    QCOMPARE(amount->text(), typed.value_or(stored));

    // Loaded again, the field holds the backend's text once more.
    if (typed) {
        // The server still returns the stored row, so the reload must undo both the typed text and
        // its status as typed. In the "1.500" case the first save was refused, and after the
        // reload the same "1.500" is sent without an error.
        e.page->toolbar()->reloadButton()->click();
        QVERIFY(w11WaitIdle(e.vm->loadPricing));
        QTRY_COMPARE(amount->text(), stored);
        e.page->toolbar()->saveButton()->click();
        QVERIFY(w11WaitIdle(e.vm->storePricing));
        QVERIFY(networkSettled());
        QCOMPARE(amount->errorText(), QString());
        // Checked before back(), which has no defined result on an empty list of requests.
        QVERIFY(!b.requestsTo("/pricing").empty());
        QCOMPARE(bodyJson(b.requestsTo("/pricing").back())["Data"]["PricingRequestTotalAmount"], Json(json::str(stored)));
    }
}

void TestW11PricingPages::saveShowsItsOutcome_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("card");
    QTest::addColumn<QString>("cardText");
    QTest::newRow("saved") << w11PageDetailReply(w11PageRow()) << 200 << "Επιτυχία" << "Επιτυχής ενημέρωση";
    // The HTTP status is 200 here, so the refusal has to be read from "Errors" in the body; the
    // card then shows the backend's own message.
    QTest::newRow("refused") << QByteArray(R"({"Data": [], "Errors": ["Η τιμολόγηση είναι κλειδωμένη"]})") << 200
                             << "Αποτυχία ενημέρωσης" << "Η τιμολόγηση είναι κλειδωμένη";
    QTest::newRow("failed") << QByteArray("{}") << 500 << "Αποτυχία ενημέρωσης" << OVError::kServerFailureText;
}

void TestW11PricingPages::saveShowsItsOutcome()
{
    QFETCH(QByteArray, reply);
    QFETCH(int, status);
    QFETCH(QString, card);
    QFETCH(QString, cardText);
    W11Backend b;
    b.server.on("POST", "/pricing/detail", FixtureServer::Reply::json(w11PageDetailReply(w11PageRow())));
    b.server.on("POST", "/pricing", FixtureServer::Reply::json(reply, status));
    ShownEditor e(b, "5001");
    QVERIFY(w11WaitIdle(e.vm->loadPricing));
    // A changed status, chosen as a user does.
    auto *status_ = e.field<ui::OVSelect>("PricingStatus");
    const QList<Enum> items = e.vm->getItems("PricingStatus");
    // Takes the last item of the list; the saved body further down must carry its value.
    Q_EMIT status_->changed(items.last());
    QCOMPARE(e.vm->getValue("PricingStatus"), items.last().valueText());
    auto *comments = e.field<OVTextFormField>("PricingComments");
    // The loaded comment must have arrived before the typing, since text fields are filled a turn
    // later.
    QTRY_COMPARE(comments->text(), QString("Ελέγχθηκε"));
    comments->lineEdit()->setFocus();
    comments->lineEdit()->selectAll();
    // Greek letters have no key codes in Qt, so each one is sent as the text of an event with an
    // unknown key.
    for (const QChar c : QStringLiteral("Νέο σχόλιο"))
        QTest::sendKeyEvent(QTest::Click, comments->lineEdit(), Qt::Key_unknown, QString(c), Qt::NoModifier);
    QCOMPARE(e.vm->getValue("PricingComments"), QString("Νέο σχόλιο"));
    e.page->toolbar()->saveButton()->click();
    QVERIFY(w11WaitIdle(e.vm->storePricing));
    QCOMPARE(bodyJson(b.requestsTo("/pricing").back())["Data"]["PricingStatus"], Json(json::str(items.last().valueText())));
    QWidget *shown = e.page->shownMessageCard(card);
    QVERIFY2(shown, qPrintable(card));
    bool found = false;
    // Compares just the beginning, so a card may add more after the expected text.
    for (QLabel *l : shown->findChildren<QLabel *>())
        found = found || l->text().startsWith(cardText);
    QVERIFY2(found, qPrintable(cardText));
    // No failure card reads in English.
    for (const QString &failureCard : {QStringLiteral("Αποτυχία ενημέρωσης"), QStringLiteral("Αποτυχία φόρτωσης")})
        if (QWidget *c = e.page->shownMessageCard(failureCard))
            for (QLabel *l : c->findChildren<QLabel *>())
                QVERIFY2(!latinOnly(l->text()), qPrintable(l->text()));
    const bool failed = card != QStringLiteral("Επιτυχία");
    QCOMPARE(e.page->shownMessageCard(QStringLiteral("Επιτυχία")) != nullptr, !failed);
    // The load-failure card is expected together with the update one when the save fails, and must
    // be absent when it succeeds.
    QCOMPARE(e.page->shownMessageCard(QStringLiteral("Αποτυχία φόρτωσης")) != nullptr, failed);
    // What the user typed stays.
    QCoreApplication::processEvents();
    QCOMPARE(comments->text(), QString("Νέο σχόλιο"));
    // The row's tag goes into the picture's name, so the three outcomes do not overwrite each
    // other.
    saveForGallery(e.win.window.get(), QStringLiteral("w11_editor_") + QString::fromLatin1(QTest::currentDataTag()));
}

void TestW11PricingPages::clearedSelectStoresEmptyText()
{
    W11Backend b;
    b.server.on("POST", "/pricing/detail", FixtureServer::Reply::json(w11PageDetailReply(w11PageRow())));
    ShownEditor e(b, "5001");
    QVERIFY(w11WaitIdle(e.vm->loadPricing));
    auto *clinic = e.field<ui::OVSelect>("PricingClinic");
    Q_EMIT clinic->changed(std::nullopt);
    QCOMPARE(e.vm->getValue("PricingClinic"), QString());
    // The first item stands for no choice: picking it must store the same empty text as clearing
    // the select.
    Q_EMIT clinic->changed(e.vm->getItems("PricingClinic").first());
    QCOMPARE(e.vm->getValue("PricingClinic"), QString());
}

void TestW11PricingPages::closingTheEditorWhileItWorks_data()
{
    QTest::addColumn<bool>("saving");
    QTest::newRow("while it loads") << false;
    QTest::newRow("while it saves") << true;
}

void TestW11PricingPages::closingTheEditorWhileItWorks()
{
    QFETCH(bool, saving);
    W11Backend b;
    const FixtureServer::Reply slow = w11SlowReply(w11PageDetailReply(w11PageRow()), 300);
    // When the save is the subject the load answers at once, so the closing falls in the save and
    // not in the load.
    b.server.on("POST", "/pricing/detail", saving ? FixtureServer::Reply::json(w11PageDetailReply(w11PageRow())) : slow);
    b.server.on("POST", "/pricing", slow);
    // A weak pointer observes how long the view model lives without keeping it alive.
    std::weak_ptr<W11PricingDetailViewModel> weak;
    {
        ShownEditor e(b, "5001");
        weak = e.vm;
        if (saving) {
            QVERIFY(w11WaitIdle(e.vm->loadPricing));
            e.page->toolbar()->saveButton()->click();
            // The request has reached the server but its reply is 300 ms away, so the command is
            // certainly still running when the page closes.
            QTRY_COMPARE(b.requestsTo("/pricing").size(), size_t(1));
        } else {
            QTRY_COMPARE(b.requestsTo("/pricing/detail").size(), size_t(1));
        }
        // Drops the test's own reference; what is left belongs to the page and to the running
        // command.
        e.vm.reset();
        // The window and the page go while the reply is on its way.
    }
    // The page is gone, yet the view model must live until its command ends, because the reply is
    // still to be handled. It must then be released, which shows that nothing keeps a lasting
    // reference to it.
    QVERIFY(!weak.expired());
    QTRY_VERIFY_WITH_TIMEOUT(weak.expired(), 5000);
}

void TestW11PricingPages::closingTheListWhileItLoads()
{
    W11Backend b;
    auto vm = b.listViewModel();
    b.server.on("POST", "/pricing/list", w11SlowReply(R"({"Data": [], "Metrics": {"rowsTotal": "0"}})", 300));
    {
        // The view model is declared outside this block, so here the list page goes and its view
        // model stays.
        TestWindow win(QSize(1400, 900));
        vm->loadList->execute();
        win.nav->push(new W11PricingList(vm));
        win.window->show();
        QTRY_COMPARE(b.requestsTo("/pricing/list").size(), size_t(1));
    }
    // The reply arrives with no page left to show it; the load must still finish and bring the
    // list state back to idle.
    QVERIFY(w11WaitIdle(vm->loadList));
    QCOMPARE(vm->listRecordsState(), ListRecordsState::idle);
}

void TestW11PricingPages::failedLoadKeepsTheFields()
{
    W11Backend b;
    b.server.on("POST", "/pricing/detail", FixtureServer::Reply::json(w11PageDetailReply(w11PageRow())));
    ShownEditor e(b, "5001");
    QVERIFY(w11WaitIdle(e.vm->loadPricing));
    // The first load has filled the fields, so the reload that fails now has something to lose.
    b.server.on("POST", "/pricing/detail", FixtureServer::Reply::json("{}", 503));
    e.page->toolbar()->reloadButton()->click();
    QVERIFY(w11WaitIdle(e.vm->loadPricing));
    QWidget *card = e.page->shownMessageCard(QStringLiteral("Αποτυχία φόρτωσης"));
    QVERIFY(card);
    // The first check waits for the text to arrive from the good load; the second, after a turn of
    // the event loop, catches a field that is cleared late by the failure.
    QTRY_COMPARE(e.field<OVTextFormField>("PricingComments")->text(), QString("Ελέγχθηκε"));
    QCoreApplication::processEvents();
    QCOMPARE(e.field<OVTextFormField>("PricingComments")->text(), QString("Ελέγχθηκε"));
    QCOMPARE(e.field<OVDisplayField>("Pricing")->valueLabel()->text(), QString("5001"));
}

QTEST_MAIN(TestW11PricingPages)
#include "tst_w11_pricing_pages.moc"
