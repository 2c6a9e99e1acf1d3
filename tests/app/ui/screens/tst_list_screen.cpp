// The dataset list frame: its rules as a table over the state class, then the
// real page against the loopback fixture (paging, stale replies, the filter
// dialog, closing mid-request), and the detail card's line table.

#include "support/dataset_replies.h"
#include "support/test_support.h"
#include "ui/core/ui/ov_progress.h"
#include "ui/core/widgets/ov_error.h"
#include "utils/http_client.h"
#include "ui/core/widgets/ov_field_frame.h"
#include "ui/core/widgets/ov_label.h"
#include "ui/screens/data_set_card_list.h"
#include "ui/screens/detail_screen.h"
#include "ui/screens/list_filter_dialog.h"
#include "ui/screens/list_screen.h"
#include "ui/screens/list_screen_state.h"
#include "ui/screens/n56/n56_screen.h"

#include <QButtonGroup>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using namespace legacy;

namespace {

// The two connectives bracket the "Deleted is null" test, so the defaults are three tokens. The
// function itself, not its result, is handed to ListScreenState. The real screen brings its own
// longer defaults: searchSendsOneLikeToken counts eleven.
QList<DataSetFilter> stateDefaults()
{
    return {DataSetFilter::connective(Connective::Open), DataSetFilter::isNull("Deleted"), DataSetFilter::connective(Connective::Close)};
}

// The tokens as compact JSON, for comparing whole expressions.
QString tokensText(const QList<DataSetFilter> &filters)
{
    // dump() without an indent gives one line, so two expressions are equal just when they hold
    // the same tokens in the same order. A failed comparison then prints both expressions in full.
    return QString::fromStdString(filtersJson(filters).dump());
}

// Built during static initialisation, before main makes the application object, so nothing
// tokensText reaches may need one. It must stay below stateDefaults and tokensText, which it
// calls.
const QString kDefaults = tokensText(stateDefaults());

// One header ends in a star and one does not, which lets the search column tests try a star
// missing or surplus on either side. The third column is there but not searchable.
DataSet stateDataSet()
{
    return DataSet::fromJson(Json::parse(R"({"DataTable":"T","PKey":"T.K","Columns":[
        {"Header":"Όνομα*","Searchable":true},{"Header":"Κωδικός","Searchable":true},{"Header":"Κρυφό","Searchable":false}]})"));
}

// One step on a fresh state: what to do, with which texts beforehand.
struct StateCase {
    // Also the name of the test row, so it must stay unique enough to tell a failure by.
    const char *name;
    int tabs;
    QString search;     // the search box's text before the step
    QString nameField;  // the dialog's "Όνομα*" before the step
    QString codeField;  // the dialog's "Κωδικός" before the step
    QString step;       // "search", "close", "tab0".."tab3", "apply", "clear"
    // Expected after the step: tokens (or "fails"), selected tab, search box,
    // dialog fields, and whether a request goes out.
    QString tokens;
    // From here on the defaults serve the two "fails" rows, which stop after the exception is
    // checked. The other rows spell out everything but sends, which just the close on an empty box
    // sets to false.
    int selected = 0;
    QString searchAfter = {};
    QString nameAfter = {};
    QString codeAfter = {};
    bool sends = true;
};

// The column is made from its header alone, while the state makes its token from the full column
// of stateDataSet. The two texts match as long as a token carries nothing else of the column, such
// as Searchable.
QString like(const char *column, const char *value)
{
    return tokensText({DataSetFilter::like(FilterColumn(DataSetColumn::fromJson(Json{{"Header", column}})), QString::fromUtf8(value))});
}

// The tokens come out in the order of the pairs, with no connective between them, so a case must
// list its fields as the description orders its columns: "Όνομα*" before "Κωδικός".
QString fields(std::initializer_list<std::pair<const char *, const char *>> pairs)
{
    QList<DataSetFilter> out;
    for (const auto &[column, value] : pairs)
        out << DataSetFilter::field(FilterColumn(DataSetColumn::fromJson(Json{{"Header", column}})), QString::fromUtf8(value));
    return tokensText(out);
}

// What the fields' tab asks for while no field is filled: an expression no row meets, so the tab
// is empty instead of listing everything. serveRows recognises it by the text "1 = 0".
const QString kFalse = tokensText({DataSetFilter::connective(Connective::AlwaysFalse)});

// The last tab, index tabs - 1, is the one filtered by the fields, so a search selects 1 of two
// tabs and 2 of three. With three tabs, tab 1 is the unfiltered list, whose expression is the
// empty "[]".
QList<StateCase> stateCases()
{
    // A search with text overwrites the search column's field and empties the others: "x" and "7"
    // become "Άννα" and "". Apply keeps the like token while the box's text is the sole field
    // value; with "Άννα" in the box and "7" as a second field, it sends two field tokens and
    // empties the box. Closing a full box resets the fields, but closing an empty one leaves "x"
    // in place.
    return {
        {"search with text, two tabs", 2, "Άννα", "x", "7", "search", like("Όνομα*", "Άννα"), 1, "Άννα", "Άννα", ""},
        {"search with text, three tabs", 3, "Άννα", "", "", "search", like("Όνομα*", "Άννα"), 2, "Άννα", "Άννα", ""},
        {"search without text", 2, "", "x", "7", "search", kDefaults, 0, "", "", ""},
        {"close on an empty box", 2, "", "x", "", "close", kDefaults, 0, "", "x", "", false},
        {"close on a full box", 3, "Άννα", "Άννα", "7", "close", kDefaults, 0, "", "", ""},
        {"tab 0", 2, "", "x", "", "tab0", kDefaults, 0, "", "x", ""},
        {"tab 1 of two with fields", 2, "", "Άν", "7", "tab1", fields({{"Όνομα*", "Άν"}, {"Κωδικός", "7"}}), 1, "", "Άν", "7"},
        {"tab 1 of two without fields", 2, "", "", "", "tab1", kFalse, 1, "", "", ""},
        {"tab 1 of three lists every row", 3, "", "x", "", "tab1", "[]", 1, "", "x", ""},
        {"tab 2 of three", 3, "", "", "7", "tab2", fields({{"Κωδικός", "7"}}), 2, "", "", "7"},
        {"tab 2 of three without fields", 3, "", "", "", "tab2", kFalse, 2, "", "", ""},
        {"tab 2 of two is invalid", 2, "", "", "", "tab2", "fails"},
        {"tab 3 of three is invalid", 3, "", "", "", "tab3", "fails"},
        {"apply keeps the search as like", 2, "Άννα", "Άννα", "", "apply", like("Όνομα*", "Άννα"), 1, "Άννα", "Άννα", ""},
        {"apply with another value empties the box", 2, "Άννα", "Μαρία", "", "apply", fields({{"Όνομα*", "Μαρία"}}), 1, "", "Μαρία", ""},
        {"apply with two fields", 3, "Άννα", "Άννα", "7", "apply", fields({{"Όνομα*", "Άννα"}, {"Κωδικός", "7"}}), 2, "", "Άννα", "7"},
        {"apply without fields takes the defaults", 2, "", "", "", "apply", kDefaults, 0, "", "", ""},
        {"clear", 3, "Άννα", "Άννα", "7", "clear", kDefaults, 0, "", "", ""},
    };
}

} // namespace

