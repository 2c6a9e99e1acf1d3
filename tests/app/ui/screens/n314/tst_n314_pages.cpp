// The case search as a user meets it: the search form, the case page with its
// tabs, arrows and refresh, and the ten actions of a card.
#include "n314_fixture.h"
#include "ui/w300_hosp/widgets/w300_hosp_detail.h"

#include "../../core/kit_test_util.h"
#include "../../w300_hosp/w300_fixture.h"
#include "support/dataset_replies.h"
#include "ui/core/ui/messenger.h"
#include "ui/core/ui/ov_display_field.h"
#include "utils/utils.h"
#include "ui/core/ui/ov_select.h"
#include "ui/core/widgets/ov_date_pickers.h"
#include "ui/core/widgets/ov_elided_label.h"
#include "ui/core/widgets/ov_error.h"
#include "ui/core/widgets/ov_scaffold.h"
#include "ui/core/widgets/ov_text.h"
#include "ui/screens/detail_screen.h"
#include "ui/screens/n314/n314_related_list_screen.h"
#include "ui/screens/n314/n314_screen.h"
#include "ui/screens/n314/n314_search_screen.h"
#include "ui/w12_er/view_model/w12_er_detail_view_model.h"
#include "ui/w12_er/widgets/w12_er_detail.h"
#include "utils/clock.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using OJson = nlohmann::ordered_json;

namespace {

// The day the tests run on: init() sets the clock to it, so dates counted from today come out the
// same on each run.
const QDate kN314Today(2026, 3, 20);

// The backend is declared before the window, so it is destroyed after it: while the window and its
// pages go down, the server they talk to is still there.
struct N314Pages {
    N314Backend backend;
    TestWindow win{QSize(1000, 760)};

    // Gives an empty string when there is no messenger or no bar up, so comparing with "" checks
    // that no message is showing.
    QString snackText() const
    {
        Messenger *m = win.host->messenger();
        return m && m->currentSnackBar() ? m->currentText() : QString();
    }

    // Opens the form with nothing loaded. The returned pointer is for looking at the page; the
    // window shows it, and the test must not delete it.
    N314SearchScreen *openSearch()
    {
        auto *page = new N314SearchScreen(backend.makeViewModel());
        win.open(page);
        return page;
    }

    // The case page over a loaded "all" list.
    N314Screen *openCases(const OJson &openCases)
    {
        backend.setOpenCases(openCases);
        auto vm = backend.makeViewModel();
        // Waited out before the page is built, so the page starts with its cases present. The
        // detail lookups of the cases run within this load, so rows or statuses for them must be
        // set on the backend before openCases() is called.
        await(vm->loadAll->execute());
        auto *page = new N314Screen(vm);
        win.open(page);
        return page;
    }

    // Null while a page of another type is on top, which lets a test wait with QTRY_VERIFY until
    // the expected page has been pushed.
    template <typename T>
    T *top() const
    {
        return qobject_cast<T *>(win.nav->current());
    }
};

// The default code is the one n314CaseWith() stores its detail row under; a test that passes
// another code gets an empty lookup unless it sets rows for that code.
OJson n314OneCase(const std::string &code = "Ν-1")
{
    return OJson::array({{{"hosp", "1"}, {"npsCode", code}, {"patientName", "ΠΑΠΑΔΟΠΟΥΛΟΣ ΓΕΩΡΓΙΟΣ"}}});
}

// The one-letter names tell the cards apart in the title label. No detail rows go with these
// codes, so what a card shows comes from the summaries given here.
OJson n314ThreeCases()
{
    return OJson::array({{{"hosp", "1"}, {"npsCode", "Ν-1"}, {"patientName", "Α"}},
                         {{"hosp", "2"}, {"npsCode", "Ν-2"}, {"patientName", "Β"}},
                         {{"hosp", "3"}, {"npsCode", "Ν-3"}, {"patientName", "Γ"}}});
}

// A case page whose one case has these detail values.
N314Screen *n314CaseWith(N314Pages &p, const OJson &detail)
{
    // Set before openCases(), which runs the lookups. The values in detail are laid over the row's
    // own, so a test can also replace Hosp, the code or the name.
    p.backend.detailRows["Ν-1"] = OJson::array({N314Backend::detail("1", "Ν-1", "ΠΑΠΑΔΟΠΟΥΛΟΣ ΓΕΩΡΓΙΟΣ", detail)});
    return p.openCases(n314OneCase());
}

QString n314CardText(QWidget *card, const char *name)
{
    auto *l = card ? card->findChild<QLabel *>(QString::fromLatin1(name)) : nullptr;
    return l ? l->text() : QStringLiteral("<none>");
}

// A drag across the shown card: step +1 drags to the left (the next case).
void n314Swipe(N314Screen *page, int step)
{
    QWidget *title = page->currentCard()->findChild<QLabel *>(QStringLiteral("N314CaseTitle"));
    // Positions are local to the title label. Step +1 goes from x 200 to x 60, 140 pixels to the
    // left; step -1 goes the same way back. The 3 pixels of drift downwards keep the drag from
    // being perfectly level.
    const QPoint from(step > 0 ? 200 : 60, 5), to(step > 0 ? 60 : 200, 8);
    QTest::mousePress(title, Qt::LeftButton, {}, from);
    QTest::mouseMove(title, to);
    QTest::mouseRelease(title, Qt::LeftButton, {}, to);
}

} // namespace

// Each test builds its own backend and window, so requests, messages and pages of one test are not
// seen by the next. The clock override is shared by the whole process instead, which is why init()
// sets it before each test and data row and cleanup() resets it after.
class TestN314Pages : public QObject {
    Q_OBJECT

private slots:
    void init() { Clock::setOverride([] { return QDateTime(kN314Today, QTime(10, 0)); }); }
    void cleanup() { Clock::setOverride({}); }

