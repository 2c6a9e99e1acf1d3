/*
 * Runs a filter panel made of OVMapFilterRow lines over a fake source and checks the one JSON map
 * it sends on apply, what it shows on opening, and what reset and closing leave behind.
 * MapPanelFixture puts the panel in a window over FakeMapSource, which holds the stored filter and
 * records each apply, reset and refresh. The panel reads through the source's getters when it
 * opens, so a test sets the stored filter first, then toggles the panel and only then types or
 * chooses. Most of the sending rules are rows of a table: a stored filter, a list of user steps
 * and the keys expected in the map.
 */
#include "../kit_test_util.h"
#include "support/test_support.h"

#include "ui/core/ui/windows/list/ov_filter_panel_frame.h"
#include "ui/core/ui/windows/list/ov_map_filter_panel.h"
#include "ui/core/widgets/ov_dropdown.h"
#include "ui/core/widgets/ov_picker_dialogs.h"
#include "utils/utils.h"

#include <QCalendarWidget>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>

namespace {

using Row = OVMapFilterRow;

// Lines shaped as a register's: plain, LIKE, a flagged line outside the LIKE
// set, a text-or-choice line, two dates and a choice-only line.
QList<Row> mapPanelRows()
{
    // The members are row key, label, text field, choice field, reference list, kind and a flag.
    // The status line has both a text and a choice field, so these seven lines stand for eight
    // keys in the map that is sent, a number applySendsOneMap() relies on.
    return {
        Row{"note", "Note", "note", {}, {}, Row::Kind::Text, false},
        Row{"patientName", "Ασθενής", "patientName", {}, {}, Row::Kind::Text, true},
        Row{"npsCode", "NPS", "npsCode", {}, {}, Row::Kind::Text, true},
        Row{"status", "Κατάσταση", "statusDescription", "status", "Status", Row::Kind::Text, true},
        Row{"createdFrom", "Δημιουργία Από", "createdFrom", {}, {}, Row::Kind::Date, false},
        Row{"createdTo", "Δημιουργία Έως", "createdTo", {}, {}, Row::Kind::Date, false},
        Row{"deletedMode", "Deleted", {}, "deletedMode", "DeletedMode", Row::Kind::Text, false},
    };
}

// The set names text fields and not row keys, hence statusDescription and not status. npsCode has
// its row flag set but is not in here, so its text is sent without percent signs.
const QSet<QString> kMapPanelLike{"patientName", "statusDescription"};

// A view model as the panel sees it: a flat stored filter, two reference
// lists of (code, description), and a record of what it was asked.
class FakeMapSource : public QObject, public OVMapFilterSource {
    Q_OBJECT
public:
    Json stored = Json::object();
    // resetFilter() puts these in place of the stored filter: two dates and no other key, so every
    // other line is empty after a reset.
    Json defaults{{"createdFrom", "2024-03-01"}, {"createdTo", "2024-03-09"}};
    QList<Json> applied;
    int resets = 0;
    int refreshes = 0;
    // Status has two entries with an empty code: one wholly blank, one with a description. They
    // drive the rules for blank choices and for a description that has no code.
    QHash<QString, QList<std::pair<QString, QString>>> lists{
        {"Status", {{"", ""}, {"OPEN", "Ανοικτό"}, {"SENT", "Απεσταλμένο"}, {"", "Χωρίς κωδικό"}}},
        {"DeletedMode", {{"ACTIVE", "ΟΧΙ"}, {"DELETED", "ΝΑΙ"}}},
    };

