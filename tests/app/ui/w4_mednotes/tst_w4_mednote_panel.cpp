/*
 * Drives the medical-note filter panel with mouse and key events against a loopback backend, then
 * compares the body of the list request with what the panel's rows should send. The tests start
 * from a W4PanelPage, which loads the list once, lays a stored filter over the default one and
 * opens the panel. The table-driven test then replays W4PanelStep values and presses apply. The
 * view model's filter is the state that page, panel and request share, so a list load has to end
 * before the filter or the last body is read.
 */
#include "w4_fixture.h"

#include "ui/core/themes/ov_theme.h"
#include "ui/core/ui/windows/list/ov_filter_panel_frame.h"
#include "ui/core/widgets/ov_dropdown.h"
#include "ui/core/widgets/ov_picker_dialogs.h"
#include "ui/w4_mednotes/widgets/w4_mednote_filter_panel.h"
#include "ui/w4_mednotes/widgets/w4_mednote_list.h"

#include "../core/kit_test_util.h"

#include <QCalendarWidget>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace {

// One user step on a line of the panel.
struct W4PanelStep {
    // The kind decides which members count: Type reads row and text, Choose reads row and uses
    // text as the search, Pick reads row and day, and ClearDate reads row alone.
    enum Kind { Type, Choose, Pick, ClearDate } kind;
    QString row;
    QString text;
    QDate day;
};

// The register's page, its first load done, its panel opened over a stored
// filter laid on the default one.
struct W4PanelPage {
    // Declared first because vm is initialised from it; members are destroyed in reverse order, so
    // the server also outlives the window.
    W4Backend backend;
    std::shared_ptr<W4MednoteListViewModel> vm = backend.listViewModel();
    TestWindow win{QSize(1400, 900)};
    W4MednoteList *page = nullptr;

    explicit W4PanelPage(const Json &stored = Json::object())
    {
        QVERIFY(w4RunToEnd(vm->loadList));
        // The filter is changed on a copy and handed back through setFilter, so the map the view
        // model already holds is not edited in place. A stored null overwrites a default:
        // {"createdFrom": null} opens the panel without a start day while the other defaults stay.
        auto map = std::make_shared<Json>(*vm->filter());
        for (const auto &[k, v] : stored.items())
            (*map)[k] = v;
        vm->setFilter(map);
        page = new W4MednoteList(vm);
        win.nav->push(page);
        win.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(win.window.get()));
        panel()->toggle();
    }
    W4MednoteFilterPanel *panel() const { return page->list()->panel(); }

    void run(const W4PanelStep &step) const
    {
        switch (step.kind) {
        case W4PanelStep::Type: {
            QLineEdit *edit = panel()->textCell(step.row);
            QVERIFY(edit);
            edit->setFocus();
            typeText(edit, step.text);
            break;
        }
        case W4PanelStep::Choose: {
            OVDropdown *dd = panel()->dropdown(step.row);
            QVERIFY(dd);
            // The search narrows the popup and the first remaining row is clicked, so text must
            // bring the wanted entry to the top. For example "β΄" leaves clinic 2, "Β΄ Παιδιατρική
            // Κλινική", in first place.
            dd->openPopup();
            dd->applySearch(step.text);
            QListView *list = dd->listView();
            // An item view takes its mouse events on the viewport, and visualRect is in viewport
            // coordinates, so the click must go there and not to the list itself.
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 0)).center());
            break;
        }
        case W4PanelStep::Pick: {
            OVPanelDateCell *cell = panel()->dateCell(step.row);
            QVERIFY(cell);
            QTest::mouseClick(cell->calendarButton(), Qt::LeftButton);
            auto *d = openDialog<OVDateDialog>(win.window.get());
            QVERIFY(d);
            d->calendar()->setSelectedDate(step.day);
            d->accept();
            // Polled, so the step does not end before the cell shows the picked day; applying
            // earlier could send the old one.
            QTRY_COMPARE(cell->text(), step.day.toString("dd/MM/yyyy"));
            break;
        }
        case W4PanelStep::ClearDate:
            QTest::mouseClick(panel()->dateCell(step.row)->clearButton(), Qt::LeftButton);
            break;
        }
    }
};

// A request key's expected value; none for a key the request leaves out.
using W4PanelSent = QList<std::pair<QString, std::optional<QString>>>;

} // namespace