    void searchPageDefaults()
    {
        N314Pages p;
        auto *page = p.openSearch();
        // The form opens on the last nine days: 20 March less 9 gives 11 March, and the days field
        // shows the same 9.
        QCOMPARE(page->dateFrom()->text(), QStringLiteral("11/03/2026"));
        QCOMPARE(page->dateTo()->text(), QStringLiteral("20/03/2026"));
        QCOMPARE(page->days()->text(), QStringLiteral("9"));
        // Opening the page asks for the doctors by itself. The request arrives through the event
        // loop, so it has to be waited for.
        QTRY_COMPARE(p.backend.requestsTo("/staff/attending_doctors").size(), size_t(1));
        QCOMPARE(page->dateFromPicker()->firstDate(), QDate(2000, 1, 1));
        // The picker offers no day after today. A later day can still be typed into the field,
        // which searchStopsBeforeSending() covers.
        QCOMPARE(page->dateFromPicker()->lastDate(), kN314Today);
        QCOMPARE(page->dateToPicker()->clearButton()->toolTip(), QStringLiteral("Καθαρισμός"));
        // These are widths of the window, not of the form: a window of 759 cannot hold a form of
        // 760, and 900 leaves room for margins. The exact switch is tested in
        // twoColumnsFromTheFormsWidth().
        p.win.window->resize(759, 700);
        QTRY_COMPARE(page->fieldColumns(), 1);
        p.win.window->resize(900, 700);
        QTRY_COMPARE(page->fieldColumns(), 2);
        QTRY_VERIFY(page->searchButton()->isEnabled());
        QVERIFY(!page->veil());
        // Lets pending layout and paint events run, so the picture shows the page at its new size.
        QCoreApplication::processEvents();
        saveForGallery(p.win.window.get(), QStringLiteral("n314_search_page"));
    }

    // Two columns from a form 760 wide, whatever its margins leave the grids.
    void twoColumnsFromTheFormsWidth_data()
    {
        QTest::addColumn<int>("formWidth");
        QTest::addColumn<int>("columns");
        // 759 and 760 lie on either side of the switch. 780 and 900 check that the form stays at
        // two columns above it.
        QTest::newRow("759") << 759 << 1;
        QTest::newRow("760") << 760 << 2;
        QTest::newRow("780") << 780 << 2;
        QTest::newRow("900") << 900 << 2;
    }
    void twoColumnsFromTheFormsWidth()
    {
        QFETCH(int, formWidth);
        QFETCH(int, columns);
        N314Pages p;
        // Tall enough that no scroll bar takes width from the form.
        p.win.window->resize(1000, 2000);
        auto *page = p.openSearch();
        // The form has no width until the window has laid it out, and the difference measured next
        // would be wrong.
        QTRY_VERIFY(page->form()->width() > 0);
        // How much wider the window is than the form, measured so that the test does not depend on
        // the page's margins. If it were 20, a form of 760 would need a window of 780.
        const int chrome = p.win.window->width() - page->form()->width();
        p.win.window->resize(formWidth + chrome, 2000);
        QTRY_COMPARE(page->form()->width(), formWidth);
        // Compared without waiting: once the form has its width, the columns must already match
        // it.
        QCOMPARE(page->fieldColumns(), columns);
    }

    void searchStopsBeforeSending_data()
    {
        QTest::addColumn<QString>("days");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("fieldError");
        QTest::addColumn<QString>("snack");
        // All digits, but past 2147483647, the most a 32-bit int holds. It must be refused at its
        // field, not cut down to some other number of days.
        QTest::newRow("days not a number") << "99999999999" << "11/03/2026" << "20/03/2026" << "Δώστε αριθμό ημερών" << "";
        // Each date is valid alone, so no field is marked; the order of the two is reported in the
        // message bar.
        QTest::newRow("from after to") << "9" << "20/03/2026" << "10/03/2026" << ""
                                       << "Η ημερομηνία «από» πρέπει να είναι πριν από την ημερομηνία «έως».";
        // An empty end date counts as today, 20/03/2026, so a start on 25/03/2026 is already after
        // it. Checking only the typed texts would let this one through.
        QTest::newRow("from after the default to") << "9" << "25/03/2026" << "" << ""
                                                    << "Η ημερομηνία «από» πρέπει να είναι πριν από την ημερομηνία «έως».";
    }

