/*
 * Checks two select widgets that share one dropdown type: widgets::OVSelect, which writes the
 * chosen value into a TextController, and ui::OVSelect, which reports choices through its changed
 * signal. The tests set items through the setters or by clicking in the open list, then compare
 * the holder's text, the dropdown's text and the clear button. Searching, read-only use and the
 * popup's place are tested through the dropdown itself. Tests that click first put the select into
 * a shown TestWindow; the others work on a select that is never shown.
 */
#include "kit_test_util.h"

#include "ui/core/ui/ov_select.h"
#include "ui/core/widgets/ov_select.h"

#include <QLineEdit>
#include <QListView>
#include <QToolButton>
#include <QTest>

namespace {
// Descriptions and values differ here, so a result tells which of the two was matched or written:
// "B" on screen goes with "2" in the holder.
QList<Enum> ab() { return {Enum(QStringLiteral("A"), Json("1")), Enum(QStringLiteral("B"), Json("2"))}; }

// Reads the model and not the entries that were set, so after a search it gives just the rows
// left, in list order.
QStringList shown(OVDropdown *d)
{
    QStringList out;
    for (int r = 0; r < d->model()->rowCount(); ++r)
        out << d->model()->index(r).data().toString();
    return out;
}

// Chooses the row showing text in the open list, as a tap does.
void tapItem(OVDropdown *d, const QString &text)
{
    // The popup has to be open first: the click position below comes from the laid-out list view.
    d->openPopup();
    const int row = int(shown(d).indexOf(text));
    // QVERIFY returns from this helper alone: a missing text records a failure, and the calling
    // test runs on to its next line.
    QVERIFY(row >= 0);
    QListView *v = d->listView();
    // visualRect answers in viewport coordinates, which is why the click goes to the viewport and
    // not to the view.
    const QRect r = v->visualRect(d->model()->index(row));
    QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, r.center());
}
} // namespace