    QString getFilterValue(const QString &key) override { return json::textFormOf(stored, key.toStdString()); }
    // Gives the text a cell shows for a stored value. A date such as "2024-03-05T10:00:00" is cut
    // to its first 10 characters and shown as 05/03/2024, and a LIKE value "%καρδ%" loses its
    // percent signs. Anything else comes back as stored.
    QString displayFilterText(const QString &key, bool isDate, bool isLike) override
    {
        QString v = getFilterValue(key);
        // The length is tested first, so the look at position 4 stays inside the text. "χθες" has
        // only 4 characters, fails here and is shown as it is.
        if (isDate && v.size() >= 10 && v[4] == QLatin1Char('-'))
            return Utils::toUIDate(v.left(10));
        return isLike ? v.remove(QLatin1Char('%')) : v;
    }
    QStringList getRefDataItems(const QString &lookup) override
    {
        QStringList items;
        for (const auto &[code, description] : lists.value(lookup))
            items << description;
        return items;
    }
    QString getRefDataDescription(const QString &lookup, const QString &code) override
    {
        for (const auto &[c, description] : lists.value(lookup))
            if (!code.isEmpty() && c == code)
                return description;
        return QString();
    }
    // Gives nothing both for an unknown description and for one whose code is empty, so the caller
    // cannot tell the two apart from the result alone.
    std::optional<QString> codeOfDescription(const QString &lookup, const QString &description) override
    {
        for (const auto &[code, d] : lists.value(lookup))
            if (d == description && !code.isEmpty())
                return code;
        return std::nullopt;
    }
    void applyFilterValues(const Json &values) override
    {
        applied << values;
        // What was applied becomes the stored filter, so opening the panel again would show it.
        stored = values;
    }
    // Only replaces the stored filter and counts the call; no change signal is sent and no reload
    // is counted, so a refresh seen after a reset was asked for separately.
    void resetFilter() override
    {
        ++resets;
        stored = defaults;
    }
    void refreshList() override { ++refreshes; }
    QObject *filterSourceObject() override { return this; }
    QMetaObject::Connection connectFilterChanged(QObject *context, std::function<void()> onChanged) override
    {
        // The context object limits the life of the connection: Qt drops it when either the source
        // or the context is destroyed.
        return connect(this, &FakeMapSource::changed, context, std::move(onChanged));
    }

Q_SIGNALS:
    void changed();
};

void mapPanelType(QLineEdit *edit, const QString &text)
{
    edit->setFocus();
    typeText(edit, text);
}

// Picks the first item that matches query, as a user does in the pop-up.
void mapPanelChoose(OVDropdown *dd, const QString &query)
{
    dd->openPopup();
    // The search narrows the list first, so row 0 below is the first match and not the first entry
    // of the whole list.
    dd->applySearch(query);
    QListView *list = dd->listView();
    const QModelIndex first = list->model()->index(0, 0);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(first).center());
}

// A panel over the fake, in a window, with the open states it reported.
struct MapPanelFixture {
    TestWindow window{QSize(1200, 800)};
    // Members are destroyed in reverse order, so the source goes before the window; a panel still
    // living in the window then has to cope with its source being gone.
    FakeMapSource source;
    QList<bool> reported;
    OVMapFilterPanel *panel = nullptr;

    explicit MapPanelFixture(const Json &stored, bool open = false, bool fill = false)
    {
        source.stored = stored;
        OVMapFilterPanelOptions options;
        options.elementKey = QStringLiteral("kit");
        options.rows = mapPanelRows();
        options.likeKeys = kMapPanelLike;
        options.fill = fill;
        options.initiallyExpanded = open;
        // The callback keeps a pointer to this fixture, so a fixture must stay where it was built
        // and not be copied or moved.
        options.onExpandedChanged = [this](bool e) { reported << e; };
        panel = new OVMapFilterPanel(&source, options);
        window.nav->push(panel);
        window.window->show();
        // QVERIFY returns from the function it stands in, which a constructor permits because it
        // yields no value.
        QVERIFY(QTest::qWaitForWindowExposed(window.window.get()));
    }

    // Picks a day in a date line's calendar.
    void pickDate(const QString &rowKey, QDate day)
    {
        OVPanelDateCell *cell = panel->dateCell(rowKey);
        QVERIFY(cell);
        QTest::mouseClick(cell->calendarButton(), Qt::LeftButton);
        auto *d = openDialog<OVDateDialog>(window.window.get());
        QVERIFY(d);
        d->calendar()->setSelectedDate(day);
        d->accept();
        // The comparison is retried for a while, as the cell may take the day over only after the
        // dialog has closed. The cell shows dd/MM/yyyy, while the map is sent yyyy-MM-dd.
        QTRY_COMPARE(cell->text(), day.toString(QStringLiteral("dd/MM/yyyy")));
    }
};

// One user step on a line: type, choose, pick a day or clear a date.
struct MapPanelStep {
    // The kind decides which other members count: Type and Choose use text, Pick uses day,
    // ClearDate needs only the row.
    enum Kind { Type, Choose, Pick, ClearDate } kind;
    QString row;
    QString text;
    QDate day;
};

// The value a key is sent with; none for an explicit null.
using MapPanelSent = QList<std::pair<QString, std::optional<QString>>>;

} // namespace

// Needed for the test table to carry these types, and placed at global scope because the macro
// specialises a Qt template. The alias also hides commas that the macro would take for further
// arguments.
Q_DECLARE_METATYPE(QList<MapPanelStep>)
Q_DECLARE_METATYPE(MapPanelSent)

