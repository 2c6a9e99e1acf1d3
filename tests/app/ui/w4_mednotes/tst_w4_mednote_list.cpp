/*
 * Tests the medical-note list against a fixture backend that keeps the requests it receives. Most
 * slots drive the view model alone: they typically prepare a filter, page figures or a reply, run
 * loadList to its end, and compare the body sent or the state kept. Others put the page in a
 * window and act on it through header clicks, row clicks and navigation. Loads finish through the
 * event loop, so a check on their outcome comes after a wait. The test slots build a backend of
 * their own, so none relies on another having run.
 */
#include "w4_fixture.h"

#include "ui/core/themes/ov_theme.h"
#include "ui/core/ui/ov_message_card.h"
#include "ui/core/ui/windows/list/ov_filter_panel_frame.h"
#include "ui/core/ui/windows/list/ov_list_screen_footer.h"
#include "ui/core/ui/windows/list/ov_records_grid.h"
#include "ui/w4_mednotes/view_model/w4_mednote_format.h"
#include "ui/w4_mednotes/widgets/w4_mednote_filter_panel.h"
#include "ui/w4_mednotes/widgets/w4_mednote_list.h"
#include "ui/w4_mednotes/widgets/w4_mednote_screen.h"

#include "../core/kit_test_util.h"

#include <QHeaderView>
#include <QTableView>
#include <QTest>

namespace {

// The register's page over a view model, in a window, its first load done.
struct W4ListPage {
    // Order matters: the view model is made from the backend, so the backend is declared before it
    // and is destroyed after it, once window and view model are gone.
    W4Backend backend;
    std::shared_ptr<W4MednoteListViewModel> vm = backend.listViewModel();
    TestWindow win{QSize(1400, 900)};
    W4MednoteList *page = nullptr;

    W4ListPage()
    {
        // Started before the page exists, so the page is built over a load already under way.
        vm->loadList->execute();
        page = new W4MednoteList(vm);
        // A blank entry underneath, so the page is not the navigator's bottom one.
        win.nav->push(new QWidget);
        win.nav->push(page);
        win.window->show();
        QTRY_VERIFY_WITH_TIMEOUT(!vm->loadList->running(), 10000);
    }
    MednoteList *list() const { return page->list(); }
    // Clicks the header as a user would and returns once the reload is over, so a caller can read
    // the last request body right away.
    void clickHeader(int column) const
    {
        QHeaderView *header = list()->grid()->view()->horizontalHeader();
        // Mouse events of a header go to its viewport. The point lies ten pixels inside the
        // section's left edge at half height, and sectionViewportPosition already allows for
        // horizontal scrolling.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(header->sectionViewportPosition(column) + 10, header->height() / 2));
        QTRY_VERIFY_WITH_TIMEOUT(!vm->loadList->running(), 10000);
    }
    // Goes through the columns one by one and not just the sorted one, so a mark left behind on
    // another column shows up.
    QList<int> markedColumns() const
    {
        QList<int> marked;
        for (int c = 0; c < MednoteList::columns().size(); ++c)
            if (list()->grid()->sortMark(c) != OVRecordsGrid::SortMark::None)
                marked << c;
        return marked;
    }
};

Json w4ListParse(const QByteArray &text) { return Json::parse(text.toStdString()); }

} // namespace