// Qt Test runs init before each test function and each data row, so every run has its own server
// and its request count starts at zero. A test registers its replies on that server before it
// opens a screen; the screen then finds the server through Config.
class TestListScreen : public QObject {
    Q_OBJECT
    std::unique_ptr<FixtureServer> server;

    // The sample description: one searchable column of each control kind.
    static QByteArray description()
    {
        // The control kinds follow from the columns: "D.DoctorName" points into the relation
        // aliased D, whose choices stand under relationsData, and Enum names a list in enumsData.
        // A column without a Type is text. listWithoutItsSearchColumnOpens cuts the name column
        // out by its exact text, comma included, so a change to that entry must be made there too.
        return R"({"responseEntity":{"dataset":{"DataTable":"S","PKey":"S.ClinicSelvara",
            "Relations":[{"DataTable":"Doctor AS D","PKey":"a","FKey":"b","LookupKey":"c"}],"RelationsLookups":["Doctor"],
            "Columns":[{"Header":"ClinicSelvara","Value":"S.ClinicSelvara","Type":"Int","Searchable":true},
            {"Header":"Ημερομηνία*","Type":"DateTime","Searchable":true},{"Header":"Ημέρα","Type":"Date","Searchable":true},
            {"Header":"Ώρα","Type":"Time","Searchable":true},{"Header":"Ονοματεπώνυμο παιδιού*","Searchable":true},
            {"Header":"Οικογενειακός παιδίατρος*","Value":"D.DoctorName","Searchable":true},
            {"Header":"Deleted","Enum":"YesNo","Searchable":true},{"Header":"Κωδικός ΝΠΣ*","Searchable":false}]},
            "enumsData":{"YesNo":[{"description":"ΝΑΙ","value":"ΝΑΙ"}]},"relationsData":{"Doctor":["Α","Β"]}}})";
    }

    // 45 rows, answered by page; a filter with "1 = 0" answers at once with
    // none, any other after delayMs.
    void serveRows(int delayMs, const QByteArray &describedAs = description())
    {
        // The description is answered without a delay; delayMs concerns the rows, so a test's
        // timing starts from the first read of rows.
        server->on("GET", "/db/dataset/N56List", FixtureServer::Reply::json(describedAs));
        // delayMs is captured by value because the server calls the handler long after serveRows
        // has returned.
        server->on("POST", "/db/dataset/exec", [delayMs](const FixtureServer::Request &r) {
            const Json body = bodyJson(r);
            // Answering this one without the delay lets an empty tab's reply overtake an earlier,
            // slower one, which lateReplyAfterATabSwitchIgnored depends on.
            if (body["filters"].dump().find("1 = 0") != std::string::npos)
                return FixtureServer::Reply::json(datasetRowsReply("[]", R"({"totalRecords":0})"));
            // Pages count from 1. A request without a numeric pageKey makes get throw instead of
            // passing for page one.
            const int page = body["paging"]["pageKey"].get<int>();
            Json rows = Json::array();
            // Page 1 gives rows 1 to 20. Page 3 starts at i = 40 and stops at min(45, 60) = 45, so
            // it holds five rows. A page 4 would start at 60 and hold none.
            for (int i = (page - 1) * 20; i < std::min(45, page * 20); ++i)
                rows.push_back({{"ClinicSelvara", i + 1}, {"Ονοματεπώνυμο παιδιού*", "Παιδί " + std::to_string(i + 1)}, {"Κωδικός ΝΠΣ*", "000123"}});
            // The total is 45 on every page, whatever the page holds; the screen weighs it against
            // the rows it has loaded to know whether more are missing.
            auto reply = FixtureServer::Reply::json(datasetRowsReply(rows.dump().c_str(), R"({"totalRecords":45})"));
            reply.delayMs = delayMs;
            return reply;
        });
    }

    // Each comparison adds 0 or 1. Reads of the description go to another path and are left out,
    // so the count is that of the row pages asked for.
    int execRequests() const
    {
        int n = 0;
        for (const auto &r : server->requests())
            n += r.path == "/db/dataset/exec";
        return n;
    }

    // The spy starts listening here, so a settled signal sent earlier is missed and the wait runs
    // into its time-out. Call this straight after the step that sends the request, with no event
    // processing between the two.
    static bool settle(ListScreen &screen, int timeoutMs = 5000)
    {
        QSignalSpy spy(&screen, &ListScreen::settled);
        return spy.wait(timeoutMs);
    }

    // Scrolls until the last card is made and shown.
    static void scrollToEnd(ListScreen &screen)
    {
        // Reaching the end does two things: it makes the remaining cards, and it gives the screen
        // the scroll end at which it asks for its next page.
        DataSetCardList *cards = screen.cards();
        // Cards are made as they come into view: keep scrolling until all are
        // made, however slowly the machine lays them out (the caller's next
        // wait shows whether they were).
        static_cast<void>(QTest::qWaitFor([cards] {
            // The maximum is read anew each round, because the cards made in the last round
            // lengthen the list and move its end.
            cards->verticalScrollBar()->setValue(cards->verticalScrollBar()->maximum());
            // Layout and the making of cards happen in the event loop, so the count below is stale
            // until the events have run.
            QCoreApplication::processEvents();
            return cards->builtCards() == cards->rowCount();
        }, 5000));
        // The last cards may have moved the end once more after the loop's final scroll. This
        // brings the bar to the true end and lets the screen react before the caller looks at it.
        cards->verticalScrollBar()->setValue(cards->verticalScrollBar()->maximum());
        QCoreApplication::processEvents();
    }

    // The window is kept small so that a page of 20 rows does not fit into it: pagesByScrolling
    // expects fewer than 20 cards at first, and the tests of paging need something to scroll. The
    // caller owns the screen, and closeMidRequest destroys it early through that pointer.
    std::unique_ptr<ListScreen> openScreen()
    {
        auto screen = std::make_unique<ListScreen>(n56Screen());
        screen->resize(420, 640);
        screen->show();
        return screen;
    }