    void searchStopsBeforeSending()
    {
        QFETCH(QString, days);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, fieldError);
        QFETCH(QString, snack);
        N314Pages p;
        auto *page = p.openSearch();
        page->days()->setText(days);
        page->dateFrom()->setText(from);
        page->dateTo()->setText(to);
        // The button is not enabled at once after opening, and a click on a disabled button does
        // nothing: the test would then fail for want of a message.
        QTRY_VERIFY(page->searchButton()->isEnabled());
        page->searchButton()->click();
        // Gives a request that was wrongly sent the time to arrive. Without this wait the check
        // for an empty request list could pass too early.
        QVERIFY(networkSettled());
        QCOMPARE(page->daysField()->errorText(), fieldError);
        QCOMPARE(p.snackText(), snack);
        QVERIFY(p.backend.requestsTo("/hosp/w300/list").empty());
        // Depth 1 means that the search form is still the only page: no result page was pushed.
        QCOMPARE(p.win.nav->depth(), 1);
        // The form keeps what was typed.
        QCOMPARE(page->days()->text(), days);
    }

    void clearedDatesSearchTheLastNineDays()
    {
        N314Pages p;
        auto *page = p.openSearch();
        // All three fields are emptied, so nothing on the form is left to take the span from.
        page->days()->setText(QString());
        page->dateFrom()->setText(QString());
        page->dateTo()->setText(QString());
        QTRY_VERIFY(page->searchButton()->isEnabled());
        // Run directly and waited out, so the request, the message and the page depth can be
        // checked without further waiting.
        await(page->runSearch());
        const auto sent = p.backend.requestsTo("/hosp/w300/list");
        QCOMPARE(sent.size(), size_t(1));
        const OJson body = bodyJson(sent[0]);
        // The defaults are sent as dates, not as blanks: today is 20/03/2026, and 9 days before it
        // is 11/03/2026.
        QCOMPARE(body.value("DateFrom", std::string()), std::string("11/03/2026"));
        QCOMPARE(body.value("DateTo", std::string()), std::string("20/03/2026"));
        // The backend answers with no rows unless a test sets some. An empty result is told in a
        // message, and the form stays on top.
        QCOMPARE(p.snackText(), QStringLiteral("Δεν βρέθηκαν περιστατικά."));
        QCOMPARE(p.win.nav->depth(), 1);
    }

    void failedSearchShowsItsText()
    {
        N314Pages p;
        // Takes the place of the empty list the backend set up when it was built.
        p.backend.server.on("POST", "/hosp/w300/list", FixtureServer::Reply::withStatus(500));
        auto *page = p.openSearch();
        QTRY_VERIFY(page->searchButton()->isEnabled());
        await(page->runSearch());
        QCOMPARE(page->errorLine()->text(), OVError::kServerFailureText);
        QCOMPARE(p.win.nav->depth(), 1);
        // After a failure the form keeps its values, so the user can search again without typing
        // them anew.
        QCOMPARE(page->days()->text(), QStringLiteral("9"));
    }

    void currentCasesOpenTheCasePageEvenEmpty()
    {
        N314Pages p;
        // Unlike a form search without results, which stays on the form, the current cases open
        // their page even when there are none.
        p.backend.setOpenCases(OJson::array());
        auto *page = p.openSearch();
        QTRY_VERIFY(page->currentButton()->isEnabled());
        page->currentButton()->click();
        QTRY_VERIFY(p.top<N314Screen>());
        auto *cases = p.top<N314Screen>();
        QCOMPARE(cases->emptyLabel()->text(), QStringLiteral("Δεν υπάρχουν περιστατικά"));
        QCOMPARE(cases->countLabel()->text(), QStringLiteral("0 εγγραφές"));
        // Tab 1 is selected here and also after a form search, as tabsFollowTheMode() checks.
        QCOMPARE(cases->selectedTab(), 1);
    }

    void arrowsFromTheirWidth_data()
    {
        QTest::addColumn<int>("bodyWidth");
        QTest::addColumn<int>("cases");
        QTest::addColumn<bool>("arrows");
        // 719 and 720 lie on either side of the width from which the arrows show.
        QTest::newRow("719 wide") << 719 << 3 << false;
        QTest::newRow("720 wide") << 720 << 3 << true;
        // Wide enough for arrows, but with a single case there is nothing to step to, so they stay
        // hidden.
        QTest::newRow("one case") << 900 << 1 << false;
    }

    void arrowsFromTheirWidth()
    {
        QFETCH(int, bodyWidth);
        QFETCH(int, cases);
        QFETCH(bool, arrows);
        N314Pages p;
        auto *page = p.openCases(cases == 1 ? n314OneCase() : n314ThreeCases());
        QCoreApplication::processEvents();
        // The arrows go by the width of the page's body, so the window is sized to give the body
        // the exact width wanted.
        const int chrome = p.win.window->width() - page->body()->width();
        p.win.window->resize(bodyWidth + chrome, 760);
        QTRY_COMPARE(page->body()->width(), bodyWidth);
        // The arrows are checked next without waiting, so events still pending from the resize
        // have to run first.
        QCoreApplication::processEvents();
        QCOMPARE(page->nextArrow()->isVisible(), arrows);
        QCOMPARE(page->previousArrow()->isVisible(), arrows);
        // The hint goes by the number of cases, not by the width: at 719 with three cases the
        // arrows are hidden and the hint is there.
        QCOMPARE(page->currentCard()->findChild<QLabel *>(QStringLiteral("N314SwipeHint")) != nullptr, cases > 1);
        QCOMPARE(n314CardText(page->currentCard(), "N314CasePosition"), QStringLiteral("1 / ") + QString::number(cases));
        QCOMPARE(page->countLabel()->text(), QString::number(cases) + QStringLiteral(" εγγραφές"));
        saveForGallery(p.win.window.get(), QStringLiteral("n314_case_page_%1").arg(bodyWidth));
    }

    void arrowsAndSwipesStepThroughCases()
    {
        N314Pages p;
        auto *page = p.openCases(n314ThreeCases());
        QCoreApplication::processEvents();
        // Going back from the first of three cases wraps to the last, "3 / 3"; the next arrow then
        // wraps forward to the first again.
        page->previousArrow()->click();
        QCOMPARE(n314CardText(page->currentCard(), "N314CasePosition"), QStringLiteral("3 / 3"));
        page->nextArrow()->click();
        QCOMPARE(n314CardText(page->currentCard(), "N314CaseTitle"), QStringLiteral("Α"));
        // A drag to the left brings the next case.
        QWidget *card = page->currentCard()->findChild<QLabel *>(QStringLiteral("N314CaseTitle"));
        // Pressed at 200 and released at 60, with a move in between: 140 pixels to the left.
        QTest::mousePress(card, Qt::LeftButton, {}, QPoint(200, 5));
        QTest::mouseMove(card, QPoint(120, 8));
        QTest::mouseRelease(card, Qt::LeftButton, {}, QPoint(60, 8));
        // An arrow changes the index within its click, but a swipe is taken after the release, so
        // its result has to be waited for.
        QTRY_COMPARE(page->viewModel()->currentIndex(), 1);
        QCOMPARE(n314CardText(page->currentCard(), "N314CaseTitle"), QStringLiteral("Β"));
    }

    // A swipe stops at the first and the last case; only the arrows wrap.
    void swipeStopsAtTheEnds()
    {
        N314Pages p;
        auto *page = p.openCases(n314ThreeCases());
        QTRY_VERIFY(page->currentCard());
        // Each swipe is taken after the release: the second one shows that
        // the first has been dealt with.
        n314Swipe(page, -1); // before the first case: stays
        // Index 1 can be reached only if the swipe before did nothing. Had it wrapped from 0 to 2,
        // this one would end at 0 by wrapping again, or stay at 2.
        n314Swipe(page, +1);
        QTRY_COMPARE(page->viewModel()->currentIndex(), 1);
        // The arrow acts at once, so the index goes from 1 to the last case, 2, without waiting.
        page->nextArrow()->click();
        QCOMPARE(page->viewModel()->currentIndex(), 2);
        n314Swipe(page, +1); // past the last case: stays
        // The same proof at the other end: from 2 the first swipe must stay, so that this one
        // gives 1. Had the first wrapped to 0, this one would end at 0 or at 2.
        n314Swipe(page, -1);
        QTRY_COMPARE(page->viewModel()->currentIndex(), 1);
        QCOMPARE(n314CardText(page->currentCard(), "N314CaseTitle"), QStringLiteral("Β"));
        page->nextArrow()->click();
        // The first click goes from 1 to 2 and this one from 2 to 0: the arrows wrap where the
        // swipes stop.
        page->nextArrow()->click();
        QCOMPARE(page->viewModel()->currentIndex(), 0);
    }

    // The warnings box shows at most three lines, the last cut with an
    // ellipsis; the title shows whole when it fits.
    void headerTextsEndWithAnEllipsis()
    {
        N314Pages p;
        OJson cases = OJson::array();
        for (int i = 1; i <= 5; ++i) {
            const std::string code = "Ν-" + std::to_string(i);
            cases.push_back({{"hosp", std::to_string(i)}, {"npsCode", code}, {"patientName", "Α"}});
            // Each failed lookup leaves one warning, so five cases give five. The statuses must be
            // in place before openCases() runs the lookups.
            p.backend.detailStatus[code] = 500;
        }
        auto *page = p.openCases(cases);
        const QStringList warnings = page->viewModel()->warnings();
        // The view model keeps all five warnings; cutting them to three lines is done by the label
        // alone.
        QCOMPARE(warnings.size(), 5);
        QTRY_VERIFY(page->warningsLabel()->isVisible());
        QTRY_COMPARE(page->warningsLabel()->shownLines().size(), 3);
        const QStringList shown = page->warningsLabel()->shownLines();
        QCOMPARE(shown.at(0), warnings.at(0));
        QCOMPARE(shown.at(1), warnings.at(1));
        // The third warning is shown in full and still gets the ellipsis, because the fourth and
        // fifth follow it and are left out.
        QCOMPARE(shown.at(2), warnings.at(2) + QChar(0x2026));
        // The label's height must match the three lines it shows, with up to 8 pixels to spare, so
        // the hidden warnings take no room.
        QVERIFY(page->warningsLabel()->height() <= 3 * page->warningsLabel()->fontMetrics().lineSpacing() + 8);
        QCOMPARE(page->titleLabel()->shownLines(), QStringList{QStringLiteral("Περιστατικά")});
        saveForGallery(p.win.window.get(), QStringLiteral("n314_case_page_warnings"));
    }

    void tabsFollowTheMode()
    {
        N314Pages p;
        p.backend.setOpenCases(n314ThreeCases());
        // One found case against three open ones: the number of cases later tells which list tab 1
        // shows. The row's hosp is a number and its code is empty, and it must still count as a
        // case.
        p.backend.setW300Rows(OJson::array({{{"hosp", 9}, {"hospNpsCode", ""}, {"patientName", "Θ"}}}));
        auto *search = p.openSearch();
        QTRY_VERIFY(search->searchButton()->isEnabled());
        search->searchButton()->click();
        QTRY_VERIFY(p.top<N314Screen>());
        auto *page = p.top<N314Screen>();
        QCOMPARE(page->selectedTab(), 1);
        // The title's tooltip names where the cases came from, here the search results.
        QCOMPARE(page->titleLabel()->toolTip(), QStringLiteral("Αποτελέσματα αναζήτησης"));
        page->tab(2)->click();
        QCOMPARE(page->selectedTab(), 2);
        // Nothing has been typed yet, so the tab shows its field and a prompt rather than a
        // message that nothing was found.
        QVERIFY(page->quickSearchRow()->isVisible());
        QCOMPARE(page->emptyLabel()->text(), QStringLiteral("Πληκτρολογήστε ΝΠΣ ή ασθενή για αναζήτηση"));
        // After a form search, tab 1 goes back to the search's results: one case in filtered mode,
        // not the three open cases.
        page->tab(1)->click();
        QCOMPARE(page->viewModel()->mode(), N314Mode::filtered);
        QCOMPARE(page->selectedTab(), 1);
        QCOMPARE(page->viewModel()->cases().size(), 1);
        page->tab(0)->click();
        // A result is there once the load has ended. The empty text would prove nothing while the
        // load still runs.
        QTRY_VERIFY(page->viewModel()->loadMine->result().has_value());
        QCOMPARE(page->selectedTab(), 0);
        // The backend has three open cases, but none of them is tied to the signed-in user, so the
        // list of own cases is empty.
        QCOMPARE(page->emptyLabel()->text(), QStringLiteral("Δεν βρέθηκαν περιστατικά που σας αφορούν"));
    }

    void refreshReloadsTheMode_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QByteArray>("path");
        // Own cases and all cases are read from the same path, so for these two rows the mode
        // check at the end is what tells them apart.
        QTest::newRow("mine") << int(N314Mode::mine) << QByteArray("/patients/no_discharge");
        QTest::newRow("all") << int(N314Mode::all) << QByteArray("/patients/no_discharge");
        QTest::newRow("filtered") << int(N314Mode::filtered) << QByteArray("/hosp/w300/list");
        QTest::newRow("search") << int(N314Mode::search) << QByteArray("/hosp/detail");
    }

    void refreshReloadsTheMode()
    {
        QFETCH(int, mode);
        QFETCH(QByteArray, path);
        N314Pages p;
        // This leaves the page in "all" mode, so that row needs no step of its own below.
        auto *page = p.openCases(n314OneCase());
        auto vm = page->viewModel();
        if (mode == int(N314Mode::mine))
            await(vm->loadMine->execute());
        // The backend has no rows for this search. The mode changes to filtered all the same, and
        // the refresh must work on an empty list too.
        if (mode == int(N314Mode::filtered))
            await(vm->searchCases->execute(N314SearchCriteria{}));
        if (mode == int(N314Mode::search)) {
            page->tab(2)->click();
            // The typed text is what a refresh in this mode looks up again.
            page->quickSearchField()->setText(QStringLiteral("Ν-1"));
        }
        QCOMPARE(int(vm->mode()), mode);
        // Counted after the setup, since opening the page and changing the mode have already sent
        // requests to these paths.
        const auto before = p.backend.requestsTo(path).size();
        await(page->refresh());
        QVERIFY(p.backend.requestsTo(path).size() > before);
        if (mode == int(N314Mode::search))
            QCOMPARE(p.backend.lookedUp().last(), QStringLiteral("Ν-1"));
        // A refresh reloads the list in place and must not move the user to another mode.
        QCOMPARE(int(vm->mode()), mode);
    }

    void refreshDuringALoadReadsAfterThePress_data()
    {
        QTest::addColumn<bool>("search");
        QTest::newRow("all") << false;
        QTest::newRow("filtered") << true;
    }
    // "Ανανέωση" pressed again while the list it asked for still loads: what
    // shows is read after that press, not what the running load read before
    // it (the backend's cases changed in between).
    void refreshDuringALoadReadsAfterThePress()
    {
        QFETCH(bool, search);
        N314Pages p;
        auto *page = p.openCases(n314OneCase("Ν-1"));
        auto vm = page->viewModel();
        // A whole search reply with one case. hosp and code vary, so the key "code/hosp" of the
        // case on show tells which reply it came from.
        const auto w300Reply = [](const char *hosp, const char *code) {
            const OJson r = {{"Data", OJson::array({{{"hosp", hosp}, {"hospNpsCode", code}, {"patientName", "Α"}, {"hospDischargeDate", ""}}})},
                             {"Metrics", {{"rowsTotal", 1}}}, {"Errors", OJson::array()}, {"Warnings", OJson::array()},
                             {"Info", OJson::array()}};
            return FixtureServer::Reply::json(QByteArray::fromStdString(r.dump()));
        };
        if (search) {
            p.backend.server.on("POST", "/hosp/w300/list", w300Reply("1", "Ν-1"));
            // Puts the page in filtered mode with case 1 showing, the same start as the other row
            // has from openCases().
            await(vm->searchCases->execute(N314SearchCriteria{}));
        }
        QCOMPARE(n314Keys(vm->cases()), QStringList{"Ν-1/1"});
        const QByteArray path = search ? "/hosp/w300/list" : "/patients/no_discharge";
        // The first read answers late with what the backend held when it came;
        // the cases change right after it.
        FixtureServer::Reply before = search ? w300Reply("1", "Ν-1")
                                             : FixtureServer::Reply::json(QByteArray::fromStdString(n314OneCase("Ν-1").dump()));
        // Long enough for the second press to come while this reply is still on its way.
        before.delayMs = 400;
        FixtureServer::Reply after = search ? w300Reply("2", "Ν-2")
                                            : FixtureServer::Reply::json(QByteArray::fromStdString(
                                                  OJson::array({{{"hosp", "2"}, {"npsCode", "Ν-2"}, {"patientName", "Β"}}}).dump()));
        // Replies are given in turn: the first request gets the late reply with case 1, the second
        // gets case 2.
        p.backend.server.onSequence(search ? "POST" : "GET", path, {before, after});
        // Taken before the presses, because the load that filled the page has already used this
        // path.
        const size_t asked = p.backend.requestsTo(path).size();
        page->refreshButton()->click();
        // The second press must come after the first read has reached the backend. Pressed sooner,
        // it could be answered by a read that had not started yet, and the case under test would
        // not arise.
        QTRY_COMPARE(p.backend.requestsTo(path).size(), asked + 1);
        page->refreshButton()->click();
        // The two commands differ in type, and both arms of the conditional need a common one. The
        // base is enough here, as only running() and result() are asked.
        Command<Unit> *load = search ? static_cast<Command<Unit> *>(vm->searchCases) : vm->loadAll;
        QTRY_VERIFY(!load->running());
        // A further request could still be under way when the command ends, and the count below
        // has to be final.
        QVERIFY(networkSettled());
        // Exactly two: the second press is neither dropped nor does it lead to more than one
        // further read.
        QCOMPARE(p.backend.requestsTo(path).size(), asked + 2);
        // The late first reply held case 1. Seeing case 2 shows that the read made after the
        // second press has the last word.
        QCOMPARE(n314Keys(vm->cases()), QStringList{"Ν-2/2"});
        QVERIFY(load->result()->isOk());
    }

    void failedLoadShowsTheErrorWithRetry()
    {
        N314Pages p;
        auto *page = p.openCases(n314OneCase());
        // Replaces the list reply for the refresh only; the first load has already succeeded, so
        // the page holds a case when the failure comes.
        p.backend.server.on("GET", "/patients/no_discharge", FixtureServer::Reply::withStatus(412));
        await(page->refresh());
        QVERIFY(page->errorView()->isVisible());
        // Status 412 brings the notice to upgrade, not just the general error text.
        QVERIFY(page->errorView()->showsUpgradeNotice());
        p.backend.setOpenCases(n314OneCase());
        await(page->refresh());
        // A good reload takes the page out of the error state and brings the card back.
        QVERIFY(page->currentCard());
    }

    void actionsSayWhyNot_data()
    {
        QTest::addColumn<int>("action");
        QTest::addColumn<QByteArray>("detail");
        QTest::addColumn<QString>("snack");
        const auto a = [](N314Action x) { return int(x); };
        // An empty snack in a row means that the action must open a page; the other rows expect a
        // message and no page.
        QTest::newRow("hospitalizations without patient") << a(N314Action::hospitalizations) << QByteArray("{}")
                                                          << "Δεν υπάρχει κωδικός ασθενή για την αναζήτηση νοσηλειών.";
        QTest::newRow("tep without ER") << a(N314Action::tep) << QByteArray("{}") << "Δεν υπάρχει συνδεδεμένο ΤΕΠ για αυτό το περιστατικό.";
        // "ΤΕΠ-1" is present but is not a number, so it is answered with the same message as a
        // missing value.
        QTest::newRow("tep with text ER") << a(N314Action::tep) << QByteArray(R"({"HospER": "ΤΕΠ-1"})")
                                          << "Δεν υπάρχει συνδεδεμένο ΤΕΠ για αυτό το περιστατικό.";
        QTest::newRow("demographics with text patient") << a(N314Action::demographics) << QByteArray(R"({"HospPatient": "Α7"})")
                                                        << "Δεν υπάρχει κωδικός ασθενή για δημογραφικά.";
        // The same "Α7" that demographics refuses is accepted here: this action needs some patient
        // code, not a numeric one.
        QTest::newRow("hospitalizations with text patient opens") << a(N314Action::hospitalizations)
                                                                  << QByteArray(R"({"HospPatient": "Α7"})") << "";
    }

    void actionsSayWhyNot()
    {
        QFETCH(int, action);
        QFETCH(QByteArray, detail);
        QFETCH(QString, snack);
        N314Pages p;
        auto *page = n314CaseWith(p, OJson::parse(detail.toStdString()));
        const int depth = p.win.nav->depth();
        page->openAction(N314Action(action), page->viewModel()->cases().first());
        // Checked right after the call: openAction() puts up its message, or pushes its page,
        // before it returns.
        QCOMPARE(p.snackText(), snack);
        // One rule for both kinds of row: one page deeper when no message is expected, the same
        // depth otherwise.
        QCOMPARE(p.win.nav->depth(), snack.isEmpty() ? depth + 1 : depth);
    }

    // Conditions on a case built from a summary alone (no Hosp, no code).
    void actionsOnAnEmptyCase_data()
    {
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("snack");
        QTest::newRow("xray") << int(N314Action::xray) << "Δεν υπάρχει Hosp για αυτό το περιστατικό.";
        QTest::newRow("discharge") << int(N314Action::discharge) << "Δεν υπάρχει ΝΠΣ για το εξιτήριο.";
        QTest::newRow("hosp details") << int(N314Action::hospDetails) << "Δεν υπάρχει Hosp για αυτή τη νοσηλεία.";
    }

    void actionsOnAnEmptyCase()
    {
        QFETCH(int, action);
        QFETCH(QString, snack);
        N314Pages p;
        auto *page = p.openCases(n314OneCase());
        // Both halves are left at their defaults. The page's own case does have a Hosp and a code,
        // so this one is passed in its place; the page is open only to act on it.
        const N314Case empty(GetHospResponseData{}, HospCase{});
        const int depth = p.win.nav->depth();
        page->openAction(N314Action(action), empty);
        QCOMPARE(p.snackText(), snack);
        QCOMPARE(p.win.nav->depth(), depth);
    }

    void erVisitOpensByItsNumber()
    {
        N314Pages p;
        // An empty detail is enough: the test looks at the number the editor was opened with, not
        // at what it loads.
        p.backend.server.on("POST", "/w12/detail", FixtureServer::Reply::json(R"({"Data": [], "Errors": []})"));
        // The spaces around 42 must be gone by the time the number reaches the editor.
        auto *page = n314CaseWith(p, {{"HospER", " 42 "}});
        page->openAction(N314Action::tep, page->viewModel()->cases().first());
        // No waiting: the editor is on top as soon as openAction() returns.
        auto *editor = p.top<W12ERDetail>();
        QVERIFY(editor);
        QCOMPARE(editor->viewModel()->erId, QStringLiteral("42"));
    }

    void hospitalizationOpensItsEditor()
    {
        N314Pages p;
        p.backend.server.on("POST", "/hosp/w300/detail", FixtureServer::Reply::json(R"({"Data": [], "Errors": []})"));
        // This Hosp replaces the "1" of the detail row, while the summary keeps "1". Getting
        // "3051" therefore shows that the detail's value is used, and without its spaces.
        auto *page = n314CaseWith(p, {{"Hosp", " 3051 "}});
        page->openAction(N314Action::hospDetails, page->viewModel()->cases().first());
        auto *editor = p.top<W300HospDetail>();
        QVERIFY(editor);
        QCOMPARE(editor->viewModel()->hospId, std::optional<QString>(QStringLiteral("3051")));
    }

    void relatedListTokens_data()
    {
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QByteArray>("dataset");
        QTest::addColumn<QByteArray>("filters");
        const auto a = [](N314Action x) { return int(x); };
        // The filter is compared as exact JSON text, so the order of its keys counts as well. The
        // star is part of the column's name.
        QTest::newRow("debit notes") << a(N314Action::xreostiko) << "Ν-1" << QByteArray("N34List")
                                     << QByteArray("[{\"operator\":\"\",\"column\":\"Κωδικός ΝΠΣ*\",\"value\":\"Ν-1\",\"useLike\":false,\"useIsNull\":false,\"useIsNotNull\":false,\"valueAsIs\":false,\"withOperator\":\"=\"}]");
        QTest::newRow("sheets") << a(N314Action::mednote) << "Ν-1" << QByteArray("N82List")
                                << QByteArray("[{\"operator\":\"\",\"column\":\"Κωδικός ΝΠΣ*\",\"value\":\"Ν-1\",\"useLike\":false,\"useIsNull\":false,\"useIsNotNull\":false,\"valueAsIs\":false,\"withOperator\":\"=\"}]");
        // This dataset names the same column without the star. With the starred name the filter
        // would point at a column of another name.
        QTest::newRow("procedures, unstarred column") << a(N314Action::procedures) << "Ν-1" << QByteArray("N80List")
                                                      << QByteArray("[{\"operator\":\"\",\"column\":\"Κωδικός ΝΠΣ\",\"value\":\"Ν-1\",\"useLike\":false,\"useIsNull\":false,\"useIsNotNull\":false,\"valueAsIs\":false,\"withOperator\":\"=\"}]");
        // Referrals are matched by the patient's name instead of the code, so this row expects the
        // name of the case as the value.
        QTest::newRow("referrals by name") << a(N314Action::referrals) << "Ν-1" << QByteArray("N26List")
                                           << QByteArray("[{\"operator\":\"\",\"column\":\"Ονοματεπώνυμο παιδιού\",\"value\":\"ΠΑΠΑΔΟΠΟΥΛΟΣ ΓΕΩΡΓΙΟΣ\",\"useLike\":false,\"useIsNull\":false,\"useIsNotNull\":false,\"valueAsIs\":false,\"withOperator\":\"=\"}]");
        // Without a code the filter is "1 = 0", true for no row, so the request is still sent and
        // brings an empty list. Leaving the filter out would ask for every case's rows.
        QTest::newRow("no code, no rows") << a(N314Action::xreostiko) << "" << QByteArray("N34List")
                                          << QByteArray("[{\"operator\":\"1 = 0\",\"column\":\"\",\"value\":\"\",\"useLike\":false,\"useIsNull\":false,\"useIsNotNull\":false,\"valueAsIs\":false,\"withOperator\":\"\"}]");
    }

    void relatedListTokens()
    {
        QFETCH(int, action);
        QFETCH(QString, code);
        QFETCH(QByteArray, dataset);
        QFETCH(QByteArray, filters);
        N314Pages p;
        p.backend.server.on("POST", "/db/dataset/exec", FixtureServer::Reply::json(datasetRowsReply("[]", R"({"totalRecords": 0})")));
        auto *page = p.openCases(n314OneCase());
        // A case as the search's fallback makes it: no lookup filled it.
        const N314Case c(GetHospResponseData{}, HospCase{QStringLiteral("1"), code, QStringLiteral("ΠΑΠΑΔΟΠΟΥΛΟΣ ΓΕΩΡΓΙΟΣ")});
        page->openAction(N314Action(action), c);
        auto *list = p.top<N314RelatedListScreen>();
        QVERIFY(list);
        // The dataset is read after the page has opened, so the list's state has to be waited for
        // before the request is examined.
        QTRY_COMPARE(list->state(), N314RelatedListScreen::State::Loaded);
        const auto sent = p.backend.requestsTo("/db/dataset/exec");
        // Opening the list asks once, for the first page of 20 rows, which the paging check below
        // spells out.
        QCOMPARE(sent.size(), size_t(1));
        const OJson body = bodyJson(sent[0]);
        QCOMPARE(QByteArray::fromStdString(body["datasetId"].get<std::string>()), dataset);
        QCOMPARE(QByteArray::fromStdString(body["filters"].dump()), filters);
        QCOMPARE(QByteArray::fromStdString(body["paging"].dump()), QByteArray("{\"pageKey\":1,\"pageSize\":20}"));
        QVERIFY(list->emptyLabel()->isVisible());
        QCOMPARE(list->countText(), QStringLiteral("0 εγγραφές"));
    }

    void hospitalizationsLeaveOutTheCase()
    {
        N314Pages p;
        // Three stays: the open case itself, one with an empty discharge date, and one that has
        // ended.
        p.backend.setW300Rows(OJson::array({
            {{"hosp", 1}, {"hospNpsCode", "Ν-1"}, {"hospAdmissionDate", "2026-03-18"}, {"hospDischargeDate", nullptr}},
            {{"hosp", 5}, {"hospNpsCode", "Ν-5"}, {"hospAdmissionDate", "2026-01-02"}, {"hospDischargeDate", ""}},
            {{"hosp", 4}, {"hospNpsCode", "Ν-4"}, {"hospAdmissionDate", "2025-11-02"}, {"hospDischargeDate", "2025-11-05"}},
        }));
        auto *page = n314CaseWith(p, {{"HospPatient", "7001"}});
        page->openAction(N314Action::hospitalizations, page->viewModel()->cases().first());
        auto *list = p.top<N314RelatedListScreen>();
        QVERIFY(list);
        QTRY_COMPARE(list->state(), N314RelatedListScreen::State::Loaded);
        const OJson body = bodyJson(p.backend.requestsTo("/hosp/w300/list").back());
        // The patient's code goes out as the text it was stored as.
        QCOMPARE(body.value("HospPatient", std::string()), std::string("7001"));
        QCOMPARE(body.value("PageSize", 0), 100);
        // Three rows come back and two are shown, because the case the list was opened from is
        // left out.
        QCOMPARE(list->rows().size(), 2);
        QCOMPARE(list->rows()[0].item.title, QStringLiteral("ΝΠΣ: Ν-5"));
        // An empty discharge date means that the stay still runs, so the row says so instead of
        // showing a date.
        QCOMPARE(list->rows()[0].item.trailing, QStringLiteral("Σε εξέλιξη"));
        QCOMPARE(list->rows()[1].item.trailing, QStringLiteral("Έξοδος: 2025-11-05"));
        QCOMPARE(list->countText(), QStringLiteral("2 εγγραφές"));
        list->resize(800, 600);
        saveForGallery(list, QStringLiteral("n314_related_list"));
    }

    void relatedListFailsWithRetry()
    {
        N314Pages p;
        p.backend.server.on("POST", "/db/dataset/exec", FixtureServer::Reply::withStatus(500));
        auto *page = p.openCases(n314OneCase());
        page->openAction(N314Action::procedures, page->viewModel()->cases().first());
        auto *list = p.top<N314RelatedListScreen>();
        // The failure must end in a state of its own, not in an empty list that would read as "no
        // procedures".
        QTRY_COMPARE(list->state(), N314RelatedListScreen::State::Failed);
        p.backend.server.on("POST", "/db/dataset/exec",
                            FixtureServer::Reply::json(datasetRowsReply(
                                "[{\"MedProcedure\": 905, \"Ιατρική πράξη*\": \"Παρακέντηση\", \"Κωδικός ΝΠΣ\": \"Ν-1\"}]",
                                R"({"totalRecords": 1})")));
        // Asks again with the same filter. The reply set just above makes this second attempt
        // succeed.
        list->refreshButton()->click();
        QTRY_COMPARE(list->state(), N314RelatedListScreen::State::Loaded);
        // One row takes the singular; the lists of 0 and 2 rows in the tests above take the
        // plural.
        QCOMPARE(list->countText(), QStringLiteral("1 εγγραφή"));
        QCOMPARE(list->rows()[0].item.title, QStringLiteral("Παρακέντηση"));
        // A tap opens the row's card by its key, under the case search's own title.
        list->tapRow(0);
        auto *card = p.top<legacy::DetailScreen>();
        QVERIFY(card);
        QCOMPARE(card->scaffold()->barTitle()->text(), QStringLiteral("Πράξη"));
        QCOMPARE(card->pk(), qint64(905));
    }

    // Each related list's row opens its card titled by what it is, and a key
    // past 32 bits reaches the card whole.
    void relatedRowsOpenTheirCards_data()
    {
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("keyColumn");
        QTest::addColumn<QString>("title");
        // Each dataset has its own key column. A card opened by the wrong column would find no key
        // in the row, as the reply below holds just this one and the code.
        QTest::newRow("debit note") << int(N314Action::xreostiko) << "NotePDF" << "Χρεωστικό";
        QTest::newRow("information note") << int(N314Action::mednote) << "MednoteDoc" << "Ενημερωτικό";
        QTest::newRow("referral") << int(N314Action::referrals) << "Consultation" << "Παραπομπή";
        QTest::newRow("procedure") << int(N314Action::procedures) << "MedProcedure" << "Πράξη";
    }
    void relatedRowsOpenTheirCards()
    {
        QFETCH(int, action);
        QFETCH(QString, keyColumn);
        QFETCH(QString, title);
        const qint64 key = 4294967301; // 2^32 + 5: cut to 32 bits it reads 5
        N314Pages p;
        // A single row whose key stands under the column of the list being tested, written as a
        // number and not as text.
        OJson rows = OJson::array({{{keyColumn.toStdString(), key}, {"Κωδικός ΝΠΣ", "Ν-1"}}});
        p.backend.server.on("POST", "/db/dataset/exec",
                            FixtureServer::Reply::json(datasetRowsReply(rows.dump().c_str(), R"({"totalRecords": 1})")));
        auto *page = p.openCases(n314OneCase());
        page->openAction(N314Action(action), page->viewModel()->cases().first());
        auto *list = p.top<N314RelatedListScreen>();
        QVERIFY(list);
        QTRY_COMPARE(list->state(), N314RelatedListScreen::State::Loaded);
        list->tapRow(0);
        auto *card = p.top<legacy::DetailScreen>();
        QVERIFY(card);
        // The title says what the card is, so it differs for each list although the cards are of
        // one type.
        QCOMPARE(card->scaffold()->barTitle()->text(), title);
        QCOMPARE(card->pk(), key);
    }

    // The link page's "Άνοιγμα": the two document hosts through the backend,
    // other web links to the browser, anything else refused with a message.
    void linkPageOpensByWhereTheLinkPoints_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<int>("route");
        QTest::addColumn<QByteArray>("path"); // what a click sends; empty: nothing
        const auto r = [](Utils::LinkRoute x) { return int(x); };
        // The prefix is taken from Config, so the row goes on matching if the configured host
        // changes.
        QTest::newRow("online document") << Config::docsPrefix() + QStringLiteral("dev-1/edit") << r(Utils::LinkRoute::DocToPdf)
                                         << QByteArray("/docToPDF");
        QTest::newRow("stored file") << Config::driveFilePrefix() + QStringLiteral("dev-2/view") << r(Utils::LinkRoute::StoredPdf)
                                     << QByteArray("/acquireImage");
        // The document host's name is only the beginning of a longer host here. A check that
        // compared just the start of the host would send this link to the backend.
        QTest::newRow("look-alike host") << QStringLiteral("https://docs.google.com.orvanta.test/document/d/x")
                                         << r(Utils::LinkRoute::Browser) << QByteArray();
        // The right host, but not over https: it is treated as any other web link and not sent to
        // the backend.
        QTest::newRow("plain http on a document host") << QStringLiteral("http://docs.google.com/document/d/x")
                                                       << r(Utils::LinkRoute::Browser) << QByteArray();
        QTest::newRow("file") << QStringLiteral("file:///etc/hosts") << r(Utils::LinkRoute::Refused) << QByteArray();
        // In the source each backslash is doubled; the link itself begins with two, a share on
        // another machine and not a web link.
        QTest::newRow("UNC") << QStringLiteral("\\\\server\\share\\x.pdf") << r(Utils::LinkRoute::Refused) << QByteArray();
        QTest::newRow("javascript") << QStringLiteral("javascript:alert(1)") << r(Utils::LinkRoute::Refused) << QByteArray();
    }

    void linkPageOpensByWhereTheLinkPoints()
    {
        QFETCH(QString, link);
        QFETCH(int, route);
        QFETCH(QByteArray, path);
        W300Backend b;
        TestWindow win(QSize(800, 600));
        // Starts from the stock stay and changes two fields, so the rest of the record stays
        // complete for the page to load.
        Json stored = Json::parse(W300Backend::kStoredHosp.toStdString());
        // The reply's key begins with a small letter and the name given to the screen below with a
        // capital. The check of categoryField() shows that the two are matched all the same.
        stored["Data"][0]["exitirioXrayCategory"] = "Ακτινογραφία";
        stored["Data"][0]["exitirioXrayLink"] = link.toStdString();
        b.server.on("POST", "/hosp/w300/detail", FixtureServer::Reply::json(QByteArray::fromStdString(stored.dump())));
        auto *page = new N314W300LinkScreen(QStringLiteral("Xray pdf"), QStringLiteral("4100"), QStringLiteral("ExitirioXrayCategory"),
                                            QStringLiteral("ExitirioXrayLink"));
        win.open(page);
        // The link comes with the stay's record, so the fields are empty and the button is off
        // until the load has ended.
        QTRY_VERIFY(!page->isLoading());
        QCOMPARE(page->linkField()->valueLabel()->text(), link);
        QCOMPARE(page->categoryField()->valueLabel()->text(), QStringLiteral("Ακτινογραφία"));
        QVERIFY(page->openButton()->isEnabled());
        // Checked for each row, including the browser ones, which go no further than the next
        // test.
        QCOMPARE(int(Utils::linkRouteOf(link)), route);
        if (route == int(Utils::LinkRoute::Browser))
            return; // the system's browser is not started from a test
        page->openButton()->click();
        if (path.isEmpty()) {
            Messenger *m = win.host->messenger();
            // The message comes first, and then no request may have gone to either document path.
            QTRY_VERIFY(m && m->currentSnackBar());
            QCOMPARE(m->currentText(), Utils::kLinkRefusedText);
            QVERIFY(b.requestsTo("/docToPDF").empty() && b.requestsTo("/acquireImage").empty());
        } else {
            QTRY_COMPARE(b.requestsTo(path).size(), size_t(1));
            // Both paths are sent the link unchanged, under the same key.
            QCOMPARE(bodyJson(b.requestsTo(path)[0]).value("driveLink", std::string()), link.toStdString());
        }
        // One row is enough for the picture; saving under the same name from each row would
        // overwrite it.
        if (QTest::currentDataTag() == QByteArray("stored file"))
            saveForGallery(win.window.get(), QStringLiteral("n314_link_page"));
    }

    void linkPageWithoutLinkCannotOpen()
    {
        W300Backend b;
        TestWindow win(QSize(800, 600));
        auto *page = new N314W300LinkScreen(QStringLiteral("Xray pdf"), QStringLiteral("4100"), QStringLiteral("ExitirioXrayCategory"),
                                            QStringLiteral("ExitirioXrayLink"));
        win.open(page);
        QTRY_VERIFY(!page->isLoading());
        // The number the page was opened with shows even though the record has no link.
        QCOMPARE(page->hospField()->valueLabel()->text(), QStringLiteral("4100"));
        // The stock stay holds no link, so there is nothing to open and the button stays off.
        QVERIFY(!page->openButton()->isEnabled());
        saveForGallery(win.window.get(), QStringLiteral("n314_link_page_empty"));
    }

    void linkPageFailureRetries()
    {
        W300Backend b;
        TestWindow win(QSize(800, 600));
        b.server.on("POST", "/hosp/w300/detail", FixtureServer::Reply::withStatus(500));
        auto *page = new N314W300LinkScreen(QStringLiteral("Xray pdf"), QStringLiteral("4100"), QStringLiteral("ExitirioXrayCategory"),
                                            QStringLiteral("ExitirioXrayLink"));
        win.open(page);
        // Loading ends on a failure as well, so this wait covers both outcomes and the error view
        // is checked after it.
        QTRY_VERIFY(!page->isLoading());
        QVERIFY(page->errorView()->isVisible());
        b.server.on("POST", "/hosp/w300/detail", FixtureServer::Reply::json(W300Backend::kStoredHosp));
        page->errorView()->retryButton()->click();
        // Both conditions are needed. Right after the click the load may not have started yet, and
        // then only the error view still showing keeps the wait from ending too soon.
        QTRY_VERIFY(!page->isLoading() && !page->errorView()->isVisible());
        // The retry brought the stock stay, which has no link, so a successful load alone does not
        // enable the button.
        QVERIFY(!page->openButton()->isEnabled());
    }
};

// The test class is declared in this source file, so its generated meta-object code has to be
// included after it; without that the program does not link.
QTEST_MAIN(TestN314Pages)
#include "tst_n314_pages.moc"