class TstOvMapFilterPanel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void applySendsOneMap_data();
    void applySendsOneMap();
    void openingShowsTheStoredFilter_data();
    void openingShowsTheStoredFilter();
    void openingDropsWhatWasNotApplied();
    void resetStaysOpenWithTheDefaultsAndReloads();
    void choiceListsLeaveBlanksOutAndFollowTheSource();
    void frameTakesTheInstanceSettings();
    void goneSourceIsLeftAlone();
};

void TstOvMapFilterPanel::applySendsOneMap_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QList<MapPanelStep>>("steps");
    QTest::addColumn<MapPanelSent>("sent");
    using S = MapPanelStep;
    // An empty optional stands for a key that must be present with a JSON null, which is not the
    // same as a key left out.
    const std::optional<QString> null;
    const QByteArray none = "{}";
    // The stored filter crosses the table as JSON text and is parsed again in the test, so Json
    // itself needs no metatype.
    auto map = [](const Json &j) { return QByteArray::fromStdString(j.dump()); };

    // Text for a field in the LIKE set is wrapped on both sides: καρδ is sent as %καρδ%.
    QTest::newRow("name part as a LIKE pattern")
        << none << QList<S>{{S::Type, "patientName", "καρδ", {}}} << MapPanelSent{{"patientName", "%καρδ%"}};
    // A percent sign typed anywhere switches the wrapping off, so the user's own pattern goes out
    // unchanged.
    QTest::newRow("a typed % is kept") << none << QList<S>{{S::Type, "patientName", "καρ%δ", {}}}
                                       << MapPanelSent{{"patientName", "καρ%δ"}};
    QTest::newRow("plain line sent as typed, trimmed")
        << none << QList<S>{{S::Type, "note", "  1234 ", {}}} << MapPanelSent{{"note", "1234"}, {"patientName", null}};
    QTest::newRow("flagged line outside the LIKE set is plain")
        << none << QList<S>{{S::Type, "npsCode", "Ν64", {}}} << MapPanelSent{{"npsCode", "Ν64"}};
    // The status line feeds two keys but only one of them at a time: typed text fills
    // statusDescription and nulls the code, a choice does the opposite.
    QTest::newRow("typed description: LIKE text, null code")
        << none << QList<S>{{S::Type, "status", "Ανοι", {}}}
        << MapPanelSent{{"statusDescription", "%Ανοι%"}, {"status", null}};
    QTest::newRow("chosen description: its code, null text")
        << none << QList<S>{{S::Choose, "status", "ανοι", {}}}
        << MapPanelSent{{"status", "OPEN"}, {"statusDescription", null}};
    // The last action decides. Here the code OPEN is chosen first, but the typing after it drops
    // the choice; the next row tries the reverse order.
    QTest::newRow("typing after a choice wins")
        << none << QList<S>{{S::Choose, "status", "ανοι", {}}, {S::Type, "status", "Απε", {}}}
        << MapPanelSent{{"statusDescription", "%Απε%"}, {"status", null}};
    QTest::newRow("choosing after typing empties the text")
        << none << QList<S>{{S::Type, "status", "Απε", {}}, {S::Choose, "status", "απεσ", {}}}
        << MapPanelSent{{"status", "SENT"}, {"statusDescription", null}};
    // The source finds no code for this description, and the line then sends an empty string, not
    // null, so a choice was still made.
    QTest::newRow("description without a code sends empty code")
        << none << QList<S>{{S::Choose, "status", "χωρίς", {}}} << MapPanelSent{{"status", ""}};
    QTest::newRow("picked date sent as yyyy-MM-dd")
        << none << QList<S>{{S::Pick, "createdFrom", {}, QDate(2024, 3, 5)}}
        << MapPanelSent{{"createdFrom", "2024-03-05"}, {"createdTo", null}};
    // With no steps the panel is only opened and applied. The first date loses its time on the
    // way: 2024-03-05T10:00:00 goes back as 2024-03-05.
    QTest::newRow("stored dates sent back as dates")
        << map(Json{{"createdFrom", "2024-03-05T10:00:00"}, {"createdTo", "2024-03-09"}}) << QList<S>{}
        << MapPanelSent{{"createdFrom", "2024-03-05"}, {"createdTo", "2024-03-09"}};
    QTest::newRow("cleared dates are nulls")
        << map(Json{{"createdFrom", "2024-03-01"}, {"createdTo", "2024-03-09"}})
        << QList<S>{{S::ClearDate, "createdFrom", {}, {}}, {S::ClearDate, "createdTo", {}, {}}}
        << MapPanelSent{{"createdFrom", null}, {"createdTo", null}};
    // Text that cannot be read as a date is neither dropped nor turned into null; it is returned
    // unchanged.
    QTest::newRow("unreadable stored date goes back as held")
        << map(Json{{"createdFrom", "χθες"}}) << QList<S>{} << MapPanelSent{{"createdFrom", "χθες"}};
    QTest::newRow("choice-only line: ΝΑΙ sends its code")
        << none << QList<S>{{S::Choose, "deletedMode", "ναι", {}}} << MapPanelSent{{"deletedMode", "DELETED"}};
    // An untouched filter must survive opening and applying: SENT is shown as its description and
    // sent as the code again, and %Πα% is shown as Πα and wrapped again.
    QTest::newRow("stored code kept as the choice")
        << map(Json{{"status", "SENT"}, {"patientName", "%Πα%"}}) << QList<S>{}
        << MapPanelSent{{"status", "SENT"}, {"statusDescription", null}, {"patientName", "%Πα%"}};
    QTest::newRow("nothing entered: every key null")
        << none << QList<S>{}
        << MapPanelSent{{"note", null},        {"patientName", null}, {"npsCode", null},    {"statusDescription", null},
                        {"status", null},      {"createdFrom", null}, {"createdTo", null}, {"deletedMode", null}};
}