class TstOvSelect : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void setSelectedItemInEnumMode_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("holder");
        QTest::addColumn<QString>("shownText");
        QTest::addColumn<QString>("selected"); // getSelectedItem, "-" = nothing
        // "2" is the value of B and "B" its description; both find the same item, and the holder
        // gets the value "2" either way.
        QTest::newRow("by value") << "2" << "2" << "B" << "B";
        QTest::newRow("by description") << "B" << "2" << "B" << "B";
        // "9" is neither a value nor a description. The holder loses its "1", but the dropdown
        // keeps A, and getSelectedItem follows the dropdown, not the holder.
        QTest::newRow("unknown text empties the holder") << "9" << "" << "A" << "A";
    }
    void setSelectedItemInEnumMode()
    {
        QFETCH(QString, item);
        QFETCH(QString, holder);
        QFETCH(QString, shownText);
        QFETCH(QString, selected);
        TextController c(QStringLiteral("1"));
        // The settings are the Enum items, the plain texts and two flags. The kind of list that is
        // filled decides the mode; the first flag is the one readOnlyDoesNotOpen sets.
        widgets::OVSelect s(&c, QStringLiteral("Πόλη"), {ab(), {}, false, false});
        QCOMPARE(s.mode(), widgets::OVSelect::Mode::Enum);
        QCOMPARE(s.dropdown()->selectedText(), QStringLiteral("A")); // holder 1 at build shows A
        s.setSelectedItem(item);
        QCOMPARE(c.text(), holder);
        QCOMPARE(s.dropdown()->selectedText(), shownText); // an unknown text leaves the control as it was
        QCOMPARE(s.getSelectedItem().value_or("-"), selected);
    }

    // The steps share one select and one holder, so each starts from what the step before left;
    // keep their order when adding one.
    void enumItemsAndNonTextValues()
    {
        TextController c;
        QList<Enum> items = ab();
        items.append(Enum(QStringLiteral("C"), std::nullopt));
        items.append(Enum(QStringLiteral("D"), Json(7)));
        widgets::OVSelect s(&c, QStringLiteral("Πόλη"), {items, {}, false, false});
        s.setSelectedItem(Enum(QStringLiteral("B"), Json("2")));
        QCOMPARE(c.text(), QStringLiteral("2"));
        QCOMPARE(s.getSelectedItem(), std::optional<QString>(QStringLiteral("B")));
        // An item without a value cannot be put into a text holder.
        s.setSelectedItem(QStringLiteral("C"));
        QCOMPARE(c.text(), QString());
        // A numeric code is written as its text.
        s.setSelectedItem(QStringLiteral("7"));
        QCOMPARE(c.text(), QStringLiteral("7"));
        // The text "7" found D through the text form of its number, since no description reads
        // "7"; what comes back is the description.
        QCOMPARE(s.getSelectedItem(), std::optional<QString>(QStringLiteral("D")));
        s.clear();
        QCOMPARE(c.text(), QString());
        QCOMPARE(s.getSelectedItem(), std::nullopt);
        // The select is never shown in this test, so isVisible() would be false in any case;
        // isHidden() tells whether the button itself was hidden.
        QVERIFY(s.dropdown()->clearButton()->isHidden());
    }

    // The holder's "1" is the description of the first item and the value of the second. With two
    // matches neither is taken, and the index is -1.
    void holderMatchingSeveralItemsShowsNone()
    {
        TextController c(QStringLiteral("1"));
        widgets::OVSelect s(&c, QStringLiteral("Πόλη"),
                            {{Enum(QStringLiteral("1"), Json("x")), Enum(QStringLiteral("Y"), Json("1"))}, {}, false, false});
        QCOMPARE(s.dropdown()->selectedIndex(), -1);
    }

    // In Text mode the list does not limit the holder: "Γάμμα" is not among the two texts, yet it
    // is stored, shown and returned as given.
    void textMode()
    {
        TextController c;
        widgets::OVSelect s(&c, QStringLiteral("Κατηγορία"), {{}, {QStringLiteral("Άλφα"), QStringLiteral("Βήτα")}, false, false});
        QCOMPARE(s.mode(), widgets::OVSelect::Mode::Text);
        s.setSelectedItem(QStringLiteral("Γάμμα"));
        QCOMPARE(c.text(), QStringLiteral("Γάμμα"));
        QCOMPARE(s.dropdown()->selectedText(), QStringLiteral("Γάμμα"));
        QCOMPARE(s.getSelectedItem(), std::optional<QString>(QStringLiteral("Γάμμα")));
        s.setSelectedItem(Enum(QStringLiteral("x"), Json("y"))); // not an Enum select: nothing
        QCOMPARE(c.text(), QStringLiteral("Γάμμα"));
    }

    // With neither items nor texts there is no dropdown, so callers must check dropdown() for
    // null. Setting an item leaves the holder alone, while clear() still empties it.
    void emptySelect()
    {
        TextController c(QStringLiteral("κάτι"));
        widgets::OVSelect s(&c, QStringLiteral("Κενό"));
        QCOMPARE(s.mode(), widgets::OVSelect::Mode::Empty);
        QVERIFY(!s.dropdown());
        s.setSelectedItem(QStringLiteral("x"));
        QCOMPARE(c.text(), QStringLiteral("κάτι"));
        s.clear();
        QCOMPARE(c.text(), QString());
    }

    // Follows the clear button through a whole round: hidden while nothing is chosen, visible
    // after the tap on B writes "2", hidden again once it has emptied the holder.
    void userChoiceAndClearButton()
    {
        TestWindow tw;
        TextController c;
        auto *s = new widgets::OVSelect(&c, QStringLiteral("Πόλη"), {ab(), {}, false, false});
        tw.nav->push(s);
        tw.window->show();
        QVERIFY(s->dropdown()->clearButton()->isHidden());
        tapItem(s->dropdown(), QStringLiteral("B"));
        QCOMPARE(c.text(), QStringLiteral("2"));
        QVERIFY(!s->dropdown()->isPopupOpen());
        QVERIFY(s->dropdown()->clearButton()->isVisible());
        QTest::mouseClick(s->dropdown()->clearButton(), Qt::LeftButton);
        QCOMPARE(c.text(), QString());
        QVERIFY(s->dropdown()->clearButton()->isHidden());
    }

    // The list opens inside the window: under the field when it fits there,
    // above it when there is more room above, shortened to the room it has.
    void popupStaysInsideTheWindow_data()
    {
        QTest::addColumn<int>("fieldTop");
        QTest::addColumn<int>("entries");
        QTest::addColumn<bool>("above");
        QTest::addColumn<int>("height"); // 0: as high as its entries ask
        QTest::newRow("room below") << 20 << 5 << false << 0;
        // The field ends at 420 + 30 = 450, which leaves 10 pixels below it and 420 above, so even
        // five entries open upwards.
        QTest::newRow("at the bottom") << 420 << 5 << true << 0;
        QTest::newRow("a long list at the bottom") << 420 << 60 << true << int(OVDropdown::kMaxPopupHeight);
        // The field ends at 200 + 30 = 230. The expected list starts two pixels lower, at 232, and
        // runs to the window's bottom at 460, so it is 228 high. That is more than the 200 above
        // the field, so it stays below.
        QTest::newRow("a long list in the middle: shortened") << 200 << 60 << false << 460 - 232;
    }
    void popupStaysInsideTheWindow()
    {
        QFETCH(int, fieldTop);
        QFETCH(int, entries);
        QFETCH(bool, above);
        QFETCH(int, height);
        QWidget window;
        window.resize(400, 460);
        auto *d = new OVDropdown(&window);
        QList<OVDropdownEntry> items;
        for (int i = 0; i < entries; ++i)
            items.append({QStringLiteral("Επιλογή %1").arg(i), QStringLiteral("επιλογή %1").arg(i), {}});
        d->setEntries(items);
        d->setGeometry(20, fieldTop, 240, 30);
        window.show();
        // Positions on screen are compared below, so the window must be on screen before the list
        // opens.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        d->openPopup();
        const QRect popup = d->popup()->geometry();
        // The popup's geometry is compared in global coordinates, so the window's rectangle and
        // the field's corner are mapped to global ones too.
        const QRect inside(window.mapToGlobal(QPoint(0, 0)), window.size());
        QVERIFY2(inside.contains(popup), qPrintable(QStringLiteral("%1,%2 %3x%4").arg(popup.x()).arg(popup.y()).arg(popup.width()).arg(popup.height())));
        const QPoint field = d->mapToGlobal(QPoint(0, 0));
        QCOMPARE(popup.bottom() < field.y(), above);
        // The field's last pixel row is y + height - 1; the strict comparisons here and above mean
        // that popup and field share no row.
        QCOMPARE(popup.top() > field.y() + d->height() - 1, !above);
        if (height > 0)
            QCOMPARE(popup.height(), height);
        else
            QVERIFY(popup.height() < OVDropdown::kMaxPopupHeight);
        d->closePopup();
    }

    // The holder has a value, so the clear button would have something to clear; it is the
    // read-only flag that keeps it hidden and makes openPopup() do nothing.
    void readOnlyDoesNotOpen()
    {
        TestWindow tw;
        TextController c(QStringLiteral("1"));
        auto *s = new widgets::OVSelect(&c, QStringLiteral("Πόλη"), {ab(), {}, true, false});
        tw.nav->push(s);
        tw.window->show();
        s->dropdown()->openPopup();
        QVERIFY(!s->dropdown()->isPopupOpen());
        QVERIFY(s->dropdown()->clearButton()->isHidden());
    }

    void searchIgnoresCaseAndWaitsOneSecond()
    {
        TestWindow tw;
        TextController c;
        QList<Enum> items{Enum(QStringLiteral("Αθήνα"), Json("1")), Enum(QStringLiteral("ΑΘΗΝΑΪΚΗ"), Json("2")),
                          Enum(QStringLiteral("Πάτρα"), Json("3")), Enum(std::nullopt, Json("4"))};
        auto *s = new widgets::OVSelect(&c, QStringLiteral("Πόλη"), {items, {}, false, false});
        tw.nav->push(s);
        tw.window->show();
        OVDropdown *d = s->dropdown();
        d->openPopup();
        QCOMPARE(shown(d), (QStringList{"Αθήνα", "ΑΘΗΝΑΪΚΗ", "Πάτρα", "null"}));
        // Mixed case on purpose of the match: "αΘ" has to find both "Αθήνα" and "ΑΘΗΝΑΪΚΗ", but
        // not "Πάτρα".
        d->searchBox()->setText(QStringLiteral("αΘ"));
        QCoreApplication::processEvents();
        QCOMPARE(d->model()->rowCount(), 4); // not yet
        // Polls until the delayed search has run; the limit of 1500 ms leaves half a second beyond
        // the one-second wait.
        QTRY_COMPARE_WITH_TIMEOUT(shown(d), (QStringList{"Αθήνα", "ΑΘΗΝΑΪΚΗ"}), 1500);
        // applySearch() filters at once, without the wait that typing has. The fourth item is
        // displayed as "null", but that word is not searchable.
        d->applySearch(QStringLiteral("null")); // a missing description never matches
        QCOMPARE(d->model()->rowCount(), 0);
        d->applySearch(QString());
        QCOMPARE(d->model()->rowCount(), 4);
        QVERIFY(d->popup()->height() <= OVDropdown::kMaxPopupHeight);
    }

    // Values equal row numbers here, so the holder's "3" must make row 3 current when the list
    // opens. The 300 entries also check that the popup keeps to its maximum height.
    void selectedItemIsHighlighted()
    {
        TestWindow tw;
        TextController c(QStringLiteral("3"));
        QList<Enum> items;
        for (int i = 0; i < 300; ++i)
            items.append(Enum(QStringLiteral("Στοιχείο %1").arg(i), Json(std::to_string(i))));
        auto *s = new widgets::OVSelect(&c, QStringLiteral("Π"), {items, {}, false, false});
        tw.nav->push(s);
        tw.window->show();
        s->dropdown()->openPopup();
        QCOMPARE(s->dropdown()->listView()->currentIndex().row(), 3);
        QVERIFY(s->dropdown()->popup()->height() <= OVDropdown::kMaxPopupHeight);
    }

    void uiSelectReportsChoices()
    {
        TestWindow tw;
        auto *s = new ui::OVSelect(QStringLiteral("Ασφάλεια"), ab(), ab().at(0));
        tw.nav->push(s);
        tw.window->show();
        QList<std::optional<Enum>> got;
        connect(s, &ui::OVSelect::changed, this, [&](const std::optional<Enum> &e) { got << e; });
        QCOMPARE(s->dropdown()->selectedText(), QStringLiteral("A"));
        tapItem(s->dropdown(), QStringLiteral("B"));
        QTest::mouseClick(s->dropdown()->clearButton(), Qt::LeftButton);
        // One report for the tap and one for the clear button: the first carries B, the second is
        // empty, which stands for no choice.
        QCOMPARE(got.size(), 2);
        QVERIFY(got[0] && *got[0] == ab().at(1));
        QVERIFY(!got[1]);
        // The page passes its state back: an item equal by value is selected.
        s->setSelectedItem(Enum(QStringLiteral("B"), Json("2")));
        QCOMPARE(s->dropdown()->selectedText(), QStringLiteral("B"));
    }

    // The search runs over an item's text form, not just its description: "VALUE: 2" finds B by
    // its value whatever the case, and "enum" finds both items although neither description holds
    // it.
    void uiSelectSearchesTheTextForm()
    {
        ui::OVSelect s(QString(), ab(), std::nullopt);
        QCOMPARE(s.decoration(), OVFieldFrame::Decoration::Outlined);
        OVDropdown *d = s.dropdown();
        d->applySearch(QStringLiteral("VALUE: 2"));
        QCOMPARE(shown(d), QStringList{"B"});
        d->applySearch(QStringLiteral("enum"));
        QCOMPARE(d->model()->rowCount(), 2);
        d->applySearch(QStringLiteral("a"));
        QCOMPARE(d->model()->rowCount(), 2); // "value" holds an a: every item
    }

    // The last argument makes the field required. An entry with a blank description counts as no
    // choice, with or without a value, so the error stays until a real item such as A is set.
    void uiSelectRequiredWithEmptyEntry()
    {
        ui::OVSelect s(QStringLiteral("Ιατρός"), ab(), Enum(QString(), Json("")), true);
        QCOMPARE(s.validationError(), QStringLiteral("Υποχρεωτικό πεδίο"));
        s.setSelectedItem(Enum(QString(), std::nullopt));
        QCOMPARE(s.validationError(), QStringLiteral("Υποχρεωτικό πεδίο"));
        s.setSelectedItem(ab().at(0));
        QCOMPARE(s.validationError(), QString());
    }
};

QTEST_MAIN(TstOvSelect)
#include "tst_ov_select.moc"
