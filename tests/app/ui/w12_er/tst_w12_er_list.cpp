/*
 * Drives the ER visit list against a loopback server, from the view model alone up to real widgets
 * with simulated keys and clicks, and compares the request bodies sent and the state left behind.
 * A typical test makes a W12Backend, builds a view model on its repository, awaits a first
 * loadList, then acts through the filter panel, the grid or refreshList(). The backend keeps
 * requests in order, so entry 0 is the first load and later ones belong to the action under test;
 * the counts show that no extra load slipped in. A changed reply has to be installed before the
 * load that should receive it.
 */
#include "w12_fixture.h"

#include "../core/kit_test_util.h"

#include "ui/core/themes/ov_theme.h"
#include "ui/core/ui/ov_message_card.h"
#include "ui/core/ui/windows/list/ov_filter_panel_frame.h"
#include "ui/core/ui/windows/list/ov_list_screen_footer.h"
#include "ui/core/ui/windows/list/ov_column_filter_panel.h"
#include "ui/w12_er/view_model/w12_er_view_model.h"
#include "ui/w12_er/widgets/list/w12_er_grid.h"
#include "ui/w12_er/widgets/list/w12_list_toolbar.h"
#include "ui/w12_er/widgets/w12_er_detail.h"
#include "ui/w12_er/widgets/w12_er_list.h"
#include "ui/w12_er/view_model/w12_er_detail_view_model.h"
#include "ui/core/widgets/ov_dropdown.h"

#include <QDateTime>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>
#include <QTest>

namespace {

// Sends each character as the text of a key event with Key_unknown, because Qt::Key has no codes
// for Greek letters. Nothing is cleared first: the characters go in at the cursor or replace a
// selection, so a caller that wants a fresh value has to empty the cell itself.
void w12Type(QLineEdit *edit, const QString &text)
{
    edit->setFocus();
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// Counts back from the fixture's pinned clock and not from the real one, so expected dates are the
// same on whatever day the test runs. 777600 seconds are 9 times 86400, which makes w12Day(777600)
// the date nine days before w12Day(0).
QString w12Day(qint64 secsAgo) { return PinnedClock::kNow.addSecs(-secsAgo).toString("dd/MM/yyyy"); }

// The first list body with extra entries after the default window.
QString w12ExpectedBody(qint64 page, const Json &extra = Json::object())
{
    // PageSize is a number here while the dates are texts. The bodies are compared as dumped text,
    // so a change of type alone, 25 to "25", makes a test fail.
    Json body{{"Page", page}, {"PageSize", 25}, {"OrderBy", "erDate"}, {"OrderDir", "DESC"},
              {"DateFrom", json::str(w12Day(777600))}, {"DateTo", json::str(w12Day(0))}};
    // An extra entry whose key is already in the default window replaces that value; it does not
    // add a second one.
    for (const auto &[k, v] : extra.items())
        body[k] = v;
    // Set after the loop, so an extra entry cannot replace it. The name is the one W12Backend's
    // constructor signs in with.
    body["ActiveUser"] = "dpapadopoulos";
    return QString::fromStdString(body.dump());
}

// Parsing and dumping again evens out the spacing of the sent bytes, so that only keys and values
// are compared with w12ExpectedBody().
QString w12BodyText(const FixtureServer::Request &r) { return QString::fromStdString(bodyJson(r).dump()); }

// Runs the list load that a page operation started and waits for it.
void w12WaitIdle(W12ERViewModel &vm) { QTRY_VERIFY_WITH_TIMEOUT(!vm.loadList->running(), 5000); }

} // namespace

// Each test slot makes its own W12Backend, so replies and recorded requests start afresh. A slot
// whose name ends in _data fills the table for the slot of the same name without it: QtTest runs
// that one once per row, and QFETCH reads the row's columns by name and type.
class TstW12ERList : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A first load without any page or applied filter has to ask for page 1 of the default window.
    void firstVisitBody()
    {
        W12Backend b;
        auto vm = std::make_shared<W12ERViewModel>(b.repository);
        await(vm->loadList->execute());
        const auto lists = b.requestsTo("/er/w12/list");
        QCOMPARE(lists.size(), size_t(1));
        QCOMPARE(w12BodyText(lists[0]), w12ExpectedBody(1));
        QCOMPARE(vm->pageStats().recordsPerPage, qint64(25));
        // The default filter holds the size as the text "25", although the body just checked
        // carries the number 25. Code that reads the filter must expect text.
        QCOMPARE((*vm->defaultFilter())["PageSize"], Json("25"));
        QCOMPARE(vm->rows().size(), 3);
    }