void TstOvMapFilterPanel::applySendsOneMap()
{
    QFETCH(QByteArray, stored);
    QFETCH(QList<MapPanelStep>, steps);
    QFETCH(MapPanelSent, sent);
    MapPanelFixture f(Json::parse(stored.toStdString()));
    // Opens the panel, which loads the stored filter into the lines; the steps come after it
    // because opening would overwrite them.
    f.panel->toggle();
    for (const MapPanelStep &step : steps) {
        switch (step.kind) {
        case MapPanelStep::Type:
            mapPanelType(f.panel->textCell(step.row), step.text);
            break;
        case MapPanelStep::Choose:
            mapPanelChoose(f.panel->dropdown(step.row), step.text);
            break;
        case MapPanelStep::Pick:
            f.pickDate(step.row, step.day);
            break;
        case MapPanelStep::ClearDate:
            QTest::mouseClick(f.panel->dateCell(step.row)->clearButton(), Qt::LeftButton);
            break;
        }
    }
    QTest::mouseClick(f.panel->frame()->applyButton(), Qt::LeftButton);
    QCOMPARE(f.source.applied.size(), 1);
    const Json &map = f.source.applied[0];
    // Every line names each of its keys, as a value or an explicit null.
    for (const Row &row : mapPanelRows()) {
        if (row.hasText())
            QVERIFY2(map.contains(row.textField.toStdString()), qPrintable(row.textField));
        if (row.hasDropdown())
            QVERIFY2(map.contains(row.dropdownField.toStdString()), qPrintable(row.dropdownField));
    }
    // Seven lines with one key each, plus the second key of the status line. A key that no line
    // owns would raise the number.
    QCOMPARE(int(map.size()), 8);
    for (const auto &[key, value] : sent) {
        // Reading a const map requires that the key exists; the contains() checks above ensure
        // that for the keys of all lines.
        const Json &got = map[key.toStdString()];
        if (value)
            QCOMPARE(got, Json(value->toStdString()));
        else
            QVERIFY2(got.is_null(), qPrintable(key));
    }
    // Applying closes the panel, which is why the reported states are open and then closed.
    QVERIFY(!f.panel->isExpanded());
    QCOMPARE(f.reported, (QList<bool>{true, false}));
    // The panel leaves the reload to the source when it applies; only a reset asks for one.
    QCOMPARE(f.source.refreshes, 0);
}

void TstOvMapFilterPanel::openingShowsTheStoredFilter_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("stored");
    // The shown column is the text of the line's cell and the choice column its selected
    // description. For deletedMode, which has no text field, the first is always empty.
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("choice");
    QTest::newRow("LIKE value without %") << "patientName" << "%καρδ%" << "καρδ" << "";
    QTest::newRow("plain value keeps %") << "note" << "12%" << "12%" << "";
    QTest::newRow("stored day as dd/MM/yyyy") << "createdFrom" << "2024-03-05" << "05/03/2024" << "";
    QTest::newRow("unreadable date as held") << "createdTo" << "χθες" << "χθες" << "";
    QTest::newRow("code shown as its description") << "deletedMode" << "DELETED" << "" << "ΝΑΙ";
    QTest::newRow("unknown code: no choice") << "deletedMode" << "LOST" << "" << "";
}

