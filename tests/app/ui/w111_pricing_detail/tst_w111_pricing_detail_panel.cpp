/*
 * Drives the filter panel of the register page through its real widgets and checks the request
 * bodies that reach the fixture backend. A test builds a W111Backend first and a W111PanelPage on
 * it second, so the page's requests find a server and the default dates find a fixed clock. It
 * then opens the panel, runs steps on named lines, applies, and reads the last body posted to
 * /pricingDetail/list. The page helpers wait for the list load to end before they return, so the
 * body read afterwards belongs to the action just made.
 */
#include "w111_fixture.h"

#include "ui/core/themes/ov_theme.h"
#include "ui/core/ui/windows/list/ov_filter_panel_frame.h"
#include "ui/core/ui/windows/list/ov_records_grid.h"
#include "ui/core/widgets/ov_dropdown.h"
#include "ui/core/widgets/ov_picker_dialogs.h"
#include "ui/w111_pricing_detail/view_model/w111_pricing_detail_list_view_model.h"
#include "ui/w111_pricing_detail/w111_pricing_detail_filter_panel.h"
#include "ui/w111_pricing_detail/widgets/w111_pricing_detail_list.h"

#include "../core/kit_test_util.h"

#include <QCalendarWidget>
#include <QLineEdit>
#include <QListView>
#include <QToolButton>
#include <QTest>

namespace {

// One user step on a line of the panel.
struct W111PanelStep {
    // Type and Choose read text, Pick reads day, and row names the panel line for all three. The
    // test tables leave the field a kind ignores as {}.
    enum Kind { Type, Choose, Pick } kind;
    QString row;
    QString text;
    QDate day;
};

// The register's page over the fixture, its list loaded, its panel opened.
struct W111PanelPage {
    // Members are built in this order, so the window and its navigator exist before the
    // constructor pushes the page. The page is held by a plain pointer that is not deleted here.
    TestWindow win{QSize(1280, 900)};
    std::shared_ptr<W111PricingDetailListViewModel> vm;
    W111PricingDetailList *page;

    explicit W111PanelPage(W111Backend &b) : vm(std::make_shared<W111PricingDetailListViewModel>(b.repository))
    {
        // The load is started before the page exists, and waitList() at the end lets it finish. A
        // test thus starts with a settled list and no request under way.
        vm->loadList->execute();
        page = new W111PricingDetailList(vm);
        win.nav->push(page);
        win.window->show();
        waitList();
    }
    // Gives the load up to ten seconds. It passes at once when nothing is running, so the load
    // must already have been started by the call before it.
    void waitList() const { QTRY_VERIFY_WITH_TIMEOUT(!vm->loadList->running(), 10000); }
    W111PricingDetailFilterPanel *panel() const { return page->list()->filterPanel(); }
    // Works by toggling, so the panel has to be closed beforehand. The tests call it right after
    // construction or after apply(), which leaves the panel closed.
    void open()
    {
        panel()->toggle();
        QTRY_VERIFY(page->list()->filtersOpen());
        QVERIFY(panel()->isExpanded());
    }
    void apply()
    {
        // Two waits in this order: first the panel closes, then the list load it set off ends.
        // Reading the backend's last body before both could give the body of an earlier load.
        panel()->apply();
        QTRY_VERIFY(!page->list()->filtersOpen());
        waitList();
    }
    void run(const W111PanelStep &step)
    {
        switch (step.kind) {
        case W111PanelStep::Type: {
            // Null for a line that has no text cell, such as "deleted", so a wrong row name fails
            // here with the name in the message.
            QLineEdit *edit = panel()->textCell(step.row);
            QVERIFY2(edit, qPrintable(step.row));
            edit->setFocus();
            // Emptied first, so that the step's text becomes the whole content and is not added to
            // what the line showed, such as a name chosen by an earlier step.
            edit->clear();
            typeText(edit, step.text);
            break;
        }
        case W111PanelStep::Choose: {
            OVDropdown *dd = panel()->dropdown(step.row);
            QVERIFY2(dd, qPrintable(step.row));
            dd->openPopup();
            // The search narrows the popup and the first remaining row is clicked. The step's text
            // must therefore be the full description and bring its own item to the top; the
            // comparison after the click catches another item being chosen.
            dd->applySearch(step.text);
            QListView *list = dd->listView();
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 0)).center());
            QTRY_COMPARE(panel()->chosenDescription(step.row), std::optional<QString>(step.text));
            break;
        }
        case W111PanelStep::Pick: {
            OVPanelDateCell *cell = panel()->dateCell(step.row);
            QVERIFY2(cell, qPrintable(step.row));
            QTest::mouseClick(cell->calendarButton(), Qt::LeftButton);
            auto *dialog = openDialog<OVDateDialog>(win.window.get());
            QVERIFY(dialog);
            // The day is set on the dialog's calendar and then accepted, as a user would do it.
            // The cell must afterwards read day first: 5 March 2024 shows as 05/03/2024, while the
            // request carries 2024-03-05.
            dialog->calendar()->setSelectedDate(step.day);
            dialog->accept();
            QTRY_COMPARE(cell->text(), step.day.toString("dd/MM/yyyy"));
            break;
        }
        }
    }
};

} // namespace