    // Each row types one text into one filter cell and gives the single entry this should add to
    // the default body.
    void appliedRows_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("sent"); // the JSON of the key's entry, "" when left out
        QTest::addColumn<int>("startPage");
        // Three spaces trim to nothing, and then the key is left out altogether; sending it with
        // an empty value would make the body differ.
        QTest::newRow("blank left out") << "ERAMKA" << "   " << "" << 1;
        QTest::newRow("trimmed") << "ERAMKA" << " 12345678901 " << R"({"ERAMKA":"12345678901"})" << 1;
        QTest::newRow("er as typed") << "ER" << "5003" << R"({"ER":"5003"})" << 1;
        // A plain patient name becomes a contains pattern, ΠΑΠ going out as %ΠΑΠ%. The next row
        // already has a % and is sent as typed, without a second wrapping.
        QTest::newRow("patient wrapped") << "ERPatientName" << "ΠΑΠ" << R"({"ERPatientName":"%ΠΑΠ%"})" << 1;
        QTest::newRow("patient pattern unchanged") << "ERPatientName" << "%ΠΑΠ" << R"({"ERPatientName":"%ΠΑΠ"})" << 1;
        // The bootstrap lists this clinic with pk 8, so the typed name is sent as the text "8". A
        // name that is not in the list, as in the next row, goes out unchanged.
        QTest::newRow("clinic description to pk") << "ERClinic" << "Χειρουργική" << R"({"ERClinic":"8"})" << 1;
        QTest::newRow("unknown text as typed") << "ERClinic" << "Άγνωστη" << R"({"ERClinic":"Άγνωστη"})" << 1;
        QTest::newRow("apply on page 3 goes to page 1") << "ER" << "7" << R"({"ER":"7"})" << 3;
    }
    void appliedRows()
    {
        QFETCH(QString, key);
        QFETCH(QString, typed);
        QFETCH(QString, sent);
        QFETCH(int, startPage);
        W12Backend b;
        TestWindow tw;
        auto vm = std::make_shared<W12ERViewModel>(b.repository);
        await(vm->loadList->execute());
        // Puts the pager on the row's start page, with 5 pages for 120 records by 25. Only the
        // last row starts on page 3, and its body must still ask for page 1.
        vm->setPageStats(vm->pageStats().copyWith(startPage, 5, 120));
        auto *list = new ERList(vm);
        tw.nav->push(list);
        // Shown before the panel is opened: isVisible() is false for everything in a hidden
        // window, and the check on the grid below would then hold for the wrong reason.
        tw.window->show();
        list->filterPanel()->toggle();
        QVERIFY(list->filtersOpen());
        QVERIFY(!list->grid()->isVisible());
        w12Type(list->filterPanel()->textCell(key), typed);
        // Return has to apply and close the panel within the key event itself, as the next line
        // checks it without waiting.
        QTest::keyClick(list->filterPanel()->textCell(key), Qt::Key_Return);
        QVERIFY(!list->filtersOpen());
        // The wait only looks at running(). It relies on the load having begun already; otherwise
        // it would return at once and only the first request would be counted.
        w12WaitIdle(*vm);
        const auto lists = b.requestsTo("/er/w12/list");
        QCOMPARE(lists.size(), size_t(2));
        const Json extra = sent.isEmpty() ? Json::object() : Json::parse(sent.toStdString());
        QCOMPARE(w12BodyText(lists[1]), w12ExpectedBody(1, extra));
    }

    // Three loads are made: the first visit, one with an ERAMKA filter, and one with that cell
    // emptied and a clinic chosen. The third body must hold ERClinic alone, so emptying a cell
    // removes its stored entry and does not leave the earlier 123 in force.
    void clearedRowIsGone()
    {
        W12Backend b;
        TestWindow tw;
        auto vm = std::make_shared<W12ERViewModel>(b.repository);
        await(vm->loadList->execute());
        auto *list = new ERList(vm);
        tw.nav->push(list);
        OVColumnFilterPanel *panel = list->filterPanel();
        panel->toggle();
        w12Type(panel->textCell("ERAMKA"), "123");
        panel->apply();
        w12WaitIdle(*vm);
        panel->toggle();
        // Reopening fills the cells from the applied filter, so the 123 is there to be deleted.
        QCOMPARE(panel->textCell("ERAMKA")->text(), QStringLiteral("123"));
        // With the whole text selected, the single Backspace below empties the cell.
        panel->textCell("ERAMKA")->selectAll();
        QTest::keyClick(panel->textCell("ERAMKA"), Qt::Key_Backspace);
        // A clinic chosen in the drop-down goes as its code.
        OVDropdown *dd = panel->dropdown("ERClinic");
        dd->openPopup();
        // The search ignores case: the small letters παθ find Παθολογική, pk 7. The other clinic
        // of the bootstrap does not contain them, so the first remaining line is the right one to
        // click.
        dd->applySearch("παθ");
        // visualRect() gives viewport coordinates, so the click goes to the viewport and not to
        // the list view around it.
        QTest::mouseClick(dd->listView()->viewport(), Qt::LeftButton, {},
                          dd->listView()->visualRect(dd->listView()->model()->index(0, 0)).center());
        panel->apply();
        w12WaitIdle(*vm);
        const auto lists = b.requestsTo("/er/w12/list");
        QCOMPARE(lists.size(), size_t(3));
        QCOMPARE(w12BodyText(lists[2]), w12ExpectedBody(1, Json{{"ERClinic", "7"}}));
        // The panel shows the stored code as its description.
        panel->toggle();
        QCOMPARE(panel->dropdown("ERClinic")->selectedText(), QStringLiteral("Παθολογική"));
        // The clinic has both a text cell and a drop-down. A code that the drop-down can show is
        // not repeated in the text cell.
        QCOMPARE(panel->textCell("ERClinic")->text(), QString());
        tw.window->show();
        // The panel's parts carry the register's key, not another register's.
        QCOMPARE(panel->frame()->openCard()->objectName(), QStringLiteral("w12_filters_open"));
        QCOMPARE(panel->textCell("ERAMKA")->objectName(), QStringLiteral("w12_filter_text_ERAMKA"));
        QTRY_VERIFY(!panel->frame()->openCard()->graphicsEffect()); // the fade has ended
        saveForGallery(tw.window.get(), "w12_filters_open");
    }

    // Reset differs from apply in that the panel stays open, yet it starts a load as well. The
    // third body is the plain default window with no ER entry, and the DateFrom cell shows the day
    // nine days back again.
    void resetRestoresTheWindowAndReloads()
    {
        W12Backend b;
        TestWindow tw;
        auto vm = std::make_shared<W12ERViewModel>(b.repository);
        await(vm->loadList->execute());
        auto *list = new ERList(vm);
        tw.nav->push(list);
        tw.window->show();
        list->filterPanel()->toggle();
        w12Type(list->filterPanel()->textCell("ER"), "9");
        list->filterPanel()->apply();
        w12WaitIdle(*vm);
        list->filterPanel()->toggle();
        QTest::mouseClick(list->filterPanel()->frame()->resetButton(), Qt::LeftButton);
        QVERIFY(list->filtersOpen());
        w12WaitIdle(*vm);
        const auto lists = b.requestsTo("/er/w12/list");
        QCOMPARE(lists.size(), size_t(3));
        QCOMPARE(w12BodyText(lists[2]), w12ExpectedBody(1));
        QCOMPARE(list->filterPanel()->dateCell("DateFrom")->text(), w12Day(777600));
    }

    // The page count is the total divided by the page size, rounded up, and at least 1: 51 by 25
    // gives 3, and a total of 0 gives 1. currentSize is the size in force before the load, and
    // size is the one expected after it.
    void metrics_data()
    {
        QTest::addColumn<QByteArray>("metrics");
        QTest::addColumn<qint64>("currentSize");
        QTest::addColumn<qint64>("page");
        QTest::addColumn<qint64>("pages");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<qint64>("size");
        QTest::newRow("51 by 25") << QByteArray(R"({"rowsTotal": 51, "page": 2, "pageSize": 25})") << qint64(25) << qint64(2) << qint64(3) << qint64(51) << qint64(25);
        // When the reply has no pageSize, the size goes back to 25 even though 50 was in force.
        // Hence 51 records make 3 pages here, where 50 a page would give 2.
        QTest::newRow("no page size") << QByteArray(R"({"rowsTotal": 51})") << qint64(50) << qint64(1) << qint64(3) << qint64(51) << qint64(25);
        // A size of 0 is treated unlike a missing one: the 50 in force stays, and 120 by 50 rounds
        // up to 3 pages.
        QTest::newRow("page size 0 keeps the size") << QByteArray(R"({"rowsTotal": 120, "pageSize": 0})") << qint64(50) << qint64(1) << qint64(3) << qint64(120) << qint64(50);
        // Keys are matched in any letter case and numbers may arrive as text: "60" by "20" gives 3
        // pages.
        QTest::newRow("another case") << QByteArray(R"({"RowsTotal": "60", "PAGE": "2", "PageSize": "20"})") << qint64(25) << qint64(2) << qint64(3) << qint64(60) << qint64(20);
        // The reply's page is taken as it comes, so page 4 stands although an empty list has one
        // page.
        QTest::newRow("total 0") << QByteArray(R"({"rowsTotal": 0, "page": 4})") << qint64(25) << qint64(4) << qint64(1) << qint64(0) << qint64(25);
        // A text that is no number counts as total 0 and page 1, and a negative size is passed
        // over like 0, which leaves the 10 in force.
        QTest::newRow("garbled") << QByteArray(R"({"rowsTotal": "πολλά", "page": "x", "pageSize": -3})") << qint64(10) << qint64(1) << qint64(1) << qint64(0) << qint64(10);
    }
    void metrics()
    {
        QFETCH(QByteArray, metrics);
        QFETCH(qint64, currentSize);
        QFETCH(qint64, page);
        QFETCH(qint64, pages);
        QFETCH(qint64, total);
        QFETCH(qint64, size);
        W12Backend b;
        b.server.on("POST", "/er/w12/list",
                    FixtureServer::Reply::json(R"({"Data": [], "Metrics": )" + metrics + R"(, "Errors": []})"));
        auto vm = std::make_shared<W12ERViewModel>(b.repository);
        // Only the fourth argument, the page size, is given, so that the rows can tell a size that
        // was kept from one that was replaced.
        vm->setPageStats(vm->pageStats().copyWith(std::nullopt, std::nullopt, std::nullopt, currentSize));
        await(vm->loadList->execute());
        // Odd metrics do not fail a load: the result is ok even for the garbled row.
        QVERIFY(vm->loadList->result()->isOk());
        QCOMPARE(vm->pageStats().currentPage, page);
        QCOMPARE(vm->pageStats().totalPages, pages);
        QCOMPARE(vm->pageStats().totalRecords, total);
        QCOMPARE(vm->pageStats().recordsPerPage, size);
    }

    // Whether a reply with status 200 fails depends on its error texts. They are trimmed, blank
    // ones are dropped, and the rest are joined with a line break; if none remain, the load
    // succeeds. The key may be message or Message.
    void replyErrors_data()
    {
        QTest::addColumn<QByteArray>("errors");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<QString>("text");
        QTest::newRow("blank messages only") << QByteArray(R"([{"message": "  "}, {"Message": ""}])") << false << "";
        QTest::newRow("one message") << QByteArray(R"([{"message": " "}, {"message": " Λάθος φίλτρο "}])") << true << "Λάθος φίλτρο";
        QTest::newRow("two messages") << QByteArray(R"([{"message": "α"}, {"Message": "β"}])") << true << "α\nβ";
    }
    void replyErrors()
    {
        QFETCH(QByteArray, errors);
        QFETCH(bool, fails);
        QFETCH(QString, text);
        W12Backend b;
        auto vm = std::make_shared<W12ERViewModel>(b.repository);
        await(vm->loadList->execute());
        // Three rows are in place before the bad reply, so the 0 expected later proves that they
        // were cleared and not merely never filled.
        QCOMPARE(vm->rows().size(), 3);
        b.server.on("POST", "/er/w12/list",
                    FixtureServer::Reply::json(R"({"Data": [{"er": 1}], "Metrics": {"rowsTotal": 1}, "Errors": )" + errors +
                                               R"(, "Warnings": [{"message": "Προσοχή"}], "Info": [{"message": " Πληροφορία "}]})"));
        vm->refreshList();
        w12WaitIdle(*vm);
        QCOMPARE(vm->loadList->result()->isError(), fails);
        QCOMPARE(vm->listRecordsState(), fails ? ListRecordsState::error : ListRecordsState::idle);
        QCOMPARE(vm->lastErrorText(), text);
        // The reply carries one row, a warning and an info text in every case. Once an error
        // message counts, none of them is taken over.
        QCOMPARE(vm->rows().size(), fails ? 0 : 1);
        QCOMPARE(vm->warnings(), fails ? QStringList() : QStringList{"Προσοχή"});
        QCOMPARE(vm->info(), fails ? QStringList() : QStringList{"Πληροφορία"});
    }

    // A load fetches the screen's reference data before the list. If that fails on the first load,
    // both states turn to error and the list is not asked for. The next refresh fetches both, and
    // the one after it only the list, because the reference data is then held.
    void bootstrapFailureSendsNoListRequest()
    {
        W12Backend b;
        // The first request gets the 500 and the second the good bootstrap, which is why the
        // request counts below go 1, 2, 2.
        b.server.onSequence("GET", "/screen/w12/data",
                            {FixtureServer::Reply::withStatus(500), FixtureServer::Reply::json(W12Backend::kBootstrap)});
        auto vm = std::make_shared<W12ERViewModel>(b.repository);
        await(vm->loadList->execute());
        QCOMPARE(vm->listRecordsState(), ListRecordsState::error);
        QCOMPARE(vm->refDataState(), RefDataState::error);
        // The user's text has to name the HTTP status but not the type of the exception behind it.
        QVERIFY(vm->lastErrorText().contains("500"));
        QVERIFY(!vm->lastErrorText().contains("Exception"));
        QVERIFY(b.requestsTo("/er/w12/list").empty());
        vm->refreshList();
        w12WaitIdle(*vm);
        QCOMPARE(b.requestsTo("/screen/w12/data").size(), size_t(2));
        QCOMPARE(b.requestsTo("/er/w12/list").size(), size_t(1));
        QCOMPARE(vm->listRecordsState(), ListRecordsState::idle);
        vm->refreshList();
        w12WaitIdle(*vm);
        QCOMPARE(b.requestsTo("/screen/w12/data").size(), size_t(2));
        QCOMPARE(b.requestsTo("/er/w12/list").size(), size_t(2));
    }

    // Failing reference data stops only the first load. A later refresh asks for it again, once,
    // and goes on to the list although the answer is still 503.
    void bootstrapThatKeepsFailingCostsOneLoad()
    {
        W12Backend b;
        b.server.on("GET", "/screen/w12/data", FixtureServer::Reply::withStatus(503));
        auto vm = std::make_shared<W12ERViewModel>(b.repository);
        await(vm->loadList->execute());
        QCOMPARE(vm->listRecordsState(), ListRecordsState::error);
        QVERIFY(b.requestsTo("/er/w12/list").empty());
        // load is the number of the load under way. At 2 there have been 2 bootstrap requests but
        // 1 list request, since the first load stopped early; at 3 it is 3 and 2.
        for (size_t load = 2; load <= 3; ++load) {
            vm->refreshList();
            w12WaitIdle(*vm);
            QCOMPARE(b.requestsTo("/screen/w12/data").size(), load);
            QCOMPARE(b.requestsTo("/er/w12/list").size(), load - 1);
            QCOMPARE(vm->listRecordsState(), ListRecordsState::idle);
            QCOMPARE(vm->rows().size(), 3);
        }
    }

    void listFailureEmptiesRowsKeepsStats()
    {
        W12Backend b;
        auto vm = std::make_shared<W12ERViewModel>(b.repository);
        await(vm->loadList->execute());
        // A copy, not a reference, because the refresh below may change the view model's own
        // stats.
        const PageStats before = vm->pageStats();
        b.server.on("POST", "/er/w12/list", FixtureServer::Reply::withStatus(412));
        vm->refreshList();
        w12WaitIdle(*vm);
        // An HTTP failure clears the rows but leaves the record total of the last good load in
        // place.
        QVERIFY(vm->rows().isEmpty());
        QCOMPARE(vm->lastError()->status(), std::optional<int>(412));
        QCOMPARE(vm->pageStats().totalRecords, before.totalRecords);
    }

    // Each row is one raw list entry, with the text that must stand under one key once
    // normalizeListRow() has worked on it.
    void normalizesRows_data()
    {
        QTest::addColumn<QByteArray>("row");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("shown");
        QTest::newRow("iso date") << QByteArray(R"({"erDate": "2024-03-05T10:00:00"})") << "erDate" << "05/03/2024";
        QTest::newRow("ui date unchanged") << QByteArray(R"({"erDate": "05/03/2024"})") << "erDate" << "05/03/2024";
        // A short text that is no full ISO date passes through unchanged, while the longer
        // unreadable one in the next row is blanked.
        QTest::newRow("short date unchanged") << QByteArray(R"({"erDate": "2024-3-5"})") << "erDate" << "2024-3-5";
        QTest::newRow("unreadable long date") << QByteArray(R"({"erDate": "2024-ab-cdT00"})") << "erDate" << "";
        QTest::newRow("null date") << QByteArray(R"({"erDate": null})") << "erDate" << "";
        QTest::newRow("dob") << QByteArray(R"({"erPatientDob": "2019-11-30"})") << "erPatientDob" << "30/11/2019";
        // A name sent by the backend wins over the code. A blank or missing name is looked up from
        // the code, 7 giving Παθολογική, and a code that is not in the list, such as 70, is shown
        // itself.
        QTest::newRow("clinic name kept") << QByteArray(R"({"clinic": 7, "clinicName": "Άλλη"})") << "clinicName" << "Άλλη";
        QTest::newRow("clinic code described") << QByteArray(R"({"clinic": 7, "clinicName": ""})") << "clinicName" << "Παθολογική";
        QTest::newRow("unknown clinic code") << QByteArray(R"({"clinic": 70})") << "clinicName" << "70";
        QTest::newRow("missing doctor") << QByteArray(R"({})") << "doctorName" << "";
        // Coded fields are described under a key of their own, so the raw erOutcome can stay
        // beside erOutcomeDescription.
        QTest::newRow("outcome code") << QByteArray(R"({"erOutcome": "2"})") << "erOutcomeDescription" << "Έξοδος";
        QTest::newRow("match status") << QByteArray(R"({"erMatchStatus": "M"})") << "erMatchStatusDescription" << "Ταυτοποιημένο";
        QTest::newRow("number as text") << QByteArray(R"({"er": 5001})") << "er" << "5001";
        QTest::newRow("other keys as text") << QByteArray(R"({"extra": true})") << "extra" << "true";
    }
    void normalizesRows()
    {
        QFETCH(QByteArray, row);
        QFETCH(QString, key);
        QFETCH(QString, shown);
        W12Backend b;
        auto vm = std::make_shared<W12ERViewModel>(b.repository);
        // The load is needed for its reference data: clinic, outcome and match status are
        // described from the bootstrap lists.
        await(vm->loadList->execute());
        const Json out = vm->normalizeListRow(Json::parse(row.toStdString()));
        QCOMPARE(json::textFormOf(out, key.toStdString()), shown);
    }

    // A strip is visible only when it has messages, so the empty Info list leaves the second one
    // hidden. The window is shown first, because isVisible() would be false for both strips
    // otherwise.
    void stripsFollowTheMessages()
    {
        W12Backend b;
        b.server.on("POST", "/er/w12/list",
                    FixtureServer::Reply::json(R"({"Data": [], "Metrics": {}, "Errors": [], "Warnings": [{"message": "Παλιά δεδομένα"}], "Info": []})"));
        auto vm = std::make_shared<W12ERViewModel>(b.repository);
        TestWindow tw;
        auto *list = new ERList(vm);
        tw.nav->push(list);
        tw.window->show();
        await(vm->loadList->execute());
        QVERIFY(list->warningsStrip()->isVisible());
        QCOMPARE(list->warningsStrip()->lines(), QStringList{"Παλιά δεδομένα"});
        QCOMPARE(list->warningsStrip()->background(), OVColors::tertiaryContainer());
        QVERIFY(!list->infoStrip()->isVisible());
    }

    void shortPageScrollsTheTopBlockAndKeepsTheGrid()
    {
        W12Backend b;
        Json warnings = Json::array();
        // Fourteen lines are more than the top block can show in a window 480 high, which forces
        // it to scroll.
        for (int i = 0; i < 14; ++i)
            warnings.push_back(Json{{"message", "Προειδοποίηση " + std::to_string(i + 1)}});
        const Json reply{{"Data", Json::array()}, {"Metrics", Json::object()}, {"Errors", Json::array()},
                         {"Warnings", warnings}, {"Info", Json::array()}};
        b.server.on("POST", "/er/w12/list", FixtureServer::Reply::json(QByteArray::fromStdString(reply.dump())));
        auto vm = std::make_shared<W12ERViewModel>(b.repository);
        TestWindow tw(QSize(1000, 480));
        auto *page = new W12ERList(vm);
        tw.nav->push(page);
        tw.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(tw.window.get()));
        await(vm->loadList->execute());
        ERList *list = page->list();
        QTRY_COMPARE(list->warningsStrip()->lines().size(), 14);
        // The strips scroll in their block; the grid keeps room for rows.
        QTRY_VERIFY2(list->grid()->height() >= 120, qPrintable(QString::number(list->grid()->height())));
        // A maximum above 0 means the block's content is taller than its view. Layout settles over
        // later events, so the value is polled, and a failure prints both heights.
        QTRY_VERIFY2(list->topBlock()->verticalScrollBar()->maximum() > 0,
                     qPrintable(QString("%1 in %2").arg(list->topBlock()->widget()->height()).arg(list->topBlock()->height())));
        QVERIFY(list->footer()->isVisible());
    }

    // Opening a row stores its id in lastOpenedER and pushes an editor. Closing the editor reloads
    // the list, selects the row with that id and clears the id again.
    void doubleClickOpensAndClosingReselects()
    {
        W12Backend b;
        b.setRows(3, 3);
        b.server.on("POST", "/er/w12/detail",
                    FixtureServer::Reply::json(R"({"Data": [{"er": 101, "erPatientName": "ΠΑΠΑΔΑΚΗΣ ΝΙΚΟΣ"}], "Errors": []})"));
        TestWindow tw;
        auto vm = std::make_shared<W12ERViewModel>(b.repository);
        auto *page = new W12ERList(vm);
        tw.nav->push(page);
        tw.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(tw.window.get()));
        await(vm->loadList->execute());
        QTableView *view = page->list()->grid()->view();
        QTRY_COMPARE(view->model()->rowCount(), 3);
        const QModelIndex second = view->model()->index(1, 2);
        // As a user's double click: the press selects, the second press opens.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(second).center());
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(second).center());
        QTRY_COMPARE(tw.nav->depth(), 2);
        // Moves the current row to 0 behind the open editor. Ending on row 1 then proves that the
        // row was selected anew and not simply left as it was.
        view->setCurrentIndex(view->model()->index(0, 2));
        auto *editor = qobject_cast<W12ERDetail *>(tw.nav->current());
        QVERIFY(editor);
        QCOMPARE(editor->viewModel()->erId, QStringLiteral("101"));
        QCOMPARE(vm->lastOpenedER, std::optional<QString>("101"));
        QTRY_VERIFY(!editor->viewModel()->loadER->running());
        QCOMPARE(editor->viewModel()->getValue("ERPatientName"), QStringLiteral("ΠΑΠΑΔΑΚΗΣ ΝΙΚΟΣ"));
        tw.nav->pop();
        // The reload may start a moment after the pop, so its request is awaited first;
        // w12WaitIdle() alone could return before the load begins.
        QTRY_COMPARE(b.requestsTo("/er/w12/list").size(), size_t(2));
        w12WaitIdle(*vm);
        QTRY_COMPARE(view->currentIndex().row(), 1);
        // Reselecting goes to column 0, although the double click was in column 2.
        QCOMPARE(view->currentIndex().column(), 0);
        QVERIFY(!vm->lastOpenedER);
    }

    // A row without an id is still listed, but openRow() returns false for it. Nothing is pushed,
    // and lastOpenedER stays unset, so there is no row to reselect later.
    void emptyIdOpensNothing()
    {
        W12Backend b;
        b.server.on("POST", "/er/w12/list", FixtureServer::Reply::json(R"({"Data": [{"er": ""}], "Metrics": {"rowsTotal": 1}})"));
        TestWindow tw;
        auto vm = std::make_shared<W12ERViewModel>(b.repository);
        auto *page = new W12ERList(vm);
        tw.nav->push(page);
        await(vm->loadList->execute());
        QVERIFY(!page->list()->grid()->openRow(0));
        QCOMPARE(tw.nav->current(), page);
        QVERIFY(!vm->lastOpenedER);
    }

    // The detail reply is held back for 400 ms so that the editor closes in the middle of its
    // load. Its view model must then be let go, and the list page must be current again.
    void editorClosedDuringADelayedLoad()
    {
        W12Backend b;
        auto slow = FixtureServer::Reply::json(R"({"Data": [{"er": 100}], "Errors": []})");
        slow.delayMs = 400;
        b.server.on("POST", "/er/w12/detail", slow);
        TestWindow tw;
        auto vm = std::make_shared<W12ERViewModel>(b.repository);
        auto *page = new W12ERList(vm);
        tw.nav->push(page);
        tw.window->show();
        await(vm->loadList->execute());
        QVERIFY(page->list()->grid()->openRow(0));
        auto *editor = qobject_cast<W12ERDetail *>(tw.nav->current());
        QVERIFY(editor);
        QVERIFY(editor->veil());
        // A weak pointer, so that the test itself does not keep the view model alive.
        std::weak_ptr<W12ERDetailViewModel> detail = editor->viewModel();
        tw.nav->pop();
        QTRY_VERIFY(detail.expired());
        QVERIFY(networkSettled());
        QCOMPARE(tw.nav->current(), page);
    }

    // The list reply takes 300 ms and the page is popped at once. The test's own shared pointer
    // keeps the view model, so the load still finishes and fills its three rows with no page to
    // show them.
    void listClosedDuringItsLoad()
    {
        W12Backend b;
        b.setRows(3, 3, 300);
        TestWindow tw;
        auto vm = std::make_shared<W12ERViewModel>(b.repository);
        auto *root = new QWidget;
        tw.nav->push(root);
        auto *page = new W12ERList(vm);
        tw.nav->push(page);
        // Not awaited, so that the pop on the next line comes while the load is running.
        vm->loadList->execute();
        tw.nav->pop();
        w12WaitIdle(*vm);
        QCOMPARE(vm->rows().size(), 3);
    }

    // An editor opened from elsewhere has no list behind it, so closing it must not send a list
    // request. The numeric id 5001 goes out as the text "5001".
    void caseSearchOpenerLoadsByIdAndReloadsNothing()
    {
        W12Backend b;
        b.server.on("POST", "/er/w12/detail", FixtureServer::Reply::json(R"({"Data": [{"er": 5001}], "Errors": []})"));
        TestWindow tw;
        auto *root = new QWidget;
        tw.nav->push(root);
        openW12ERForCase(root, 5001);
        auto *editor = qobject_cast<W12ERDetail *>(tw.nav->current());
        QVERIFY(editor);
        QTRY_VERIFY(!editor->viewModel()->loadER->running());
        QCOMPARE(bodyJson(b.requestsTo("/er/w12/detail").back())["ER"], Json("5001"));
        tw.nav->pop();
        QVERIFY(networkSettled());
        QVERIFY(b.requestsTo("/er/w12/list").empty());
    }

    void newButtonOpensAnEmptyEditorAndReloadsOnClose()
    {
        W12Backend b;
        TestWindow tw;
        auto vm = std::make_shared<W12ERViewModel>(b.repository);
        auto *page = new W12ERList(vm);
        tw.nav->push(page);
        tw.window->show();
        await(vm->loadList->execute());
        QTest::mouseClick(page->list()->toolbar()->newButton(), Qt::LeftButton);
        auto *editor = qobject_cast<W12ERDetail *>(tw.nav->current());
        QVERIFY(editor);
        QVERIFY(editor->viewModel()->isNew());
        // Waits for loadER to end before counting; checked earlier, the missing detail request
        // would prove nothing. A new visit has no id to ask for.
        QTRY_VERIFY(!editor->viewModel()->loadER->running());
        QVERIFY(b.requestsTo("/er/w12/detail").empty());
        tw.nav->pop();
        // Closing a new visit reloads the list just as closing an opened one does.
        QTRY_COMPARE(b.requestsTo("/er/w12/list").size(), size_t(2));
        saveForGallery(tw.window.get(), "w12_list");
    }
};

// Supplies main() with an application object. The include after it is needed because the Q_OBJECT
// class is declared in a .cpp file, whose moc output has to be compiled in here.
QTEST_MAIN(TstW12ERList)
#include "tst_w12_er_list.moc"