private Q_SLOTS:
    void init()
    {
        // The new server is built before the assignment destroys the old one, so both exist for a
        // moment. The host must be set afterwards, from the new server's address.
        server = std::make_unique<FixtureServer>();
        Config::overrideHost(server->baseUrl());
        signInAs("ΓΙΑΤΡΟΣ1");
    }

    void rules_data()
    {
        // A row carries just the index of its case, since StateCase is not a type the test table
        // can hold. rules builds the same list again and looks the case up there.
        QTest::addColumn<int>("index");
        const auto cases = stateCases();
        for (int i = 0; i < cases.size(); ++i)
            QTest::newRow(cases[i].name) << i;
    }
    void rules()
    {
        QFETCH(int, index);
        // A copy, not a reference: the list returned by stateCases is gone at the end of this
        // statement.
        const StateCase c = stateCases().at(index);
        // The search column is named here, before any description is known. setDescription then
        // supplies the columns it is matched against, so it comes ahead of the field texts.
        ListScreenState state(c.tabs, QStringLiteral("Όνομα*"), stateDefaults);
        state.setDescription(stateDataSet());
        state.search()->setText(c.search);
        state.fieldHolder(QStringLiteral("Όνομα*"))->setText(c.nameField);
        state.fieldHolder(QStringLiteral("Κωδικός"))->setText(c.codeField);
        // A first request is under way before the step. Its stamp is the mark the step's own
        // request has to exceed.
        const quint64 before = state.refresh().stamp;
        // Optional because a step may send nothing, as closing an empty box does. A misspelt step
        // matches no branch below and leaves it empty too, which then fails against sends.
        std::optional<ListScreenState::Request> sent;
        try {
            if (c.step == "search")
                sent = state.submitSearch();
            else if (c.step == "close")
                sent = state.closeSearch();
            else if (c.step.startsWith("tab"))
                sent = state.selectTab(c.step.mid(3).toInt());
            else if (c.step == "apply")
                sent = state.applyDialog();
            else if (c.step == "clear")
                sent = state.clearDialog();
        } catch (const std::out_of_range &e) {
            QCOMPARE(c.tokens, QStringLiteral("fails"));
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("This should not have happened. Invalid index %1").arg(c.step.mid(3)));
            return;
        }
        // Reached when nothing was thrown, so a case marked "fails" has to be caught here.
        QVERIFY(c.tokens != QLatin1String("fails"));
        QCOMPARE(sent.has_value(), c.sends);
        // Compared even when nothing was sent: closing an empty box must leave the current
        // expression as it was.
        QCOMPARE(tokensText(state.filters()), c.tokens);
        if (sent) {
            QCOMPARE(tokensText(sent->filters), c.tokens);
            // A new expression starts again at page 1, and its higher stamp is what turns a reply
            // to the earlier request stale.
            QCOMPARE(sent->page, 1);
            QVERIFY(sent->stamp > before);
            QCOMPARE(state.phase(), ListScreenState::Phase::Loading);
        }
        QCOMPARE(state.selectedIndex(), c.selected);
        QCOMPARE(state.search()->text(), c.searchAfter);
        QCOMPARE(state.fieldHolder(QStringLiteral("Όνομα*"))->text(), c.nameAfter);
        QCOMPARE(state.fieldHolder(QStringLiteral("Κωδικός"))->text(), c.codeAfter);
    }

    // A next page only when loaded, not already loading, and rows are missing;
    // replies to stale requests change nothing.
    void pagingAndStaleReplies()
    {
        // Plays the network by hand: each call that sends returns a stamp, and pageArrived or
        // failed gives that stamp back with the outcome. They return true when the reply was taken
        // and false when it was stale.
        ListScreenState state(2, QStringLiteral("Όνομα*"), stateDefaults);
        state.setDescription(stateDataSet());
        const auto first = state.refresh();
        // Refused because the first page is still loading, so it is not yet known whether rows are
        // missing.
        QVERIFY(!state.nextPage());
        // The arguments after the stamp are the backend's total and the rows in this page: 20 of
        // 45, so 25 are missing and page 2 may be asked for.
        QVERIFY(state.pageArrived(first.stamp, 45, 20));
        const auto second = state.nextPage();
        QVERIFY(second);
        QCOMPARE(second->page, 2);
        QVERIFY(!state.nextPage()); // a second scroll end while it loads
        // Switching tabs while page 2 loads starts a new query. From here the stamp of page 2 is
        // out of date, and neither its rows nor its failure may touch the new tab.
        const auto tab = state.selectTab(1);
        QVERIFY(!state.pageArrived(second->stamp, 45, 20));
        QVERIFY(!state.failed(second->stamp, "late"));
        QVERIFY(state.pageArrived(tab.stamp, 0, 0));
        // The 20 rows of the old query no longer count. With 0 of 0 loaded nothing is missing, so
        // no next page is asked for.
        QCOMPARE(state.loadedRows(), 0);
        QVERIFY(!state.nextPage());
    }

    // The description decides whether the box can search; the list itself
    // works either way.
    void searchColumnMissingFromTheDescription_data()
    {
        // The search text is "Άννα" in every row; the rows differ in the column the screen names.
        QTest::addColumn<QString>("searchColumn");
        QTest::addColumn<bool>("available");
        QTest::addColumn<QString>("tokens");
        QTest::addColumn<QString>("nameAfter");
        // Without its column a search falls back to the default expression and no field receives
        // the text.
        QTest::newRow("absent") << "Άγνωστη" << false << kDefaults << "";
        QTest::newRow("absent, a star added") << "Άγνωστη*" << false << kDefaults << "";
        QTest::newRow("exact") << "Όνομα*" << true << like("Όνομα*", "Άννα") << "Άννα";
        // The match ignores the star, and the token carries the description's header: "Όνομα" is
        // sent as "Όνομα*", and in the next row "Κωδικός*" as "Κωδικός". That row expects an empty
        // name field because the text belongs to another column.
        QTest::newRow("the description's header has the star") << "Όνομα" << true << like("Όνομα*", "Άννα") << "Άννα";
        QTest::newRow("the screen's header has the star") << "Κωδικός*" << true << like("Κωδικός", "Άννα") << "";
    }
    void searchColumnMissingFromTheDescription()
    {
        QFETCH(QString, searchColumn);
        QFETCH(bool, available);
        QFETCH(QString, tokens);
        QFETCH(QString, nameAfter);
        ListScreenState state(2, searchColumn, stateDefaults);
        state.setDescription(stateDataSet());
        QCOMPARE(state.searchAvailable(), available);
        state.search()->setText(QStringLiteral("Άννα"));
        // Submitted even where the search is unavailable: the state has to answer with a usable
        // request, not throw.
        const auto sent = state.submitSearch();
        QCOMPARE(tokensText(sent.filters), tokens);
        QCOMPARE(state.fieldHolder(QStringLiteral("Όνομα*"))->text(), nameAfter);
    }

    // A list whose description lacks the search column opens with its rows;
    // only the search box is off, and it says why.
    void listWithoutItsSearchColumnOpens()
    {
        QByteArray withoutName = description();
        withoutName.replace(R"({"Header":"Ονοματεπώνυμο παιδιού*","Searchable":true},)", "");
        // replace does nothing when its pattern is not found. Without this check a reworded
        // description would leave the column in place and the test would examine the ordinary
        // case.
        QVERIFY(!withoutName.contains("Ονοματεπώνυμο παιδιού"));
        serveRows(0, withoutName);
        auto screen = openScreen();
        QVERIFY(settle(*screen));
        QCOMPARE(screen->state().phase(), ListScreenState::Phase::Loaded);
        // The count shows that the rows were asked for and arrived although the search column is
        // missing.
        QCOMPARE(screen->countLine()->text(), QStringLiteral("Εγγραφές: 20 / 45"));
        QVERIFY(screen->searchBox()->isVisible());
        QVERIFY(!screen->searchBox()->isEnabled());
        QCOMPARE(screen->searchBox()->placeholderText(), ListScreen::kSearchUnavailableText);
        QCOMPARE(screen->searchBox()->toolTip(), ListScreen::kSearchUnavailableText);
        // The dialog works from the other searchable columns, so it stays open to the user.
        QVERIFY(screen->filterButton()->isEnabled());
    }

    // The box searches its column when the description has it.
    void listWithItsSearchColumnSearches()
    {
        serveRows(0);
        auto screen = openScreen();
        QVERIFY(settle(*screen));
        QVERIFY(screen->searchBox()->isEnabled());
        // The screen's own prompt, and not the text that tells why searching is off.
        QCOMPARE(screen->searchBox()->placeholderText(), QStringLiteral("Ασθενής"));
    }

    // 45 rows come as pages 1, 2 and 3, and a fourth scroll end asks nothing.
    void pagesByScrolling()
    {
        // No delay, so each page can arrive while the test is still scrolling; the count line is
        // therefore polled and not read once.
        serveRows(0);
        auto screen = openScreen();
        QVERIFY(settle(*screen));
        QCOMPARE(screen->countLine()->text(), QStringLiteral("Εγγραφές: 20 / 45"));
        QVERIFY(screen->cards()->builtCards() < 20); // made as they come into view
        scrollToEnd(*screen);
        QTRY_COMPARE_WITH_TIMEOUT(screen->countLine()->text(), QStringLiteral("Εγγραφές: 40 / 45"), 5000);
        // The last page: a scroll end that came while the cards were still
        // being made asks again, as a user's next scroll would.
        QTRY_COMPARE_WITH_TIMEOUT((scrollToEnd(*screen), screen->countLine()->text()), QStringLiteral("Εγγραφές: 45 / 45"), 5000);
        // All 45 rows are loaded, so this scroll end has nothing left to ask for.
        scrollToEnd(*screen);
        // A needless fourth request would need time to go out; waiting for the network first means
        // it would be counted below.
        QVERIFY(networkSettled());
        QCOMPARE(execRequests(), 3);
        const auto pages = server->requests();
        QCOMPARE(bodyJson(pages.back())["paging"]["pageKey"].get<int>(), 3);
        // A picture for the eye. The result of save is not checked, so a folder that cannot be
        // written does not fail the test.
        screen->grab().save(QStringLiteral("/tmp/wt20_list_paged.png"));
    }

    // The count line shows the backend's total as it was sent, past 32 bits too.
    void countLineShowsTheWholeTotal_data()
    {
        // The total is kept as text, so the digits put into the reply are the very ones expected
        // on the screen, with no conversion in the test itself.
        QTest::addColumn<QByteArray>("total");
        QTest::newRow("45") << QByteArray("45");
        // One more than a signed 32-bit number can hold. The next total is 2^32 + 5, which would
        // show as 5 if its upper bits were lost.
        QTest::newRow("2^31") << QByteArray("2147483648");
        QTest::newRow("past 32 bits") << QByteArray("4294967301");
    }
    void countLineShowsTheWholeTotal()
    {
        QFETCH(QByteArray, total);
        server->on("GET", "/db/dataset/N56List", FixtureServer::Reply::json(description()));
        Json rows = Json::array();
        for (int i = 1; i <= 20; ++i)
            rows.push_back({{"ClinicSelvara", i}, {"Ονοματεπώνυμο παιδιού*", "Παιδί"}});
        // The total is pasted in as a bare JSON number, without quotes, the way the backend sends
        // it.
        server->on("POST", "/db/dataset/exec", FixtureServer::Reply::json(datasetRowsReply(rows.dump().c_str(), QByteArray("{\"totalRecords\":" + total + "}").constData())));
        auto screen = openScreen();
        QVERIFY(settle(*screen));
        QCOMPARE(screen->countLine()->text(), QStringLiteral("Εγγραφές: 20 / ") + QString::fromLatin1(total));
    }

    void doubleScrollEndSendsOneRequest()
    {
        // The delay has to outlast both calls of scrollToEnd. Were page 2 answered sooner, it
        // would no longer be loading when checked, or would settle before the second settle
        // listens.
        serveRows(200);
        auto screen = openScreen();
        QVERIFY(settle(*screen));
        scrollToEnd(*screen);
        QVERIFY(screen->state().nextPageLoading());
        QVERIFY(screen->nextPageBar()->isVisible());
        scrollToEnd(*screen);
        QVERIFY(settle(*screen));
        // One request for the first page and one for the second; a repeated scroll end would make
        // it three.
        QCOMPARE(execRequests(), 2);
        QVERIFY(!screen->nextPageBar()->isVisible());
    }

    // A search or the filter dialog while a page loads: the older page answers
    // last, slowly, and the list shows the newer query's rows and count only.
    void newestQueryIsShown_data()
    {
        // The two flags give four cases: which page is slow, and whether the newer query comes
        // from the box or the dialog.
        QTest::addColumn<bool>("duringFirstPage");
        QTest::addColumn<bool>("throughDialog");
        QTest::newRow("search during the first page") << true << false;
        QTest::newRow("search during the next page") << false << false;
        QTest::newRow("dialog during the first page") << true << true;
        QTest::newRow("dialog during the next page") << false << true;
    }
    void newestQueryIsShown()
    {
        QFETCH(bool, duringFirstPage);
        QFETCH(bool, throughDialog);
        server->on("GET", "/db/dataset/N56List", FixtureServer::Reply::json(description()));
        server->on("POST", "/db/dataset/exec", [duringFirstPage](const FixtureServer::Request &r) {
            const Json body = bodyJson(r);
            const int page = body["paging"]["pageKey"].get<int>();
            Json rows = Json::array();
            // dump leaves Greek letters unescaped, so the name can be found in the text whether it
            // came as a like or a field token. These rows answer at once, and their keys start at
            // 9001, out of reach of the older query's 1 to 40.
            if (body["filters"].dump().find("Ζαχ") != std::string::npos) {
                for (int i = 0; i < 7; ++i)
                    rows.push_back({{"ClinicSelvara", 9001 + i}, {"Ονοματεπώνυμο παιδιού*", "Ζαχαρίου " + std::to_string(i)}});
                return FixtureServer::Reply::json(datasetRowsReply(rows.dump().c_str(), R"({"totalRecords":7})"));
            }
            for (int i = (page - 1) * 20; i < page * 20; ++i)
                rows.push_back({{"ClinicSelvara", i + 1}, {"Ονοματεπώνυμο παιδιού*", "Παιδί " + std::to_string(i + 1)}});
            auto reply = FixtureServer::Reply::json(datasetRowsReply(rows.dump().c_str(), R"({"totalRecords":45})"));
            // With duringFirstPage true, page 1 gives true == true and waits 600 ms. With it
            // false, page 1 gives true == false and comes at once, while page 2 gives false ==
            // false and waits.
            reply.delayMs = (page == 1) == duringFirstPage ? 600 : 0;
            return reply;
        });
        auto screen = openScreen();
        // For the cases during the next page, page 1 must be in and page 2 under way before the
        // newer query starts.
        if (!duringFirstPage) {
            QVERIFY(settle(*screen));
            scrollToEnd(*screen);
            QVERIFY(screen->state().nextPageLoading());
        }
        // The older request must have reached the server first; otherwise there would be no late
        // reply to drop.
        QTRY_COMPARE(execRequests(), duringFirstPage ? 1 : 2);
        if (throughDialog) {
            screen->openFilterDialog();
            QVERIFY(screen->filterDialog());
            // The text goes straight into the state's holder for that column, from which apply
            // takes the field's value.
            screen->state().fieldHolder(QStringLiteral("Ονοματεπώνυμο παιδιού*"))->setText(QStringLiteral("Ζαχ"));
            screen->filterDialog()->applyButton()->click();
        } else {
            screen->searchBox()->setText(QStringLiteral("Ζαχ"));
            QTest::keyClick(screen->searchBox(), Qt::Key_Return);
        }
        // settle would return at the newer query's reply. This waits for the slow one as well, so
        // the checks below run after it had its chance to do harm.
        QVERIFY(networkSettled());
        QCoreApplication::processEvents();
        // Seven rows and a first key of 9001 show that the older page was neither added to the new
        // rows nor put in their place.
        QCOMPARE(screen->cards()->rowCount(), 7);
        QCOMPARE(screen->cards()->row(0).key(), qint64(9001));
        QCOMPARE(screen->countLine()->text(), QStringLiteral("Εγγραφές: 7 / 7"));
        // The next page that was loading has been given up, so its progress bar must have gone
        // with it.
        QVERIFY(!screen->nextPageBar()->isVisible());
        QCOMPARE(screen->state().phase(), ListScreenState::Phase::Loaded);
    }

    // The first tab's slow reply arrives after the second tab's: it is dropped.
    void lateReplyAfterATabSwitchIgnored()
    {
        serveRows(400);
        auto screen = openScreen();
        QVERIFY(settle(*screen));
        // Sends a request that is answered after 400 ms. The switch to tab 1 follows before any
        // event is handled, and with no field filled it sends the "1 = 0" expression, which is
        // answered at once.
        screen->selectTab(0);
        screen->selectTab(1);
        // This is tab 1's reply; tab 0's is still to come.
        QVERIFY(settle(*screen));
        QCOMPARE(screen->cards()->rowCount(), 0);
        // Now the slow reply of tab 0 is through as well, and its 20 rows must not appear.
        QVERIFY(networkSettled());
        QCOMPARE(screen->cards()->rowCount(), 0);
        // With no rows the overlay is a plain label. A failure would put an OVError there, which
        // the cast would turn into null.
        auto *empty = qobject_cast<QLabel *>(screen->overlay());
        QVERIFY(empty);
        QCOMPARE(empty->text(), QStringLiteral("Δεν βρέθηκαν εγγραφές"));
        QVERIFY(!screen->countLine()->isVisible());
        QCOMPARE(screen->tabs()->checkedId(), 1);
    }

    void searchSendsOneLikeToken()
    {
        serveRows(0);
        auto screen = openScreen();
        QVERIFY(settle(*screen));
        screen->searchBox()->setText(QStringLiteral("Παιδί 1"));
        QTest::keyClick(screen->searchBox(), Qt::Key_Return);
        QVERIFY(settle(*screen));
        const Json filters = bodyJson(*server->lastRequest())["filters"];
        // The search replaces the default filters and is not added to them.
        QCOMPARE(filters.size(), std::size_t(1));
        QCOMPARE(filters[0]["useLike"].get<bool>(), true);
        QCOMPARE(filters[0]["column"].get<std::string>(), std::string("Ονοματεπώνυμο παιδιού*"));
        QCOMPARE(screen->tabs()->checkedId(), 1);
        screen->searchCloseButton()->click();
        QVERIFY(settle(*screen));
        // The screen's own defaults are back, eleven tokens of them, as on the first load.
        QCOMPARE(bodyJson(*server->lastRequest())["filters"].size(), std::size_t(11));
        QCOMPARE(screen->tabs()->checkedId(), 0);
        QCOMPARE(screen->searchBox()->text(), QString());
    }

    // One control per searchable column by its type, labelled without "*";
    // clear reloads and leaves the dialog open; texts survive its closing.
    void filterDialog_data()
    {
        // An empty kind means the dialog must have no control for that header.
        QTest::addColumn<QString>("header");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("className");
        QTest::addColumn<QString>("label");
        QTest::newRow("Int") << "ClinicSelvara" << "integer" << "OVInteger" << "ClinicSelvara";
        // The control is found by the full header, star included, while the caption drops the
        // star.
        QTest::newRow("DateTime") << "Ημερομηνία*" << "datetime" << "OVDateTimePicker" << "Ημερομηνία";
        // className reports the name with its namespace, so the expected text must carry it for
        // the controls that live in one.
        QTest::newRow("Date") << "Ημέρα" << "date" << "widgets::OVDatePicker" << "Ημέρα";
        QTest::newRow("Time") << "Ώρα" << "time" << "OVTimePicker" << "Ώρα";
        QTest::newRow("text") << "Ονοματεπώνυμο παιδιού*" << "text" << "widgets::OVText" << "Ονοματεπώνυμο παιδιού";
        // A relation and an enumeration use the same class, so just the controlKind property tells
        // these two rows apart.
        QTest::newRow("relation") << "Οικογενειακός παιδίατρος*" << "relation" << "widgets::OVSelect" << "Οικογενειακός παιδίατρος";
        QTest::newRow("enumeration") << "Deleted" << "enum" << "widgets::OVSelect" << "Deleted";
        QTest::newRow("not searchable") << "Κωδικός ΝΠΣ*" << "" << "" << "";
    }
    void filterDialog()
    {
        QFETCH(QString, header);
        QFETCH(QString, kind);
        QFETCH(QString, className);
        QFETCH(QString, label);
        serveRows(0);
        auto screen = openScreen();
        QVERIFY(settle(*screen));
        screen->openFilterDialog();
        ListFilterDialog *dialog = screen->filterDialog();
        QVERIFY(dialog);
        QWidget *control = dialog->control(header);
        if (kind.isEmpty()) {
            QVERIFY(!control);
            return;
        }
        QVERIFY(control);
        QCOMPARE(control->property("controlKind").toString(), kind);
        QCOMPARE(QString::fromLatin1(control->metaObject()->className()), className);
        // The caption is read through the common frame, so every kind of control has to derive
        // from OVFieldFrame.
        auto *frame = qobject_cast<OVFieldFrame *>(control);
        QVERIFY(frame);
        QCOMPARE(frame->captionLabel()->text(), label);
    }

    void dialogClearKeepsItOpenAndTextsSurvive()
    {
        serveRows(0);
        auto screen = openScreen();
        QVERIFY(settle(*screen));
        screen->openFilterDialog();
        auto *text = screen->findChild<QLineEdit *>();
        Q_UNUSED(text);
        const_cast<ListScreenState &>(screen->state()).fieldHolder(QStringLiteral("Ονοματεπώνυμο παιδιού*"))->setText(QStringLiteral("Παιδί 2"));
        screen->filterDialog()->applyButton()->click();
        QVERIFY(settle(*screen));
        // Apply closes the dialog once it has sent its request; clear, further down, does not.
        QVERIFY(!screen->filterDialog());
        QCOMPARE(bodyJson(*server->lastRequest())["filters"][0]["value"].get<std::string>(), std::string("Παιδί 2"));
        QCOMPARE(screen->tabs()->checkedId(), 1);
        screen->openFilterDialog();
        // The reopened dialog finds the text again because it is held by the screen's state, not
        // by the dialog that was closed.
        QCOMPARE(screen->state().fieldHolder(QStringLiteral("Ονοματεπώνυμο παιδιού*"))->text(), QStringLiteral("Παιδί 2"));
        screen->window()->grab().save(QStringLiteral("/tmp/wt20_filter_dialog.png"));
        // Clear must send exactly one request more than this.
        const int before = execRequests();
        screen->filterDialog()->clearButton()->click();
        QVERIFY(settle(*screen));
        QCOMPARE(execRequests(), before + 1);
        QVERIFY(screen->filterDialog());
        QCOMPARE(screen->state().fieldHolder(QStringLiteral("Ονοματεπώνυμο παιδιού*"))->text(), QString());
        QCOMPARE(screen->tabs()->checkedId(), 0);
    }

    void failureShowsTheErrorView()
    {
        server->on("GET", "/db/dataset/N56List", FixtureServer::Reply::json(description()));
        // The body is not JSON, so the error view has to show the server's text as it came.
        server->on("POST", "/db/dataset/exec", FixtureServer::Reply::json("Invalid column name 'x'", 500));
        auto screen = openScreen();
        QVERIFY(settle(*screen));
        auto *error = qobject_cast<OVError *>(screen->overlay());
        QVERIFY(error);
        QCOMPARE(error->errorText(), QStringLiteral("Invalid column name 'x'"));
        // Count, tabs and search have no meaning without a list, so the bar and the box must be
        // out of sight behind the error.
        QVERIFY(!screen->bottomBar()->isVisible());
        QVERIFY(!screen->searchBox()->isVisible());
        screen->grab().save(QStringLiteral("/tmp/wt20_list_error.png"));
    }

    void upgradeNoticeByStatus()
    {
        // The status alone has to bring up the notice. The description is the first thing read, so
        // no reply for the rows is needed.
        server->on("GET", "/db/dataset/N56List", FixtureServer::Reply::withStatus(412));
        auto screen = openScreen();
        QVERIFY(settle(*screen));
        auto *error = qobject_cast<OVError *>(screen->overlay());
        QVERIFY(error);
        QVERIFY(error->showsUpgradeNotice());
    }

    // A hung request ends at the client's time-out with the error view.
    void hungRequestEndsInTheErrorView()
    {
        // The time-out is static and shared by all requests of the process, so the old value has
        // to be put back for the tests that follow.
        const int saved = OVHttpClient::inactivityTimeoutMs();
        OVHttpClient::setInactivityTimeoutMs(300);
        server->on("GET", "/db/dataset/N56List", FixtureServer::Reply::json(description()));
        auto hung = FixtureServer::Reply::json("{}");
        hung.delayMs = 3000;
        server->on("POST", "/db/dataset/exec", hung);
        auto screen = openScreen();
        // The times must keep their order: the client gives up at 300 ms, the test at 2500, and
        // the server would answer at 3000. So the screen cannot settle through the late reply
        // itself.
        const bool settled = settle(*screen, 2500);
        // Restored before the check, since a failing QVERIFY leaves the function at once and would
        // skip it.
        OVHttpClient::setInactivityTimeoutMs(saved);
        QVERIFY(settled);
        QVERIFY(qobject_cast<OVError *>(screen->overlay()));
    }

    void closeMidRequest()
    {
        serveRows(300);
        auto screen = openScreen();
        // Closing must hit a request that is under way, so wait until the server has it; its reply
        // is 300 ms off.
        QTRY_COMPARE(execRequests(), 1);
        screen.reset();
        // The reply or its cancelling is dealt with while the screen is already gone, so a
        // callback still holding the destroyed screen would show up here.
        QVERIFY(networkSettled());
        QCOMPARE(execRequests(), 1);
    }

    // The card asks for its row by key; an empty reply is a failure with a
    // retry, and the retry shows the row without reading the description again.
    void detailReadsItsRowAndRetries()
    {
        server->on("GET", "/db/dataset/N56Detail", FixtureServer::Reply::json(R"({"responseEntity":{"dataset":{"DataTable":"S","PKey":"S.ClinicSelvara",
            "Columns":[{"Header":"ClinicSelvara","Value":"S.ClinicSelvara","Type":"Int"},{"Header":"Ονοματεπώνυμο παιδιού*"},{"Header":"Σύνδεσμος","Type":"Link"}]}}})"));
        // The first read finds no row and the second finds it, so the same request fails once and
        // then succeeds.
        server->onSequence("POST", "/db/dataset/exec", {FixtureServer::Reply::json(datasetRowsReply("[]")),
                                                        FixtureServer::Reply::json(datasetRowsReply(R"([{"ClinicSelvara":7,"Ονοματεπώνυμο παιδιού*":"Άννα"}])"))});
        DetailScreen detail(n56Screen(), 7, QStringLiteral("Καρτέλα Περιστατικού Σελβάρας"));
        detail.resize(420, 640);
        detail.show();
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<OVError *>(detail.current()), 5000);
        auto *error = qobject_cast<OVError *>(detail.current());
        QVERIFY(!error->errorText().isEmpty());
        // The user must see the message itself, without the prefix of an exception's text.
        QVERIFY(!error->errorText().startsWith(QStringLiteral("Exception")));
        const Json sent = bodyJson(*server->lastRequest());
        QCOMPARE(sent["datasetId"].get<std::string>(), std::string("N56Detail"));
        QCOMPARE(sent["filters"].size(), std::size_t(1));
        QCOMPARE(sent["filters"][0]["column"].get<std::string>(), std::string("ClinicSelvara"));
        // The key 7 travels as text, although the column is an Int.
        QCOMPARE(sent["filters"][0]["value"].get<std::string>(), std::string("7"));
        QCOMPARE(sent["filters"][0]["withOperator"].get<std::string>(), std::string("="));
        QVERIFY(error->retryButton());
        // A QPointer turns null when its widget is destroyed, so it shows whether the failed view
        // was really deleted and not merely hidden.
        QPointer<OVError> failedView(error);
        error->retryButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(detail.content(), 5000);
        // The retry's views replace the failed one: nothing stays behind the card.
        QTRY_VERIFY_WITH_TIMEOUT(!failedView, 5000);
        // findChildren looks through the whole tree and also finds hidden widgets, so an old view
        // left under the card would be found.
        QVERIFY(detail.findChildren<OVError *>().isEmpty());
        QVERIFY(detail.findChildren<OVLoadingIndicator *>().isEmpty());
        const auto labels = detail.content()->findChildren<OVLabel *>();
        QCOMPARE(labels.size(), 2); // the empty link draws nothing
        // Labels follow the order of the columns: the key first, then the name.
        QCOMPARE(labels[1]->valueLabel()->text(), QStringLiteral("Άννα"));
        int descriptions = 0;
        for (const auto &r : server->requests())
            descriptions += r.path == "/db/dataset/N56Detail";
        // The description of the failed attempt is used again, so the retry reads the row alone.
        QCOMPARE(descriptions, 1);
    }

    // The detail card's lines.
    void detailLines_data()
    {
        // Column and row are JSON text as the backend would send it, and kind is the enum's
        // number, which needs no registration to stand in a test table.
        QTest::addColumn<QByteArray>("column");
        QTest::addColumn<QByteArray>("row");
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("emphasised");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("caption");
        using K = DetailLine::Kind;
        QTest::newRow("star emphasises") << QByteArray(R"({"Header":"Ημερομηνία εξόδου*"})") << QByteArray(R"({"Ημερομηνία εξόδου*":"01/02/2024"})") << int(K::Label) << true << "Ημερομηνία εξόδου" << "01/02/2024" << "";
        // Emphasised without a star because its Value equals the pkey "S.Id" that detailLines
        // sets.
        QTest::newRow("key column emphasises") << QByteArray(R"({"Header":"Κωδικός","Value":"S.Id"})") << QByteArray(R"({"Κωδικός":7})") << int(K::Label) << true << "Κωδικός" << "7" << "";
        QTest::newRow("plain") << QByteArray(R"({"Header":"Σχόλια"})") << QByteArray(R"({"Σχόλια":null})") << int(K::Label) << false << "Σχόλια" << "" << "";
        // In JSON "\/" is just "/", so the parsed address has plain slashes. The same kind of
        // address becomes an image when the column's Type says so and a PDF when there is no Type,
        // as in the next row.
        QTest::newRow("drive image") << QByteArray(R"({"Header":"Εικόνα","Type":"Image"})") << QByteArray(R"({"Εικόνα":"https:\/\/drive.google.com\/file\/d\/x"})") << int(K::Image) << false << "Εικόνα" << "https://drive.google.com/file/d/x" << "Προβολή εικόνας";
        QTest::newRow("drive pdf") << QByteArray(R"({"Header":"Έγγραφο"})") << QByteArray(R"({"Έγγραφο":"https:\/\/drive.google.com\/file\/d\/y"})") << int(K::Pdf) << false << "Έγγραφο" << "https://drive.google.com/file/d/y" << "Προβολή PDF";
        QTest::newRow("own caption") << QByteArray(R"({"Header":"Έγγραφο","AdditionalLabel":"Παραπεμπτικό"})") << QByteArray(R"({"Έγγραφο":"https:\/\/drive.google.com\/file\/d\/y"})") << int(K::Pdf) << false << "Έγγραφο" << "https://drive.google.com/file/d/y" << "Παραπεμπτικό";
        // An empty AdditionalLabel counts as none, or the link would have no words to click.
        QTest::newRow("empty caption falls back") << QByteArray(R"({"Header":"Έγγραφο","AdditionalLabel":""})") << QByteArray(R"({"Έγγραφο":"https:\/\/drive.google.com\/file\/d\/y"})") << int(K::Pdf) << false << "Έγγραφο" << "https://drive.google.com/file/d/y" << "Προβολή PDF";
        QTest::newRow("docs") << QByteArray(R"({"Header":"Οδηγίες"})") << QByteArray(R"({"Οδηγίες":"https:\/\/docs.google.com\/document\/d\/z"})") << int(K::Document) << false << "Οδηγίες" << "https://docs.google.com/document/d/z" << "Προβολή Αρχείου";
        QTest::newRow("empty link draws nothing") << QByteArray(R"({"Header":"Σύνδεσμος","Type":"Link"})") << QByteArray(R"({})") << int(K::Nothing) << false << "Σύνδεσμος" << "" << "";
        // Inside the raw string "\n" is still an escape that the JSON parser turns into a line
        // break; the expected text has real line breaks from the start.
        QTest::newRow("three lines") << QByteArray(R"({"Header":"Σημειώσεις"})") << QByteArray(R"({"Σημειώσεις":"α\nβ\nγ"})") << int(K::LongText) << false << "Σημειώσεις" << "α\nβ\nγ" << "";
        // The column names a function, but detailLines passes none. The line then falls back to
        // the row's own "5 ετών" and does not use the argument column.
        QTest::newRow("fn without functions shows the raw value") << QByteArray(R"({"Header":"Ηλικία","Fn":"calculateAge","Args":["Γέννηση"]})") << QByteArray(R"({"Ηλικία":"5 ετών","Γέννηση":"01/01/2020"})") << int(K::Label) << false << "Ηλικία" << "5 ετών" << "";
    }
    void detailLines()
    {
        QFETCH(QByteArray, column);
        QFETCH(QByteArray, row);
        QFETCH(int, kind);
        QFETCH(bool, emphasised);
        QFETCH(QString, label);
        QFETCH(QString, text);
        QFETCH(QString, caption);
        DataSet dataSet;
        // The key column is recognised by this name, so it must agree with the Value in the key
        // column's test row.
        dataSet.pkey = QStringLiteral("S.Id");
        const DetailLine line = detailLine(dataSet, DataSetColumn::fromJson(Json::parse(column.constData())), Json::parse(row.constData()), {});
        QCOMPARE(int(line.kind), kind);
        QCOMPARE(line.emphasised, emphasised);
        QCOMPARE(line.label, label);
        QCOMPARE(line.text, text);
        QCOMPARE(line.caption, caption);
    }

    void detailColumnFunction()
    {
        DataSet dataSet;
        const QHash<QString, ColumnFunction> functions{{QStringLiteral("join"), [](const QList<Json> &args) {
            // Arguments arrive as JSON values, not as texts, hence the quotes around "a" in the
            // result. value(1) would also give null for a list that is too short, so the function
            // cannot read past the end.
            return QString::fromStdString(args.value(0).dump() + "|" + args.value(1).dump());
        }}};
        // The row has no "B". Its argument is passed as null in its place, which keeps the later
        // arguments of a function in their positions.
        const DetailLine line = detailLine(dataSet, DataSetColumn::fromJson(Json::parse(R"({"Header":"X","Fn":"join","Args":["A","B"]})")),
                                           Json::parse(R"({"A":"a"})"), functions);
        QCOMPARE(line.text, QStringLiteral("\"a\"|null"));
    }
};

// Makes the QApplication the widgets need and runs the private slots in their declared order. The
// moc file included below belongs to the class with Q_OBJECT defined in this source file.
QTEST_MAIN(TestListScreen)
#include "tst_list_screen.moc"
