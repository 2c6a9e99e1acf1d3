/*
 * Drives an OVColumnFilterPanel in a shown window and checks how values move between a view
 * model's stored filter, the cells on screen and the rows that are applied. PanelFixture stores
 * the filter first and then builds the panel, which fills its cells from it. The tests type,
 * choose and click like a user and read the outcome in the cells, in the lists the fake received
 * through applyFilter and in the open states the panel reported. The clock is pinned because today
 * is the fallback of the date picker.
 */
#include "fake_list_view_model.h"
#include "support/test_support.h"

#include "../kit_test_util.h"

#include "ui/core/themes/ov_theme.h"
#include "ui/core/ui/windows/list/ov_filter_panel_frame.h"
#include "ui/core/widgets/ov_dropdown.h"
#include "ui/core/widgets/ov_picker_dialogs.h"
#include "ui/core/ui/windows/list/ov_column_filter_panel.h"

#include <QCalendarWidget>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>

namespace {

// Sends one key event per character with the letter carried as text, so Greek needs no key code.
// The line edit takes this as user input, unlike setText. Text already in the edit is not cleared
// first.
void typeInto(QLineEdit *edit, const QString &text)
{
    edit->setFocus();
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// Picks the first item that matches query, as a user does in the pop-up.
void chooseItem(OVDropdown *dd, const QString &query)
{
    // The list is filtered before row 0 is looked up, so query has to match at least one entry.
    // The click goes to the viewport because visualRect is in viewport coordinates.
    dd->openPopup();
    dd->applySearch(query);
    QListView *list = dd->listView();
    const QModelIndex first = list->model()->index(0, 0);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(first).center());
}

// Covers the cases the tests need: plain text, a server date, a date left as stored, a LIKE text
// and a lookup. The last has the key GenderId but looks up Gender, the name the fake answers to.
FilterList panelRows()
{
    return FilterList{
        std::make_shared<TextFilter>("Patient", "Patient"),
        std::make_shared<DateFilter>("PricingDateFrom", "Ημ/νία Από"),
        std::make_shared<DateFilter>("DOBFrom", "Ημ.γέννησης Από"),
        std::make_shared<TextFilter>("NameLike", "Ασθενής"),
        std::make_shared<SelectFilter>("GenderId", "Φύλο", "Gender"),
    };
}

// Null when no row has the key; the callers dereference the result at once, so they pass keys the
// list holds.
std::shared_ptr<Filter> rowOf(const FilterList &rows, const QString &key)
{
    for (const auto &r : rows)
        if (r->key == key)
            return r;
    return nullptr;
}

// A panel over a fake view model whose stored "Filter" is given, as a page builds it.
struct PanelFixture {
    TestWindow window;
    FakeListViewModel vm;
    // The panel writes into these same shared Filter objects, so a test can read a row's value
    // here after a pick.
    FilterList rows = panelRows();
    QList<bool> reported;
    OVColumnFilterPanel *panel = nullptr;

    explicit PanelFixture(const Json &stored, bool open = false)
    {
        // Has to precede the panel, whose cells show the stored values even before it is opened.
        vm.setFilter(std::make_shared<Json>(Json{{"PageKey", 1}, {"Filter", stored}}));
        auto like = [](const QString &key) { return key == u"NameLike"; };
        // The register names the panel's elements and its server-date rows.
        panel = new OVColumnFilterPanel(
            &vm, rows, {QStringLiteral("kit"), like, {QStringLiteral("PricingDateFrom")}, open, [this](bool e) { reported << e; }});
        window.nav->push(panel);
        window.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.window.get()));
    }
};

} // namespace