// QFETCH and addColumn carry these types in a QVariant, which needs them declared as metatypes.
// The macro specialises a Qt template, so it has to stand outside the anonymous namespace.
Q_DECLARE_METATYPE(QList<W4PanelStep>)
Q_DECLARE_METATYPE(W4PanelSent)

class TestW4MednotePanel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { OVTheme::apply(*qApp); }

    void applyingSendsTheRows_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QList<W4PanelStep>>("steps");
        QTest::addColumn<W4PanelSent>("sent");
        using S = W4PanelStep;
        // An empty optional demands that the key be missing from the body, which is stricter than
        // expecting null or "".
        const std::optional<QString> left;
        const QByteArray none = "{}";
        // Plain text is wrapped for a LIKE match, "καρδ" becoming "%καρδ%". The default
        // deletedMode goes out as well, although no step touches it.
        QTest::newRow("name part as LIKE") << none << QList<S>{{S::Type, "patientName", "καρδ", {}}}
                                           << W4PanelSent{{"patientName", "%καρδ%"}, {"deletedMode", "ACTIVE"}};
        QTest::newRow("a typed % is kept") << none << QList<S>{{S::Type, "patientName", "καρ%δ", {}}}
                                           << W4PanelSent{{"patientName", "καρ%δ"}};
        QTest::newRow("Mednote plain") << none << QList<S>{{S::Type, "mednote", "501", {}}} << W4PanelSent{{"mednote", "501"}};
        QTest::newRow("typed status: LIKE description")
            << none << QList<S>{{S::Type, "mednoteStatus", "σύντ", {}}}
            << W4PanelSent{{"mednoteStatusDescription", "%σύντ%"}, {"mednoteStatus", left}};
        // The choice after the typing must win: the code "1" is sent and the typed description
        // disappears, so the two keys of one row do not both restrict the list.
        QTest::newRow("chosen status: its code")
            << none << QList<S>{{S::Type, "mednoteStatus", "σύντ", {}}, {S::Choose, "mednoteStatus", "σύνταξη", {}}}
            << W4PanelSent{{"mednoteStatus", "1"}, {"mednoteStatusDescription", left}};
        QTest::newRow("chosen clinic: its pk") << none << QList<S>{{S::Choose, "mednoteClinic", "β΄", {}}}
                                               << W4PanelSent{{"mednoteClinic", "2"}, {"clinicName", left}};
        QTest::newRow("picked date") << none << QList<S>{{S::Pick, "createdFrom", {}, QDate(2024, 3, 5)}}
                                     << W4PanelSent{{"createdFrom", "2024-03-05"}};
        QTest::newRow("cleared dates are left out")
            << none << QList<S>{{S::ClearDate, "createdFrom", {}, {}}, {S::ClearDate, "createdTo", {}, {}}}
            << W4PanelSent{{"createdFrom", left}, {"createdTo", left}};
        QTest::newRow("ΝΑΙ sends DELETED") << none << QList<S>{{S::Choose, "deletedMode", "ναι", {}}}
                                           << W4PanelSent{{"deletedMode", "DELETED"}};
        QTest::newRow("unreadable stored date sent as held")
            << QByteArray(R"({"createdTo": "χθες"})") << QList<S>{} << W4PanelSent{{"createdTo", "χθες"}};
        QTest::newRow("stored day and send window go back as days")
            << QByteArray(R"({"mednoteSendDateFrom": "2024-03-01T00:00:00"})") << QList<S>{}
            << W4PanelSent{{"mednoteSendDateFrom", "2024-03-01"}};
    }
    // Replays the row's steps, presses apply and checks the one list request that follows, then
    // the filter left in the view model and the closed panel.
    void applyingSendsTheRows()
    {
        QFETCH(QByteArray, stored);
        QFETCH(QList<W4PanelStep>, steps);
        QFETCH(W4PanelSent, sent);
        W4PanelPage p(Json::parse(stored.toStdString()));
        QVERIFY(p.panel()->isExpanded());
        for (const W4PanelStep &step : steps)
            p.run(step);
        // Counted first because building the page has already loaded the list; apply must add
        // exactly one request to that.
        const size_t before = p.backend.requestsTo("/mednote/w4/list").size();
        QTest::mouseClick(p.panel()->frame()->applyButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(p.backend.requestsTo("/mednote/w4/list").size(), before + 1, 10000);
        // The request reaches the server before its reply is handled, so the filter and the panel
        // are checked after the load has ended.
        QTRY_VERIFY_WITH_TIMEOUT(!p.vm->loadList->running(), 10000);
        const auto body = p.backend.lastBodyTo("/mednote/w4/list");
        for (const auto &[key, value] : sent) {
            if (value)
                QCOMPARE(body.value(key.toStdString(), Json()), Json(value->toStdString()));
            else
                QVERIFY2(!body.contains(key.toStdString()), qPrintable(key));
        }
        // Applying a filter asks for the first page, since a page number from the previous result
        // need not exist in the new one.
        QCOMPARE(body["page"], Json(1));
        // The filter now names every line's keys, the unused ones as nulls.
        for (const OVMapFilterRow &row : W4MednoteFilterPanel::rows())
            for (const QString &key : {row.textField, row.dropdownField})
                if (!key.isEmpty() && (key == row.textField || row.hasDropdown()))
                    QVERIFY2(p.vm->filter()->contains(key.toStdString()), qPrintable(key));
        QVERIFY(!p.page->list()->filtersOpen());
        QVERIFY(p.page->list()->grid()->isVisible());
    }

    void openingShowsTheCurrentFilter()
    {
        // Filter values are turned back into what a user would type or read: the % signs go,
        // 2024-03-05 becomes 05/03/2024, and status 3 shows its description.
        W4PanelPage p(Json{{"patientName", "%καρδ%"}, {"createdFrom", "2024-03-05"}, {"mednoteStatus", "3"}});
        QCOMPARE(p.panel()->cellText("patientName"), QStringLiteral("καρδ"));
        QCOMPARE(p.panel()->cellText("createdFrom"), QStringLiteral("05/03/2024"));
        QCOMPARE(p.panel()->dropdown("mednoteStatus")->selectedText(), QStringLiteral("Ολοκληρώθηκε"));
        // Typed but not applied. After the panel is closed and reopened the cell shows 12 and not
        // 99, so an abandoned edit does not survive.
        p.run({W4PanelStep::Type, "mednote", "99", {}});
        p.panel()->toggle();
        // Changed elsewhere while the panel was closed.
        p.vm->applyFilterValues(Json{{"mednote", "12"}});
        QTRY_VERIFY_WITH_TIMEOUT(!p.vm->loadList->running(), 10000);
        p.panel()->toggle();
        QCOMPARE(p.panel()->cellText("mednote"), QStringLiteral("12"));
        // The values given to applyFilterValues held mednote alone, so the name and status from
        // the opening filter must be gone and not merged in.
        QCOMPARE(p.panel()->cellText("patientName"), QString());
        QVERIFY(!p.panel()->dropdown("mednoteStatus")->hasSelection());
    }

    void resetStaysOpenWithTheDefaultWindow()
    {
        // The start day is stored as null so that its return after the reset is visible; with the
        // default in place the check below would prove nothing.
        W4PanelPage p(Json{{"mednote", "12"}, {"createdFrom", nullptr}});
        p.vm->setPageStats(p.vm->pageStats().copyWith(1));
        const size_t before = p.backend.requestsTo("/mednote/w4/list").size();
        QTest::mouseClick(p.panel()->frame()->resetButton(), Qt::LeftButton);
        QVERIFY(p.panel()->isExpanded());
        QVERIFY(p.page->list()->filtersOpen());
        const QDateTime now = PinnedClock::kNow;
        // 777600 seconds are 9 days of 86400, so the default window runs from nine days before the
        // pinned day up to that day.
        QCOMPARE(p.panel()->cellText("createdFrom"), now.addSecs(-777600).date().toString("dd/MM/yyyy"));
        QCOMPARE(p.panel()->cellText("createdTo"), now.date().toString("dd/MM/yyyy"));
        QCOMPARE(p.panel()->cellText("mednote"), QString());
        // Reset reloads the list by itself, once, without apply being pressed.
        QTRY_COMPARE_WITH_TIMEOUT(p.backend.requestsTo("/mednote/w4/list").size(), before + 1, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!p.vm->loadList->running(), 10000);
        QVERIFY(!p.backend.lastBodyTo("/mednote/w4/list").contains("mednote"));
        QTRY_VERIFY(!p.panel()->frame()->openCard()->graphicsEffect()); // the fade has ended
        saveForGallery(p.win.window.get(), "w4_panel_open");
    }
};

// QTEST_MAIN supplies main(). The moc output is included below because the Q_OBJECT class is
// defined in a .cpp file.
QTEST_MAIN(TestW4MednotePanel)
#include "tst_w4_mednote_panel.moc"