class TestW4MednoteList : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { OVTheme::apply(*qApp); }

    void listBody_data()
    {
        QTest::addColumn<qint64>("perPage");
        QTest::addColumn<QByteArray>("filter"); // laid over the default filter
        QTest::addColumn<QByteArray>("sent");   // keys that must be sent, with values
        QTest::addColumn<QStringList>("absent");
        QTest::newRow("400 rows asked as 400") << qint64(400) << QByteArray("{}")
                                               << QByteArray(R"({"pageSize": 400, "page": 1, "deletedMode": "ACTIVE"})") << QStringList();
        // The page size is capped in the request; pageStatistics shows that the view model's own
        // figure stays at 600.
        QTest::newRow("600 rows capped at 500") << qint64(600) << QByteArray("{}") << QByteArray(R"({"pageSize": 500})") << QStringList();
        // Blank and null entries are left out of the body; the third key shows that a filled one
        // beside them still goes.
        QTest::newRow("blank entries removed")
            << qint64(50) << QByteArray(R"({"patientName": "   ", "mednote": null, "hospNpsCode": "Ν64"})")
            << QByteArray(R"({"hospNpsCode": "Ν64"})") << QStringList{"patientName", "mednote"};
        // deletedMode is the exception: null or blank, it is not left out but sent as ACTIVE.
        QTest::newRow("no deletedMode: ACTIVE") << qint64(50) << QByteArray(R"({"deletedMode": null})")
                                                << QByteArray(R"({"deletedMode": "ACTIVE"})") << QStringList();
        QTest::newRow("blank deletedMode: ACTIVE") << qint64(50) << QByteArray(R"({"deletedMode": " "})")
                                                   << QByteArray(R"({"deletedMode": "ACTIVE"})") << QStringList();
        QTest::newRow("deletedMode kept") << qint64(50) << QByteArray(R"({"deletedMode": "DELETED"})")
                                          << QByteArray(R"({"deletedMode": "DELETED"})") << QStringList();
        QTest::newRow("order falls back to the default")
            << qint64(50) << QByteArray(R"({"orderBy": "", "orderDir": null})")
            << QByteArray(R"({"orderBy": "mednote", "orderDir": "DESC"})") << QStringList();
        QTest::newRow("order kept") << qint64(50) << QByteArray(R"({"orderBy": "patientName", "orderDir": "ASC"})")
                                    << QByteArray(R"({"orderBy": "patientName", "orderDir": "ASC"})") << QStringList();
    }
    void listBody()
    {
        QFETCH(qint64, perPage);
        QFETCH(QByteArray, filter);
        QFETCH(QByteArray, sent);
        QFETCH(QStringList, absent);
        W4Backend b;
        auto vm = b.listViewModel();
        // Works on a copy of the default filter, so the creation dates it holds stay in and can be
        // checked at the end.
        auto map = std::make_shared<Json>(*vm->filter());
        const Json overlay = w4ListParse(filter);
        for (const auto &[k, v] : overlay.items())
            (*map)[k] = v;
        vm->setFilter(map);
        vm->setPageStats(vm->pageStats().copyWith(1, std::nullopt, std::nullopt, perPage));
        QVERIFY(w4RunToEnd(vm->loadList));
        QVERIFY2(vm->lastErrorText().isEmpty(), qPrintable(vm->lastErrorText()));
        const auto body = b.lastBodyTo("/mednote/w4/list");
        const Json wanted = w4ListParse(sent);
        // Looks at the listed keys alone, so others may be in the body. A missing key reads as
        // null and fails the comparison without throwing.
        for (const auto &[k, v] : wanted.items())
            QCOMPARE(body.value(k, Json()), v);
        for (const QString &key : absent)
            QVERIFY2(!body.contains(key.toStdString()), qPrintable(key));
        // The default window of creation dates travels as "yyyy-MM-dd".
        QCOMPARE(body.value("createdTo", Json()), Json(PinnedClock::kNow.date().toString("yyyy-MM-dd").toStdString()));
        // 777600 seconds are nine days. The pinned clock gives the bounds fixed values, so a run
        // over midnight changes nothing.
        QCOMPARE(body.value("createdFrom", Json()),
                 Json(PinnedClock::kNow.addSecs(-777600).date().toString("yyyy-MM-dd").toStdString()));
    }

    void pageStatistics_data()
    {
        QTest::addColumn<QByteArray>("metrics"); // "" for a reply without metrics
        QTest::addColumn<qint64>("page");
        QTest::addColumn<qint64>("perPage");
        QTest::addColumn<qint64>("expectPage");
        QTest::addColumn<qint64>("expectPages");
        QTest::addColumn<qint64>("expectRecords");
        QTest::addColumn<qint64>("expectPerPage");
        // Page 2 and 40 rows per page come back as requested. The total is 0 although the reply
        // holds a row: rows are not counted in its place.
        QTest::newRow("no metrics: the request's") << QByteArray() << qint64(2) << qint64(40) << qint64(2) << qint64(1) << qint64(0) << qint64(40);
        // Pages round up: 101 rows at 50 fill two pages and leave one row for a third. The figures
        // arrive as texts and are read as numbers.
        QTest::newRow("101 of 50: 3 pages") << QByteArray(R"({"totalRows": "101", "page": "1", "pageSize": "50"})") << qint64(1)
                                            << qint64(50) << qint64(1) << qint64(3) << qint64(101) << qint64(50);
        // Zero rows still make one page.
        QTest::newRow("0 rows: 1 page") << QByteArray(R"({"totalRows": "0"})") << qint64(1) << qint64(50) << qint64(1) << qint64(1)
                                        << qint64(0) << qint64(50);
        // A page size of 0 cannot divide the total; the 50 in use takes its place, and 120 rows
        // make 3 pages.
        QTest::newRow("pageSize 0: the rows per page") << QByteArray(R"({"totalRows": "120", "pageSize": "0"})") << qint64(1)
                                                       << qint64(50) << qint64(1) << qint64(3) << qint64(120) << qint64(50);
        // 600 is above the request cap, yet the pages are counted with it: 1200 / 600 gives 2,
        // where 500 would give 3.
        QTest::newRow("pageSize 600 kept") << QByteArray(R"({"totalRows": "1200", "pageSize": "600"})") << qint64(1) << qint64(600)
                                           << qint64(1) << qint64(2) << qint64(1200) << qint64(600);
        QTest::newRow("unreadable metrics fall back") << QByteArray(R"({"totalRows": "πολλά", "page": "x"})") << qint64(4)
                                                      << qint64(25) << qint64(4) << qint64(1) << qint64(0) << qint64(25);
    }
    void pageStatistics()
    {
        QFETCH(QByteArray, metrics);
        QFETCH(qint64, page);
        QFETCH(qint64, perPage);
        QFETCH(qint64, expectPage);
        QFETCH(qint64, expectPages);
        QFETCH(qint64, expectRecords);
        QFETCH(qint64, expectPerPage);
        W4Backend b;
        Json reply{{"Data", Json::array({W4Backend::note("501")})}};
        if (!metrics.isEmpty())
            reply["Metrics"] = w4ListParse(metrics);
        b.setPage(reply);
        auto vm = b.listViewModel();
        vm->setPageStats(vm->pageStats().copyWith(page, std::nullopt, std::nullopt, perPage));
        QVERIFY(w4RunToEnd(vm->loadList));
        QCOMPARE(vm->listRecordsState(), ListRecordsState::idle);
        QCOMPARE(vm->pageStats().currentPage, expectPage);
        QCOMPARE(vm->pageStats().totalPages, expectPages);
        QCOMPARE(vm->pageStats().totalRecords, expectRecords);
        QCOMPARE(vm->pageStats().recordsPerPage, expectPerPage);
        // Only the 600 row comes in here. Its second load starts from the page size the reply set,
        // and must still ask for kMaxPageSize.
        if (expectPerPage > W4MednoteListViewModel::kMaxPageSize) {
            QVERIFY(w4RunToEnd(vm->loadList));
            QCOMPARE(b.lastBodyTo("/mednote/w4/list")["pageSize"], Json(W4MednoteListViewModel::kMaxPageSize));
        }
    }

    void rowValues_data()
    {
        QTest::addColumn<QByteArray>("value"); // a JSON value, "" for a missing one
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("deletedShown");
        QTest::newRow("date") << QByteArray("\"2024-03-05\"") << "05/03/2024" << "Μη έγκυρο: 2024-03-05";
        QTest::newRow("timestamp") << QByteArray("\"2024-03-05T08:30:00\"") << "05/03/2024 08:30:00" << "Μη έγκυρο: 2024-03-05T08:30:00";
        QTest::newRow("space timestamp") << QByteArray("\"2024-03-05 08:30\"") << "05/03/2024 08:30" << "Μη έγκυρο: 2024-03-05 08:30";
        QTest::newRow("day that rolls over") << QByteArray("\"2024-02-30\"") << "01/03/2024" << "Μη έγκυρο: 2024-02-30";
        QTest::newRow("timestamp of a leap day") << QByteArray("\"2024-02-29T23:59:59\"") << "29/02/2024 23:59:59"
                                                 << "Μη έγκυρο: 2024-02-29T23:59:59";
        QTest::newRow("date and T only") << QByteArray("\"2024-03-05T\"") << "05/03/2024" << "Μη έγκυρο: 2024-03-05T";
        QTest::newRow("ui date unchanged") << QByteArray("\"05/03/2024\"") << "05/03/2024" << "Μη έγκυρο: 05/03/2024";
        QTest::newRow("text unchanged") << QByteArray("\"abc\"") << "abc" << "Μη έγκυρο: abc";
        QTest::newRow("number as text") << QByteArray("12") << "12" << "Μη έγκυρο: 12";
        QTest::newRow("null") << QByteArray("null") << "" << "";
        QTest::newRow("missing") << QByteArray() << "" << "";
        // Spaces around the text stay in an ordinary column, while the deleted column trims them
        // before it compares.
        QTest::newRow("ΝΑΙ with spaces") << QByteArray("\" ΝΑΙ \"") << " ΝΑΙ " << "ΝΑΙ";
        QTest::newRow("ΟΧΙ is not valid") << QByteArray("\"ΟΧΙ\"") << "ΟΧΙ" << "Μη έγκυρο: ΟΧΙ";
        // These are Latin letters that look like the Greek ones; the comparison goes by character,
        // so they do not pass.
        QTest::newRow("Latin NAI is not valid") << QByteArray("\"NAI\"") << "NAI" << "Μη έγκυρο: NAI";
    }
    void rowValues()
    {
        QFETCH(QByteArray, value);
        QFETCH(QString, shown);
        QFETCH(QString, deletedShown);
        W4Backend b;
        Json row{{"mednote", 501}};
        // The same value goes into a plain column and into "deleted", so one table row shows both
        // rules. For a missing value neither key is set.
        if (!value.isEmpty()) {
            row["mednoteComments"] = w4ListParse(value);
            row["deleted"] = w4ListParse(value);
        }
        b.setPage(Json{{"Data", Json::array({row})}, {"Metrics", {{"totalRows", "1"}}}});
        auto vm = b.listViewModel();
        QVERIFY(w4RunToEnd(vm->loadList));
        QCOMPARE(vm->rows().size(), 1);
        const Json &stored = vm->rows().first();
        // A key that is absent reads as empty text here, so this holds whether or not the
        // conversion adds it; "deleted" below has to be present.
        QCOMPARE(stored.value("mednoteComments", Json("")), Json(shown.toStdString()));
        QCOMPARE(stored["deleted"], Json(deletedShown.toStdString()));
        QCOMPARE(stored["mednote"], Json("501"));
    }

    void referenceLists_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("description");
        QTest::newRow("DeletedMode: only ΝΑΙ") << "DeletedMode" << QStringList{"ΝΑΙ"} << "DELETED" << "ΝΑΙ";
        // Two codes share the text Υψηλή. It is listed once, and going back from text to code
        // gives the later one, 9.
        QTest::newRow("same description: the later code") << "MedNotePriority" << QStringList{"Υψηλή", "Χωρίς"} << "9" << "Υψηλή";
        QTest::newRow("empty code not described") << "MedNotePriority" << QStringList{"Υψηλή", "Χωρίς"} << "" << "";
        QTest::newRow("unknown code described as empty") << "MednoteStatus" << QStringList{"Ολοκληρώθηκε", "Σε σύνταξη"} << "7" << "";
        QTest::newRow("clinic pk") << "Clinics" << QStringList{"Α΄ Παιδιατρική Κλινική", "Β΄ Παιδιατρική Κλινική"} << "2"
                                   << "Β΄ Παιδιατρική Κλινική";
        // A list that was not loaded gives no items and an empty description, not an error.
        QTest::newRow("list not loaded") << "Insurances" << QStringList() << "1" << "";
    }
    void referenceLists()
    {
        QFETCH(QString, list);
        QFETCH(QStringList, items);
        QFETCH(QString, code);
        QFETCH(QString, description);
        W4Backend b;
        auto vm = b.listViewModel();
        QVERIFY(w4RunToEnd(vm->loadList));
        QCOMPARE(vm->getRefDataItems(list), items);
        QCOMPARE(vm->getRefDataDescription(list, code), description);
        if (!description.isEmpty())
            QCOMPARE(vm->codeOfDescription(list, description).value_or(QString()), code);
    }

    void displayFilterText_data()
    {
        QTest::addColumn<QString>("stored"); // "" for an unset key
        QTest::addColumn<bool>("isDate");
        QTest::addColumn<bool>("isLike");
        QTest::addColumn<QString>("shown");
        QTest::newRow("date") << "2024-03-05" << true << false << "05/03/2024";
        QTest::newRow("LIKE") << "%abc%" << false << true << "abc";
        // The percent signs are taken off for a LIKE field; elsewhere they are text like any
        // other.
        QTest::newRow("plain keeps %") << "%abc%" << false << false << "%abc%";
        QTest::newRow("unset") << "" << true << true << "";
        // Not in the yyyy-MM-dd form, so it is shown as it is even in a date field.
        QTest::newRow("short date text") << "5-3-24" << true << false << "5-3-24";
    }
    void displayFilterText()
    {
        QFETCH(QString, stored);
        QFETCH(bool, isDate);
        QFETCH(bool, isLike);
        QFETCH(QString, shown);
        W4Backend b;
        auto vm = b.listViewModel();
        auto map = std::make_shared<Json>(Json::object());
        if (!stored.isEmpty())
            (*map)["k"] = stored.toStdString();
        vm->setFilter(map);
        QCOMPARE(vm->displayFilterText("k", isDate, isLike), shown);
    }

    void failedReferenceStepKeepsWhatLoaded()
    {
        W4Backend b;
        // One reference call fails while the enum call succeeds, which splits the load in the
        // middle of its reference step.
        b.server.on("GET", "/clinic/for_dropdown", FixtureServer::Reply::withStatus(500));
        auto vm = b.listViewModel();
        QVERIFY(w4RunToEnd(vm->loadList));
        QCOMPARE(vm->listRecordsState(), ListRecordsState::error);
        QCOMPARE(vm->refDataState(), RefDataState::error);
        QVERIFY(!vm->refDataLoaded());
        QCOMPARE(vm->getRefDataItems("DeletedMode"), QStringList{"ΝΑΙ"});
        QCOMPARE(vm->getRefDataItems("MednoteStatus").size(), 2);
        // The list itself is not asked for when a reference call has failed.
        QVERIFY(b.requestsTo("/mednote/w4/list").empty());
        // Counted before the retry: since the reference data does not count as loaded, the next
        // load asks for the enums again, although their lists are still there.
        const size_t enumsAsked = b.requestsTo("/enums/MednoteStatus,MednotePhysicalFileLocation,MedNotePriority").size();
        QVERIFY(w4RunToEnd(vm->loadList));
        QCOMPARE(b.requestsTo("/enums/MednoteStatus,MednotePhysicalFileLocation,MedNotePriority").size(), enumsAsked + 1);
    }

    void replyErrorsAndFailures_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QStringList>("errors");
        QTest::addColumn<bool>("rowsReplaced");
        // A reply that carries errors still brings rows: they replace the old ones, though the
        // state is error.
        QTest::newRow("errors in the reply") << 200 << QByteArray(R"({"Data": [{"mednote": 9}], "Errors": ["α", "β"]})")
                                             << QStringList{"α", "β"} << true;
        // A failed call's one entry is the service's text, which names the failure.
        QTest::newRow("status 500") << 500 << QByteArray("{}") << QStringList{"500"} << false;
        QTest::newRow("not an object") << 200 << QByteArray("[1]") << QStringList{"not a JSON object"} << false;
    }
    void replyErrorsAndFailures()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, reply);
        QFETCH(QStringList, errors);
        QFETCH(bool, rowsReplaced);
        W4Backend b;
        auto vm = b.listViewModel();
        // A good load first, so that there are three rows and a total that a failed one could
        // spoil.
        QVERIFY(w4RunToEnd(vm->loadList));
        const PageStats before = vm->pageStats();
        b.server.on("POST", "/mednote/w4/list", FixtureServer::Reply::json(reply, status));
        QVERIFY(w4RunToEnd(vm->loadList));
        QCOMPARE(vm->listRecordsState(), ListRecordsState::error);
        // The reply's own errors must match word for word; for a failed call a part of the one
        // entry is enough.
        if (rowsReplaced) {
            QCOMPARE(vm->errors(), errors);
        } else {
            QCOMPARE(vm->errors().size(), 1);
            QVERIFY2(vm->errors().first().contains(errors.first()), qPrintable(vm->errors().first()));
        }
        QCOMPARE(vm->lastErrorText(), vm->errors().join('\n'));
        // One row from the reply with errors, or the three of the first load left in place.
        QCOMPARE(vm->rows().size(), rowsReplaced ? 1 : 3);
        // The reply with errors brings no Metrics, and the failures bring nothing usable, so the
        // total of the first load stays.
        QCOMPARE(vm->pageStats().totalRecords, before.totalRecords);
    }

    void applyingFilterValuesReplacesTheFilter()
    {
        W4Backend b;
        auto vm = b.listViewModel();
        vm->setPageStats(vm->pageStats().copyWith(3));
        vm->applySorting("patientName", OVRecordsGrid::SortMark::Descending);
        QTRY_VERIFY_WITH_TIMEOUT(!vm->loadList->running(), 10000);
        vm->applyFilterValues(Json{{"mednote", "77"}, {"createdFrom", nullptr}});
        QTRY_VERIFY_WITH_TIMEOUT(!vm->loadList->running(), 10000);
        const auto body = b.lastBodyTo("/mednote/w4/list");
        QCOMPARE(body["mednote"], Json("77"));
        QVERIFY(!body.contains("createdFrom"));
        QVERIFY(!body.contains("createdTo")); // the earlier filter is gone
        QCOMPARE(body["deletedMode"], Json("ACTIVE"));
        // The sort order outlives the replaced filter: it was chosen before the new values came
        // and they do not name it.
        QCOMPARE(body["orderBy"], Json("patientName"));
        QCOMPARE(body["orderDir"], Json("DESC"));
        QCOMPARE(body["page"], Json(1));
    }

    // Three clicks on one header go round: ascending, descending, then back to the default order,
    // with a load after each.
    void headerClicksSortOnTheServer()
    {
        W4ListPage p;
        QCOMPARE(p.markedColumns(), QList<int>()); // the default order marks nothing
        // The column's position in MednoteList::columns(); it has to follow if the columns are
        // reordered.
        const int patient = 2;
        // Starting from page 2 makes the return to page 1 visible.
        p.vm->setPageStats(p.vm->pageStats().copyWith(2));
        p.clickHeader(patient);
        auto body = p.backend.lastBodyTo("/mednote/w4/list");
        QCOMPARE(body["orderBy"], Json("patientName"));
        QCOMPARE(body["orderDir"], Json("ASC"));
        QCOMPARE(body["page"], Json(1));
        QTRY_COMPARE(p.markedColumns(), QList<int>{patient});
        QCOMPARE(p.list()->grid()->sortMark(patient), OVRecordsGrid::SortMark::Ascending);
        p.clickHeader(patient);
        QCOMPARE(p.backend.lastBodyTo("/mednote/w4/list")["orderDir"], Json("DESC"));
        p.clickHeader(patient);
        body = p.backend.lastBodyTo("/mednote/w4/list");
        QCOMPARE(body["orderBy"], Json("mednote"));
        QCOMPARE(body["orderDir"], Json("DESC"));
        QTRY_COMPARE(p.markedColumns(), QList<int>());
        QVERIFY(!p.vm->sortActive());
    }

    void aClickOpensAndClosingReloads()
    {
        W4ListPage p;
        MednoteList *list = p.list();
        QTRY_COMPARE(list->grid()->model()->rowCount(), 3);
        QCOMPARE(list->grid()->model()->cellText(0, QStringLiteral("created")), QStringLiteral("05/03/2024 08:30:00"));
        // The reply's warnings show once it arrives; there was no info.
        QCOMPARE(list->warnings()->lines(), QStringList{"Αργή απάντηση"});
        QVERIFY(list->info()->lines().isEmpty());
        saveForGallery(p.win.window.get(), "w4_list");
        // Arrow keys move through the rows without opening any.
        QTableView *view = list->grid()->view();
        view->setFocus();
        view->setCurrentIndex(view->model()->index(0, 0));
        QTest::keyClick(view, Qt::Key_Down);
        // Lets queued work run, so a note opened by the key press would have replaced the page by
        // now.
        QCoreApplication::processEvents();
        QCOMPARE(p.win.nav->current(), p.page);
        // One click opens the row's note.
        const QRect cell = view->visualRect(view->model()->index(1, 0));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
        QTRY_VERIFY(p.win.nav->current() != p.page);
        auto *editor = qobject_cast<W4MednoteScreen *>(p.win.nav->current());
        QVERIFY(editor);
        QTRY_VERIFY_WITH_TIMEOUT(!editor->viewModel()->isBusy(), 10000);
        // The list keeps its values as texts, yet the note is asked for by number.
        QCOMPARE(p.backend.lastBodyTo("/mednote/w4/detail")["mednote"], Json(502));
        // Taken before the editor closes, so that exactly one more list request proves the reload.
        const size_t reads = p.backend.requestsTo("/mednote/w4/list").size();
        p.win.nav->pop();
        QTRY_COMPARE_WITH_TIMEOUT(p.backend.requestsTo("/mednote/w4/list").size(), reads + 1, 10000);
        // A row without "mednote" opens a new note.
        list->openRow(2);
        QTRY_VERIFY(p.win.nav->current() != p.page);
        editor = qobject_cast<W4MednoteScreen *>(p.win.nav->current());
        QVERIFY(editor && !editor->viewModel()->mednoteId());
        QTRY_VERIFY_WITH_TIMEOUT(!editor->viewModel()->isBusy(), 10000);
        QVERIFY(!p.backend.requestsTo("/screen/w4/data").empty());
        p.win.nav->pop();
        QTRY_COMPARE_WITH_TIMEOUT(p.backend.requestsTo("/mednote/w4/list").size(), reads + 2, 10000);
    }

    void panelOpensAlone()
    {
        W4ListPage p;
        MednoteList *list = p.list();
        // toggle opens the panel here and closes it further down; while it is open it takes the
        // place of grid and footer.
        list->panel()->toggle();
        QVERIFY(list->filtersOpen());
        QVERIFY(!list->grid()->isVisible());
        QVERIFY(!list->footer()->isVisible());
        QVERIFY(list->panel()->frame()->openCard()->isVisible());
        QVERIFY(list->panel()->frame()->fills());
        QTRY_VERIFY(!list->panel()->frame()->openCard()->graphicsEffect()); // the fade has ended
        saveForGallery(p.win.window.get(), "w4_list_filters");
        list->panel()->toggle();
        QVERIFY(!list->filtersOpen());
        QVERIFY(list->grid()->isVisible());
    }

    void closingWhileLoadingStartsNothing()
    {
        W4Backend b;
        b.setReply("/mednote/w4/list", Json{{"Data", Json::array()}}, 400);
        auto vm = b.listViewModel();
        {
            // The block ends the window's life while the view model lives on outside, so the load
            // finishes with no page to report to.
            TestWindow win;
            vm->loadList->execute();
            auto *page = new W4MednoteList(vm);
            win.nav->push(new QWidget);
            win.nav->push(page);
            win.window->show();
            // The page is taken off while the load started above is still meant to be running.
            win.nav->pop();
        }
        QTRY_VERIFY_WITH_TIMEOUT(!vm->loadList->running(), 10000);
        QCOMPARE(vm->listRecordsState(), ListRecordsState::idle);
    }
};

// The page's widgets need a full QApplication, which this macro creates.
QTEST_MAIN(TestW4MednoteList)
#include "tst_w4_mednote_list.moc"