class TstOvFilterPanel : public QObject {
    Q_OBJECT
    // "Today" is one fixed day while the tests run.
    PinnedClock _clock;
private Q_SLOTS:
    // A stored code that the lookup describes selects the dropdown item and leaves the text empty;
    // other values go to the text cell. Code 1 selects Άρρεν, while 9 has no description and
    // appears as the text 9. The key decides the rest: the percent signs are dropped for NameLike
    // but not for Patient, and an ISO date is turned for PricingDateFrom but not for DOBFrom.
    void showsTheStoredFilter_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("choice");
        QTest::newRow("code with a description") << "GenderId" << "1" << "" << "Άρρεν";
        QTest::newRow("text the lookup does not describe") << "GenderId" << "Θήλυ" << "Θήλυ" << "";
        QTest::newRow("code without description") << "GenderId" << "9" << "9" << "";
        QTest::newRow("like without percent") << "NameLike" << "%ΠΑΠ%" << "ΠΑΠ" << "";
        QTest::newRow("percent kept outside like") << "Patient" << "%12" << "%12" << "";
        QTest::newRow("server date turned") << "PricingDateFrom" << "2024-03-05T00:00:00" << "05/03/2024" << "";
        QTest::newRow("other date unchanged") << "DOBFrom" << "2024-03-05" << "2024-03-05" << "";
        QTest::newRow("ui date unchanged") << "PricingDateFrom" << "05/03/2024" << "05/03/2024" << "";
    }
    void showsTheStoredFilter()
    {
        QFETCH(QString, key);
        QFETCH(QString, stored);
        QFETCH(QString, text);
        QFETCH(QString, choice);
        PanelFixture f(Json{{key.toStdString(), stored.toStdString()}});
        f.panel->toggle();
        QVERIFY(f.panel->isExpanded());
        const QString shown = f.panel->textCell(key) ? f.panel->textCell(key)->text() : f.panel->dateCell(key)->text();
        QCOMPARE(shown, text);
        if (OVDropdown *dd = f.panel->dropdown(key)) {
            QCOMPARE(dd->selectedText(), choice);
            QCOMPARE(f.panel->dropdownSelection(key).value_or(QString()), choice);
        }
        // The conversion stays in the cell: NameLike shows ΠΑΠ while its row still holds %ΠΑΠ%.
        QCOMPARE(rowOf(f.rows, key)->value.value_or(QString()), stored);
    }

    void storedNumberReadsAsText()
    {
        // JSON numbers are accepted like strings: 42 reads as text, and 2 is looked up as a code.
        // The panel is still closed here.
        PanelFixture f(Json{{"Patient", 42}, {"GenderId", 2}});
        QCOMPARE(f.panel->textCell("Patient")->text(), QStringLiteral("42"));
        QCOMPARE(f.panel->dropdown("GenderId")->selectedText(), QStringLiteral("Θήλυ"));
    }

    // Both orders must end with the typed text applied, but they differ on the way: choosing
    // leaves the text alone, while typing clears the choice.
    void textWinsOverAChoice_data()
    {
        QTest::addColumn<bool>("typeFirst");
        QTest::newRow("typed after the choice") << false;
        QTest::newRow("chosen after typing") << true;
    }
    void textWinsOverAChoice()
    {
        QFETCH(bool, typeFirst);
        PanelFixture f(Json::object());
        f.panel->toggle();
        OVDropdown *dd = f.panel->dropdown("GenderId");
        QVERIFY(dd);
        QCOMPARE(dd->entries().size(), 2); // the blank description is left out
        // Lower-case θή has to find Θήλυ, so the search must ignore case.
        auto choose = [&] { chooseItem(dd, QStringLiteral("θή")); };
        if (typeFirst) {
            typeInto(f.panel->textCell("GenderId"), QStringLiteral(" Θη "));
            choose();
            QCOMPARE(f.panel->textCell("GenderId")->text(), QStringLiteral(" Θη "));
        } else {
            choose();
            QCOMPARE(f.panel->dropdownSelection("GenderId").value_or(QString()), QStringLiteral("Θήλυ"));
            typeInto(f.panel->textCell("GenderId"), QStringLiteral(" Θη "));
            QVERIFY(!f.panel->dropdownSelection("GenderId"));
            QVERIFY(!dd->hasSelection());
        }
        QTest::mouseClick(f.panel->frame()->applyButton(), Qt::LeftButton);
        QCOMPARE(f.vm.applied.size(), 1);
        // The spaces stay in the cell while typing and are trimmed from the applied value.
        QCOMPARE(rowOf(f.vm.applied[0], "GenderId")->value, std::optional<QString>("Θη"));
    }

    void choiceAloneIsApplied()
    {
        PanelFixture f(Json{{"Patient", "  "}});
        f.panel->toggle();
        OVDropdown *dd = f.panel->dropdown("GenderId");
        chooseItem(dd, QStringLiteral("άρ"));
        // Return in a text cell applies, as the button does. The choice goes out as the
        // description Άρρεν, not as code 1, and a Patient of two blanks goes out as no value.
        QTest::keyClick(f.panel->textCell("Patient"), Qt::Key_Return);
        QCOMPARE(f.vm.applied.size(), 1);
        QCOMPARE(rowOf(f.vm.applied[0], "GenderId")->value, std::optional<QString>("Άρρεν"));
        QCOMPARE(rowOf(f.vm.applied[0], "Patient")->value, std::nullopt);
    }

    void applyClosesAndReportsFalse()
    {
        PanelFixture f(Json{{"NameLike", "%ΠΑΠ%"}});
        f.panel->toggle();
        QCOMPARE(f.reported, QList<bool>{true});
        QVERIFY(f.panel->frame()->openCard()->isVisible());
        typeInto(f.panel->textCell("Patient"), QStringLiteral("  77 "));
        QTest::mouseClick(f.panel->frame()->applyButton(), Qt::LeftButton);
        QCOMPARE(f.reported, (QList<bool>{true, false}));
        QVERIFY(!f.panel->isExpanded());
        QVERIFY(!f.panel->frame()->openCard()->isVisible());
        QCOMPARE(f.vm.applied.size(), 1);
        QCOMPARE(rowOf(f.vm.applied[0], "Patient")->value, std::optional<QString>("77"));
        // The LIKE row goes back as shown; the module wraps it again.
        QCOMPARE(rowOf(f.vm.applied[0], "NameLike")->value, std::optional<QString>("ΠΑΠ"));
        // The panel hands over the rows and asks for no reload itself; that is left to
        // applyFilter, which in the fake just records.
        QCOMPARE(f.vm.refreshCount, 0);
    }

    void resetStaysOpenAndReloadsOnce()
    {
        PanelFixture f(Json{{"Patient", "5"}, {"GenderId", "1"}});
        f.panel->toggle();
        // Puts the model on page 3, so the reload recorded below can be told from one that went
        // back to page 1.
        f.vm.loaded(3, 5, 100);
        typeInto(f.panel->textCell("NameLike"), QStringLiteral("ΑΒ"));
        QTest::mouseClick(f.panel->frame()->resetButton(), Qt::LeftButton);
        QVERIFY(f.panel->isExpanded());
        QCOMPARE(f.vm.refreshCount, 1);
        QCOMPARE(f.vm.refreshedPages, QList<qint64>{3});
        QCOMPARE(f.panel->textCell("Patient")->text(), QString());
        QCOMPARE(f.panel->textCell("NameLike")->text(), QString());
        QVERIFY(!f.panel->dropdown("GenderId")->hasSelection());
        // The one report is from opening: reset leaves the panel open, and it reloads without
        // going through applyFilter.
        QCOMPARE(f.reported, QList<bool>{true});
        QVERIFY(f.vm.applied.isEmpty());
    }

    void openingDropsWhatWasNotApplied()
    {
        PanelFixture f(Json{{"Patient", "5"}});
        f.panel->toggle();
        typeInto(f.panel->textCell("Patient"), QStringLiteral("99"));
        f.panel->toggle();
        QCOMPARE(f.reported, (QList<bool>{true, false}));
        // Opening fills the cells from the stored filter again, which still has 5 because nothing
        // was applied.
        f.panel->toggle();
        QCOMPARE(f.panel->textCell("Patient")->text(), QStringLiteral("5"));
    }

    void frameShowsTheOpenState()
    {
        PanelFixture f(Json::object());
        OVFilterPanelFrame *frame = f.panel->frame();
        QCOMPARE(frame->toggleSubtitle()->text(), QStringLiteral("Άνοιγμα"));
        QCOMPARE(frame->closedPlaceholder()->objectName(), QStringLiteral("kit_filters_closed"));
        QVERIFY(!frame->openCard()->isVisible());
        QTest::mouseClick(frame->toggleCard(), Qt::LeftButton);
        QCOMPARE(frame->toggleSubtitle()->text(), QStringLiteral("Απόκρυψη"));
        QCOMPARE(frame->openCard()->objectName(), QStringLiteral("kit_filters_open"));
        QVERIFY(frame->openCard()->isVisible());
        // Opened by a click, the lines area has a height cap; a panel built open has none, as
        // startOpenFills checks.
        QCOMPARE(frame->linesArea()->maximumHeight(), OVFilterPanelFrame::kMaxLinesHeight);
        QCOMPARE(f.reported, QList<bool>{true});
        QTRY_VERIFY(!frame->openCard()->graphicsEffect()); // the fade has ended
        saveForGallery(f.window.window.get(), QStringLiteral("filter_panel_open"));
        QTest::mouseClick(frame->toggleCard(), Qt::LeftButton);
        QCOMPARE(f.reported, (QList<bool>{true, false}));
        QVERIFY(!frame->openCard()->isVisible());
    }

    void frameDrawsSubtitleDividersAndWrappedLabels()
    {
        PanelFixture f(Json::object());
        OVFilterPanelFrame *frame = f.panel->frame();
        QTest::mouseClick(frame->toggleCard(), Qt::LeftButton);
        // The subtitle: 12-pixel text at 65 % of the on-surface colour.
        QLabel *subtitle = frame->toggleSubtitle();
        QCOMPARE(subtitle->font().pixelSize(), 12);
        const QColor shown = subtitle->palette().color(QPalette::WindowText);
        // rgb() leaves out the alpha, so the colour is compared here and the 65 % separately, with
        // a tolerance because alpha is stored rounded.
        QCOMPARE(shown.rgb(), OVColors::onSurface().rgb());
        QVERIFY(qAbs(shown.alphaF() - 0.65) < 0.01);
        // Thin rules under the header and between the lines: 10 pixels of room, a 1-pixel line.
        const auto dividers = frame->openCard()->findChildren<QFrame *>(QStringLiteral("ovFilterPanelDivider"));
        // One under the header and one between neighbours: for five rows 1 + 4 = 5, the row count.
        QCOMPARE(dividers.size(), f.rows.size());
        for (QFrame *divider : dividers) {
            QCOMPARE(divider->height(), 10);
            auto *line = divider->findChild<QFrame *>(QStringLiteral("ovFilterPanelDividerLine"));
            QVERIFY(line);
            QCOMPARE(line->height(), 1);
        }
        // A label longer than its column wraps instead of being cut.
        bool found = false;
        for (QLabel *label : frame->openCard()->findChildren<QLabel *>())
            if (label->text() == u"Ημ.γέννησης Από") {
                found = true;
                QVERIFY(label->wordWrap());
            }
        QVERIFY(found);
    }

    void startOpenFills()
    {
        PanelFixture f(Json::object(), true);
        QVERIFY(f.panel->isExpanded());
        QVERIFY(f.panel->frame()->fills());
        QCOMPARE(f.panel->frame()->linesArea()->maximumHeight(), QWIDGETSIZE_MAX);
        // Being built open is not a toggle, so the callback stays silent.
        QVERIFY(f.reported.isEmpty());
    }

    void viewModelChangeRefreshesTheItems()
    {
        PanelFixture f(Json{{"GenderId", "1"}});
        QCOMPARE(f.panel->dropdown("GenderId")->selectedText(), QStringLiteral("Άρρεν"));
        // Replacing the rows replaces the cells too: the old dropdown is gone and the new key has
        // a text cell.
        f.panel->setFilters(FilterList{std::make_shared<TextFilter>("Other", "Άλλο")});
        QVERIFY(!f.panel->dropdown("GenderId"));
        QVERIFY(f.panel->textCell("Other"));
    }

    void dateCellPicksAndClears()
    {
        // Text that is no date can still be cleared, and the picker then starts at today.
        PanelFixture f(Json{{"DOBFrom", "not a date"}});
        f.panel->toggle();
        OVPanelDateCell *cell = f.panel->dateCell("DOBFrom");
        QVERIFY(cell->clearButton()->isVisibleTo(cell));
        QCOMPARE(cell->calendarButton()->toolTip(), QStringLiteral("Επιλογή ημερομηνίας"));
        QCOMPARE(cell->clearButton()->toolTip(), QStringLiteral("Καθαρισμός ημερομηνίας"));
        // pick() is a coroutine that stays suspended while the dialog is open. The task is kept
        // while the dialog is found and accepted; waitFor then runs the event loop until the task
        // ends, and after that the cell can be read.
        auto task = cell->pick();
        auto *d = openDialog<OVDateDialog>(f.window.window.get());
        QVERIFY(d);
        QCOMPARE(d->date(), PinnedClock::kNow.date());
        QCOMPARE(d->calendar()->minimumDate(), QDate(2000, 1, 1));
        QCOMPARE(d->calendar()->maximumDate(), QDate(2100, 1, 1));
        QCOMPARE(d->calendar()->locale().language(), QLocale::Greek);
        d->calendar()->setSelectedDate(QDate(2031, 7, 9));
        d->accept();
        QCoro::waitFor(std::move(task));
        QCOMPARE(cell->text(), QStringLiteral("09/07/2031"));
        QCOMPARE(rowOf(f.rows, "DOBFrom")->value, std::optional<QString>("09/07/2031"));
        QTest::mouseClick(cell->clearButton(), Qt::LeftButton);
        QCOMPARE(cell->text(), QString());
        // Clearing leaves the row without a value, not with an empty string, and hides the button.
        QCOMPARE(rowOf(f.rows, "DOBFrom")->value, std::nullopt);
        QVERIFY(!cell->clearButton()->isVisibleTo(cell));
    }

    void dateCellInitialDate_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("expected");
        // Blanks around a date are ignored. Text in another form, such as 2024-3-5 without zeros,
        // or naming no real day, such as 31/02/2024, gives today.
        const QDate today = PinnedClock::kNow.date();
        QTest::newRow("ui date") << "05/03/2024" << QDate(2024, 3, 5);
        QTest::newRow("iso date and time") << " 2024-03-05T10:00:00 " << QDate(2024, 3, 5);
        QTest::newRow("bad ui date") << "31/02/2024" << today;
        QTest::newRow("short iso") << "2024-3-5" << today;
        QTest::newRow("empty") << "" << today;
        QTest::newRow("other text") << "χθες" << today;
    }
    void dateCellInitialDate()
    {
        QFETCH(QString, text);
        QFETCH(QDate, expected);
        QCOMPARE(OVPanelDateCell::initialDate(text), expected);
    }
};

QTEST_MAIN(TstOvFilterPanel)
#include "tst_ov_filter_panel.moc"