void TstOvMapFilterPanel::openingShowsTheStoredFilter()
{
    QFETCH(QString, key);
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    QFETCH(QString, choice);
    MapPanelFixture f(Json::object());
    // The filter is replaced after the panel was built but before it is opened, so a match proves
    // that opening reads the source and not a copy taken at construction.
    f.source.stored = Json{{key.toStdString(), stored.toStdString()}};
    f.panel->toggle();
    QCOMPARE(f.panel->cellText(key), shown);
    QCOMPARE(f.panel->chosenDescription(key).value_or(QString()), choice);
    if (OVDropdown *dd = f.panel->dropdown(key))
        QCOMPARE(dd->selectedText(), choice);
}

void TstOvMapFilterPanel::openingDropsWhatWasNotApplied()
{
    MapPanelFixture f(Json{{"patientName", "%Πα%"}});
    f.panel->toggle();
    mapPanelType(f.panel->textCell("patientName"), QStringLiteral("ξ"));
    mapPanelChoose(f.panel->dropdown("status"), QStringLiteral("ανοι"));
    // Closes the panel without applying, leaving typed text and a choice behind.
    f.panel->toggle();
    // The filter changed elsewhere while the panel was closed.
    f.source.stored = Json{{"note", "77"}};
    f.panel->toggle();
    // The third toggle opened the panel again, and it must show only the filter stored by then:
    // the note 77, with no trace of the typed name or the chosen status.
    QCOMPARE(f.panel->cellText("patientName"), QString());
    QCOMPARE(f.panel->cellText("note"), QStringLiteral("77"));
    QVERIFY(!f.panel->chosenDescription("status"));
    QVERIFY(!f.panel->dropdown("status")->hasSelection());
    QCOMPARE(f.reported, (QList<bool>{true, false, true}));
    QVERIFY(f.source.applied.isEmpty());
}

void TstOvMapFilterPanel::resetStaysOpenWithTheDefaultsAndReloads()
{
    MapPanelFixture f(Json{{"note", "5"}, {"deletedMode", "DELETED"}});
    f.panel->toggle();
    mapPanelType(f.panel->textCell("patientName"), QStringLiteral("ΑΒ"));
    QTest::mouseClick(f.panel->frame()->resetButton(), Qt::LeftButton);
    QVERIFY(f.panel->isExpanded());
    QCOMPARE(f.source.resets, 1);
    // The reset and the reload are two separate calls on the source, one of each.
    QCOMPARE(f.source.refreshes, 1);
    QCOMPARE(f.panel->cellText("note"), QString());
    QCOMPARE(f.panel->cellText("patientName"), QString());
    // The defaults are shown at once in the panel that stayed open: 2024-03-01 appears as
    // 01/03/2024.
    QCOMPARE(f.panel->cellText("createdFrom"), QStringLiteral("01/03/2024"));
    QCOMPARE(f.panel->cellText("createdTo"), QStringLiteral("09/03/2024"));
    // The defaults have no deletedMode, so the earlier choice DELETED must be gone.
    QVERIFY(!f.panel->dropdown("deletedMode")->hasSelection());
    QCOMPARE(f.reported, QList<bool>{true});
    QVERIFY(f.source.applied.isEmpty());
}

void TstOvMapFilterPanel::choiceListsLeaveBlanksOutAndFollowTheSource()
{
    MapPanelFixture f(Json::object());
    f.panel->toggle();
    OVDropdown *dd = f.panel->dropdown("status");
    QStringList texts;
    for (const auto &e : dd->entries())
        texts << e.text;
    // Of the four source entries only the wholly blank one is left out. The one with a description
    // but no code stays, so the test for blank looks at the description.
    QCOMPARE(texts, (QStringList{"Ανοικτό", "Απεσταλμένο", "Χωρίς κωδικό"}));
    // Reference data that arrives later reaches the open panel; typing stays.
    mapPanelType(f.panel->textCell("note"), QStringLiteral("9"));
    f.source.lists["Status"].append(std::pair<QString, QString>("LATE", "Καθυστερημένο"));
    Q_EMIT f.source.changed();
    // The three entries shown before plus the new one. The list is refilled on the change signal,
    // while the text typed into the note line is kept.
    QCOMPARE(dd->entries().size(), 4);
    QCOMPARE(f.panel->cellText("note"), QStringLiteral("9"));
    // A line has only the cells its fields call for, so these accessors give null for the others
    // and callers must check.
    QVERIFY(!f.panel->textCell("deletedMode"));
    QVERIFY(!f.panel->dateCell("deletedMode"));
    QVERIFY(!f.panel->dropdown("note"));
}