// Lets QTest carry the step list as a data column. The macro has to stand at global scope, which
// is why it comes after the unnamed namespace is closed.
Q_DECLARE_METATYPE(QList<W111PanelStep>)

class TestW111PricingDetailPanel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Run once by QTest before the first test, so all pages here are built with the theme in
    // place.
    void initTestCase() { OVTheme::apply(*qApp); }

    void theThirtyLines()
    {
        const auto &rows = W111PricingDetailFilterPanel::filterRows();
        QCOMPARE(rows.size(), 30);
        // Every LIKE line writes one of the LIKE keys, and every LIKE key has its line.
        QSet<QString> likeFields;
        for (const auto &row : rows)
            if (row.likeMatch)
                likeFields << row.textField;
        // Compared as sets: order does not matter, and two lines writing the same key would count
        // once.
        QCOMPARE(likeFields, W111PricingDetailFilterPanel::likeKeys());
        W111Backend b;
        W111PanelPage p(b);
        QCOMPARE(p.panel()->frame()->findChild<QWidget *>("w111_filters_closed") != nullptr, true);
        p.open();
        QVERIFY(p.panel()->frame()->findChild<QWidget *>("w111_filters_open"));
        // Open, the panel alone fills the body.
        QVERIFY(!p.page->list()->grid());
        QVERIFY(!p.page->list()->footer());
        // The deleted line is a dropdown, so asking for its text cell gives null while asking for
        // its dropdown does not.
        QVERIFY(!p.panel()->textCell("deleted"));
        QVERIFY(p.panel()->dropdown("deleted"));
        QTRY_VERIFY(!p.panel()->frame()->openCard()->graphicsEffect()); // the fade has ended
        saveForGallery(p.win.window.get(), "w111_filters");
    }

    // In each row, sent holds the keys and values the body must contain, and absent the keys it
    // must not. Other keys, such as the default dates, may be present without failing the row.
    void applySends_data()
    {
        QTest::addColumn<QList<W111PanelStep>>("steps");
        QTest::addColumn<QByteArray>("sent");
        QTest::addColumn<QStringList>("absent");
        using S = W111PanelStep;
        QTest::newRow("patient as a LIKE pattern") << QList<S>{{S::Type, "patient", "abc", {}}}
                                                   << QByteArray(R"({"hospPatientName": "%abc%"})") << QStringList{};
        // Text that brings its own percent sign goes out as typed, whereas plain abc is wrapped
        // into %abc%.
        QTest::newRow("own percent kept") << QList<S>{{S::Type, "patient", "%abc", {}}}
                                          << QByteArray(R"({"hospPatientName": "%abc"})") << QStringList{};
        // Staff pks are numbers in the bootstrap, but the choice is sent as the string "102",
        // under the pk key and without the name key.
        QTest::newRow("staff choice sends the pk") << QList<S>{{S::Choose, "recipient", "Μαρία Νικολάου", {}}}
                                                   << QByteArray(R"({"pricingDetailRecipient": "102"})")
                                                   << QStringList{"pricingDetailRecipientName"};
        // One line writes two different keys: a choice fills pricingDetailRecipient, typed text
        // fills pricingDetailRecipientName as a LIKE pattern. Typing after choosing must drop the
        // pk, or both would filter at once.
        QTest::newRow("typing after a choice clears it")
            << QList<S>{{S::Choose, "recipient", "Μαρία Νικολάου", {}}, {S::Type, "recipient", "Γεώρ", {}}}
            << QByteArray(R"({"pricingDetailRecipientName": "%Γεώρ%"})") << QStringList{"pricingDetailRecipient"};
        QTest::newRow("picked date") << QList<S>{{S::Pick, "pricingDetailDateFrom", {}, QDate(2024, 3, 5)}}
                                     << QByteArray(R"({"pricingDetailDateFrom": "2024-03-05"})") << QStringList{};
        QTest::newRow("deleted ΝΑΙ") << QList<S>{{S::Choose, "deleted", "ΝΑΙ", {}}}
                                     << QByteArray(R"({"deleted": "ΝΑΙ"})") << QStringList{};
        // The id is not a LIKE line: the spaces around it are trimmed and no percent signs are
        // added.
        QTest::newRow("plain id as typed") << QList<S>{{S::Type, "pricingDetail", " 70001 ", {}}}
                                           << QByteArray(R"({"pricingDetail": "70001"})") << QStringList{};
    }

    void applySends()
    {
        QFETCH(QList<W111PanelStep>, steps);
        QFETCH(QByteArray, sent);
        QFETCH(QStringList, absent);
        W111Backend b;
        W111PanelPage p(b);
        p.open();
        for (const W111PanelStep &step : steps)
            p.run(step);
        p.apply();
        const auto body = b.lastBodyTo("/pricingDetail/list");
        const Json expected = Json::parse(sent.toStdString());
        // Walks the expected keys, not the body's, so extra keys in the body are accepted. Values
        // are compared with their JSON type, so the string "102" does not equal the number 102.
        for (auto it = expected.begin(); it != expected.end(); ++it)
            QCOMPARE(body[it.key()], nlohmann::ordered_json(*it));
        for (const QString &key : absent)
            QVERIFY2(!body.contains(key.toStdString()), qPrintable(key));
        // Applying a filter asks for the first page.
        QCOMPARE(body["page"], nlohmann::ordered_json(1));
    }

    // The percent signs belong to the request and are not shown again: both abc and %abc come back
    // as abc, although they were sent as different patterns.
    void reopeningShowsWhatWasApplied_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("wrapped") << "abc" << "abc";
        QTest::newRow("own percent") << "%abc" << "abc";
    }

    void reopeningShowsWhatWasApplied()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        W111Backend b;
        W111PanelPage p(b);
        p.open();
        p.run({W111PanelStep::Type, "patient", typed, {}});
        p.apply();
        p.open();
        QCOMPARE(p.panel()->cellText("patient"), shown);
    }

    // With the clock fixed at 15 December 2026 the window runs from 9 to 15 December. The cell
    // shows 09/12/2026 and the body says 2026-12-09.
    void defaultDatesAndEmptyLines()
    {
        W111Backend b;
        W111PanelPage p(b);
        p.open();
        const QDateTime now = W111Backend::fixedNow();
        // The default window shows as stored and goes back as yyyy-MM-dd.
        QCOMPARE(p.panel()->cellText("pricingDetailDateFrom"), now.addDays(-6).toString("dd/MM/yyyy"));
        p.apply();
        auto body = b.lastBodyTo("/pricingDetail/list");
        QCOMPARE(body["pricingDetailDateFrom"], nlohmann::ordered_json(now.addDays(-6).toString("yyyy-MM-dd").toStdString()));
        QCOMPARE(body["pricingDetailDateTo"], nlohmann::ordered_json(now.toString("yyyy-MM-dd").toStdString()));

        // Every line emptied: only the order and paging.
        p.open();
        for (const char *row : {"pricingDetailDateFrom", "pricingDetailDateTo"}) {
            OVPanelDateCell *cell = p.panel()->dateCell(row);
            QTest::mouseClick(cell->clearButton(), Qt::LeftButton);
            QTRY_VERIFY(cell->text().isEmpty());
        }
        p.apply();
        body = b.lastBodyTo("/pricingDetail/list");
        // The keys are compared in the order the body holds them, so this also pins the order.
        // Cleared dates must leave no key behind, not even an empty one.
        QCOMPARE(W111Backend::keysOf(body), QStringList({"orderBy", "orderDir", "page", "pageSize"}));
    }

    void unreadableStoredDateGoesBackAsHeld()
    {
        W111Backend b;
        W111PanelPage p(b);
        // Set before the panel is opened, because opening is what fills the cells from the held
        // filter. The month and day lack their leading zeros, so the text is shown and sent back
        // unchanged instead of being reformatted.
        p.vm->setFilter(std::make_shared<Json>(Json{{"pricingDetailDateFrom", "2024-3-5"}}));
        p.open();
        QCOMPARE(p.panel()->cellText("pricingDetailDateFrom"), QString("2024-3-5"));
        p.apply();
        QCOMPARE(b.lastBodyTo("/pricingDetail/list")["pricingDetailDateFrom"], nlohmann::ordered_json("2024-3-5"));
    }

    void resetReloadsTheSamePageOfTheDefaults()
    {
        W111Backend b;
        // 200 rows at 50 a page make four pages, so stepping on to page 3 stays within the
        // register.
        b.setPage(Json::array({W111Backend::line("70001")}), R"({"rowsTotal": "200", "pageSize": "50"})");
        W111PanelPage p(b);
        p.open();
        p.run({W111PanelStep::Type, "patient", "abc", {}});
        p.apply();
        // Applying left the list on page 1, and two steps bring it to 3. Each load is awaited
        // before the next step.
        for (int i = 0; i < 2; ++i) {
            p.vm->nextPage();
            p.waitList();
        }
        QCOMPARE(b.lastBodyTo("/pricingDetail/list")["page"], nlohmann::ordered_json(3));
        p.open();
        // Unlike apply(), reset() leaves the panel open and stays on page 3. The default dates
        // then go out in their stored form, 09/12/2026, and not as the 2026-12-09 that applying
        // sends.
        p.panel()->reset();
        p.waitList();
        QVERIFY(p.panel()->isExpanded());
        const auto body = b.lastBodyTo("/pricingDetail/list");
        QCOMPARE(body["page"], nlohmann::ordered_json(3));
        QVERIFY(!body.contains("hospPatientName"));
        QCOMPARE(body["pricingDetailDateFrom"],
                 nlohmann::ordered_json(W111Backend::fixedNow().addDays(-6).toString("dd/MM/yyyy").toStdString()));
        QCOMPARE(p.panel()->cellText("patient"), QString());
    }
};

// The test class sits in this .cpp file, so its moc output has to be included below for the slots
// to be found.
QTEST_MAIN(TestW111PricingDetailPanel)
#include "tst_w111_pricing_detail_panel.moc"