void TstOvMapFilterPanel::frameTakesTheInstanceSettings()
{
    {
        // The inner block destroys the first window and its panel before the second fixture shows
        // its own.
        MapPanelFixture f(Json::object());
        OVFilterPanelFrame *frame = f.panel->frame();
        // The element key "kit" is the prefix of all these object names, which keeps several
        // panels apart.
        QCOMPARE(frame->closedPlaceholder()->objectName(), QStringLiteral("kit_filters_closed"));
        QVERIFY(!frame->openCard()->isVisible());
        QTest::mouseClick(frame->toggleCard(), Qt::LeftButton);
        QCOMPARE(frame->toggleSubtitle()->text(), QStringLiteral("Απόκρυψη"));
        QCOMPARE(frame->openCard()->objectName(), QStringLiteral("kit_filters_open"));
        QCOMPARE(frame->linesArea()->maximumHeight(), 420);
        QCOMPARE(frame->labelWidth(), 240);
        QVERIFY(f.panel->findChild<QLineEdit *>("kit_filter_text_patientName"));
        QVERIFY(f.panel->findChild<OVDropdown *>("kit_filter_dropdown_status"));
        const auto labels = frame->openCard()->findChildren<QLabel *>();
        bool found = false;
        for (QLabel *l : labels)
            if (l->text() == u"Ασθενής") {
                found = true;
                // The width is retried, since the layout may settle only after the opened card is
                // shown.
                QTRY_COMPARE(l->width(), 240);
            }
        QVERIFY(found);
        QTRY_VERIFY(!frame->openCard()->graphicsEffect()); // the fade has ended
        // A line's missing cell is empty room as high as its text cell.
        QLineEdit *note = f.panel->findChild<QLineEdit *>("kit_filter_text_note");
        QVERIFY(note);
        QWidget *room = nullptr;
        for (QWidget *w : note->parentWidget()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            if (w != note && !qobject_cast<QLabel *>(w))
                room = w;
        QVERIFY(room);
        QTRY_COMPARE(room->height(), note->height());
        saveForGallery(f.window.window.get(), QStringLiteral("map_filter_panel_open"));
    }
    // The arguments are open from the start and fill. The opening state is a setting and not a
    // user action, so it is not reported.
    MapPanelFixture filled(Json::object(), true, true);
    QVERIFY(filled.panel->isExpanded());
    QVERIFY(filled.reported.isEmpty());
    // A filling panel has no cap on the height of its lines; QWIDGETSIZE_MAX is Qt's value for no
    // maximum, against 420 in the panel above.
    QCOMPARE(filled.panel->frame()->linesArea()->maximumHeight(), QWIDGETSIZE_MAX);
    // The owner rebuilding with another start-open value closes it, silently.
    filled.panel->setInitiallyExpanded(false);
    QVERIFY(!filled.panel->isExpanded());
    QVERIFY(filled.reported.isEmpty());
}

void TstOvMapFilterPanel::goneSourceIsLeftAlone()
{
    MapPanelFixture f(Json{{"note", "5"}});
    auto *other = new FakeMapSource;
    other->stored = Json{{"note", "6"}};
    f.panel->setSource(other);
    // Changing the source is picked up at once, even though the panel is still closed.
    QCOMPARE(f.panel->cellText("note"), QStringLiteral("6"));
    // The source is deleted while the panel still uses it. Opening, reset and apply below must all
    // get by without it, and apply must still close the panel.
    delete other;
    f.panel->toggle();
    QTest::mouseClick(f.panel->frame()->resetButton(), Qt::LeftButton);
    QTest::mouseClick(f.panel->frame()->applyButton(), Qt::LeftButton);
    QVERIFY(!f.panel->isExpanded());
    // The first source is still alive, but the panel was moved off it, so nothing may be sent
    // there when the second one is gone.
    QVERIFY(f.source.applied.isEmpty());
}

QTEST_MAIN(TstOvMapFilterPanel)
#include "tst_ov_map_filter_panel.moc"
