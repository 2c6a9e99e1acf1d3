/*
 * Checks the register editor page, its toolbar and the adapter that links the page to a view
 * model. The page pulls values and drop-down items through the callbacks of an OVEditorSource,
 * while edits go the other way through editText and editChoice. A test opens a section before
 * adding fields to it, then calls refreshFields() to bring the values in; the source's revision
 * tells the page whether the drop-down lists need fetching again. Running commands put a veil over
 * the form and disable toolbar buttons, and the toolbar is also tested alone through follow().
 */
#include "section_heading_check.h"

#include "ui/core/ui/ov_display_field.h"
#include "ui/core/ui/ov_message_card.h"
#include "ui/core/ui/ov_select.h"
#include "ui/core/ui/ov_text_form_field.h"
#include "ui/core/ui/windows/editor/ov_editor_toolbar.h"
#include "ui/core/ui/windows/editor/ov_register_editor_page.h"
#include "ui/core/themes/ov_theme.h"
#include "ui/core/widgets/ov_date_pickers.h"
#include "utils/command.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QTimer>
#include <qcorotimer.h>

namespace {

// What the page asked its source, and what the source answers.
struct EditorPageSource {
    // A key that is missing here reads as empty text.
    QHash<QString, QString> values;
    // A test raises this to say that the lists were replaced; it is read only by a source made
    // with counted set to true.
    int revision = 0;
    // Goes up on each request for items, whichever key is asked for, so it measures how often the
    // page fetches.
    int itemCalls = 0;
    QStringList edits;

    // The callbacks capture this, so the object has to outlive the page that uses them; the tests
    // declare it before the page.
    OVEditorSource source(bool counted)
    {
        OVEditorSource s;
        s.value = [this](const QString &key) { return values.value(key); };
        s.items = [this](const QString &) {
            ++itemCalls;
            return QList<Enum>{Enum(QStringLiteral("Α"), json::fromText(QStringLiteral("1"))),
                               Enum(QStringLiteral("Β"), json::fromText(QStringLiteral("2")))};
        };
        // Empty text selects nothing, "1" gives Α, and other text gives Β carrying that text as
        // its value, so "2" selects the second item.
        s.itemForValue = [](const QString &, const QString &text) -> std::optional<Enum> {
            if (text.isEmpty())
                return std::nullopt;
            return Enum(text == u"1" ? QStringLiteral("Α") : QStringLiteral("Β"), json::fromText(text));
        };
        // Left unset otherwise, which is how a source says that it does not count its
        // replacements.
        if (counted)
            s.revision = [this] { return revision; };
        s.editText = [this](const QString &key, const QString &text) { edits << key + QLatin1Char('=') + text; };
        return s;
    }
};

// View models of the two ways an editor takes an edit: a text that may be
// absent, and a JSON value.
struct OptionalTextRecord {
    QStringList edits;
    QString getValue(const QString &) const { return QString(); }
    QList<Enum> getItems(const QString &) const { return {}; }
    std::optional<Enum> getItemForValue(const QString &, const QString &) const { return std::nullopt; }
    bool hasUnsavedEdits() const { return !edits.isEmpty(); }
    void updateField(const QString &key, const std::optional<QString> &value)
    {
        edits << key + QLatin1Char('=') + (value ? *value : QStringLiteral("<none>"));
    }
};
// Values are recorded as dumped JSON, so a text keeps its quotes and null stands bare: "1" as
// text, 1 as a number and null all look different in the result.
struct JsonRecord {
    QStringList edits;
    QString getValue(const QString &) const { return QString(); }
    QList<Enum> getItems(const QString &) const { return {}; }
    std::optional<Enum> getItemForValue(const QString &, const QString &) const { return std::nullopt; }
    bool hasUnsavedEdits() const { return !edits.isEmpty(); }
    void updateField(const QString &key, const Json &value) { edits << key + QLatin1Char('=') + QString::fromStdString(value.dump()); }
};

// Sends the same four edits through either kind of record. The expected lists depend on their
// order here.
template <typename VM>
QStringList editsThroughSource()
{
    auto vm = std::make_shared<VM>();
    const OVEditorSource s = ovEditorSourceOf(vm);
    s.editText(QStringLiteral("Name"), QStringLiteral("Άννα"));
    s.editChoice(QStringLiteral("Clinic"), Enum(QStringLiteral("Α"), json::fromText(QStringLiteral("1"))));
    // No item at all: the choice was cleared. The call after it passes an item that exists but
    // carries no value, which a record of optional texts must tell apart.
    s.editChoice(QStringLiteral("Clinic"), std::nullopt);
    // The empty item of a list whose empty choice stands for no value.
    s.editChoice(QStringLiteral("Deleted"), Enum(QString(), std::nullopt));
    return vm->edits;
}

} // namespace

class TstOvRegisterEditorPage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A keystroke refreshes the page: the drop-downs get their items again
    // only when the lists were replaced (or always, for a source that does
    // not count its replacements).
    void dropDownsFollowTheRevision_data()
    {
        QTest::addColumn<bool>("counted");
        QTest::addColumn<int>("afterTwoRefreshes");
        QTest::addColumn<int>("afterNewLists");
        // The first refresh fetches and the second finds the revision unchanged, giving 1; the
        // raised revision then brings one more fetch.
        QTest::newRow("counted") << true << 1 << 2;
        // With no revision to compare, each of the three refreshes fetches: 2 after two, 3 after
        // the third.
        QTest::newRow("not counted") << false << 2 << 3;
    }
    void dropDownsFollowTheRevision()
    {
        QFETCH(bool, counted);
        QFETCH(int, afterTwoRefreshes);
        QFETCH(int, afterNewLists);
        EditorPageSource src;
        src.values.insert(QStringLiteral("Clinic"), QStringLiteral("2"));
        OVRegisterEditorPage page(QStringLiteral("Τίτλος"), QStringLiteral("form"), new OVEditorToolbar, src.source(counted));
        page.addSection(QStringLiteral("Ενότητα"));
        page.addField({QStringLiteral("Clinic"), QStringLiteral("Κλινική"), OVEditorFieldKind::Select, QStringLiteral("Clinic")});
        page.refreshFields();
        page.refreshFields();
        QCOMPARE(src.itemCalls, afterTwoRefreshes);
        ++src.revision;
        page.refreshFields();
        QCOMPARE(src.itemCalls, afterNewLists);
        auto *select = qobject_cast<ui::OVSelect *>(page.fieldWidget(QStringLiteral("Clinic")));
        QVERIFY(select);
        QVERIFY(select->selectedItem());
        // The selection is still the record's "2" after the items were replaced.
        QCOMPARE(select->selectedItem()->valueText(), QStringLiteral("2"));
    }

    // Sections: a heading in the title size as a direct child of the form,
    // three columns, and a field over the whole width on a row of its own.
    void sectionsAndColumns()
    {
        EditorPageSource src;
        src.values.insert(QStringLiteral("Born"), QStringLiteral("2015-03-04T00:00:00"));
        src.values.insert(QStringLiteral("Name"), QStringLiteral("ΠΑΠΑΔΟΠΟΥΛΟΣ"));
        OVRegisterEditorPage page(QStringLiteral("Τίτλος"), QStringLiteral("form"), new OVEditorToolbar, src.source(true));
        page.addMessageCard(QStringLiteral("Αποτυχία"), Qt::red);
        page.addSection(QStringLiteral("Πρώτη"), QStringLiteral("editorSection"));
        page.addField({QStringLiteral("Name"), QStringLiteral("Όνομα"), OVEditorFieldKind::Display});
        page.addField({QStringLiteral("Born"), QStringLiteral("Γέννηση"), OVEditorFieldKind::IsoDate});
        // The test supplies both the widget and the function that shows a value in it. The "!"
        // added to the value proves that the function was called even when the value is empty.
        auto *wide = new QLabel;
        QString shownWide;
        page.addCustomField(QStringLiteral("Notes"), wide, [&shownWide](const QString &v) { shownWide = v + u'!'; },
                            OVRegisterEditorPage::kColumns);
        page.addSection(QStringLiteral("Δεύτερη"), QStringLiteral("editorSection"));
        page.refreshFields();

        QStringList headings;
        // The search stops at direct children, so labels deeper down, such as those inside the
        // fields, do not count as headings.
        for (QLabel *l : page.form()->findChildren<QLabel *>(Qt::FindDirectChildrenOnly))
            headings << l->text();
        QCOMPARE(headings, (QStringList{"Πρώτη", "Δεύτερη"}));
        verifySectionHeadings(&page, QStringLiteral("editorSection"));
        QCOMPARE(page.fieldKeys(), (QStringList{"Name", "Born", "Notes"}));

        auto *grid = qobject_cast<QGridLayout *>(page.fieldWidget(QStringLiteral("Name"))->parentWidget()->layout());
        QVERIFY(grid);
        // The starting values differ from the expected ones, so a widget that is not in the grid
        // cannot pass by accident.
        int row = -1, column = -1, rowSpan = 0, columnSpan = 0;
        grid->getItemPosition(grid->indexOf(wide), &row, &column, &rowSpan, &columnSpan);
        // Name and Born take the first two columns of row 0. Notes needs all three, so it moves to
        // row 1 and starts at column 0.
        QCOMPARE(row, 1);
        QCOMPARE(column, 0);
        QCOMPARE(columnSpan, OVRegisterEditorPage::kColumns);
        QCOMPARE(wide->objectName(), QStringLiteral("field_Notes"));
        // The source has no value for Notes, so the setter got empty text and added its mark.
        QCOMPARE(shownWide, QStringLiteral("!"));

        QCOMPARE(qobject_cast<OVDisplayField *>(page.fieldWidget(QStringLiteral("Name")))->valueLabel()->text(),
                 QStringLiteral("ΠΑΠΑΔΟΠΟΥΛΟΣ"));
        auto *born = qobject_cast<ui::OVDatePicker *>(page.fieldWidget(QStringLiteral("Born")));
        QVERIFY(born);
        // The stored ISO date and time is shown as day/month/year, without the time.
        QCOMPARE(born->value(), QStringLiteral("04/03/2015"));
        // A card that has been given no lines stays hidden.
        QCOMPARE(page.messageCard(QStringLiteral("Αποτυχία"))->isHidden(), true);
    }

    // A register whose fields follow the record's mode builds them anew: the
    // message cards stay, the new fields are in place and showing their
    // values at once, and the new drop-downs get their items though the
    // lists have not changed.
    void sectionsBuiltAnew()
    {
        EditorPageSource src;
        src.values.insert(QStringLiteral("Name"), QStringLiteral("ΠΑΠΑΔΟΠΟΥΛΟΣ"));
        src.values.insert(QStringLiteral("Clinic"), QStringLiteral("1"));
        OVRegisterEditorPage page(QStringLiteral("Τίτλος"), QStringLiteral("form"), new OVEditorToolbar, src.source(true));
        OVMessageCard *card = page.addMessageCard(QStringLiteral("Σφάλματα"), OVMessageKind::Errors);
        page.addSection(QStringLiteral("Πρώτη"), QStringLiteral("editorSection"));
        page.addField({QStringLiteral("Name"), QStringLiteral("Όνομα"), OVEditorFieldKind::Display});
        page.addField({QStringLiteral("Clinic"), QStringLiteral("Κλινική"), OVEditorFieldKind::Select, QStringLiteral("Clinic")});
        page.resize(900, 700);
        page.show();
        page.refreshFields();
        QCOMPARE(src.itemCalls, 1);
        // Watches the old widget through its two stages: hidden by clearSections(), then deleted
        // once the deferred deletion runs.
        QPointer<QWidget> oldName = page.fieldWidget(QStringLiteral("Name"));

        page.clearSections();
        page.addSection(QStringLiteral("Άλλη"), QStringLiteral("editorSection"));
        page.addField({QStringLiteral("Name"), QStringLiteral("Όνομα"), OVEditorFieldKind::Text, QString(), true});
        page.addField({QStringLiteral("Clinic"), QStringLiteral("Κλινική"), OVEditorFieldKind::Select, QStringLiteral("Clinic")});

        // The same card object must survive, not a new one with the same title.
        QCOMPARE(page.messageCards(), QList<OVMessageCard *>{card});
        QCOMPARE(page.fieldKeys(), (QStringList{"Name", "Clinic"}));
        // The old field still exists here, so being hidden is what keeps it from showing beside
        // its replacement.
        QVERIFY(oldName && !oldName->isVisibleTo(&page));
        auto *name = qobject_cast<OVTextFormField *>(page.fieldWidget(QStringLiteral("Name")));
        QVERIFY(name);
        // Read before the next refreshFields(): addField() itself has to fill a field added after
        // the page was first refreshed.
        QCOMPARE(name->text(), QStringLiteral("ΠΑΠΑΔΟΠΟΥΛΟΣ"));
        QVERIFY(name->isVisibleTo(&page));
        QCOMPARE(name->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
        page.refreshFields();
        // One fetch for the old drop-down and one for the new. The revision never changed, so a
        // check of the revision alone would have left the new drop-down without items.
        QCOMPARE(src.itemCalls, 2);
        auto *clinic = qobject_cast<ui::OVSelect *>(page.fieldWidget(QStringLiteral("Clinic")));
        QVERIFY(clinic && clinic->selectedItem());
        QCOMPARE(clinic->selectedItem()->valueText(), QStringLiteral("1"));

        // Deferred deletions are not carried out by themselves while the test function runs
        // outside an event loop, so they are sent by hand. Until then findChildren() could still
        // find the old heading, hidden or not.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!oldName);
        QStringList headings;
        for (QLabel *l : page.form()->findChildren<QLabel *>(Qt::FindDirectChildrenOnly))
            headings << l->text();
        QCOMPARE(headings, QStringList{"Άλλη"});
    }

    // Each card takes the colour of what it holds and, in page order, its lines.
    void messageCardsByKind()
    {
        OVTheme::apply(*qApp);
        EditorPageSource src;
        OVRegisterEditorPage page(QStringLiteral("Τίτλος"), QStringLiteral("form"), new OVEditorToolbar, src.source(true));
        OVMessageCard *errors = page.addMessageCard(QStringLiteral("Σφάλματα"), OVMessageKind::Errors);
        OVMessageCard *warnings = page.addMessageCard(QStringLiteral("Προειδοποιήσεις"), OVMessageKind::Warnings);
        OVMessageCard *info = page.addMessageCard(QStringLiteral("Πληροφορίες"), OVMessageKind::Info);
        QCOMPARE(errors->background(), OVColors::errorContainer());
        QCOMPARE(warnings->background(), OVColors::tertiaryContainer());
        QCOMPARE(info->background(), OVColors::secondaryContainer());
        // The lists are matched to the cards by the order in which the cards were added: errors,
        // warnings, info. The empty second list leaves the warnings card hidden.
        page.showMessages({{QStringLiteral("α")}, {}, {QStringLiteral("β"), QStringLiteral("γ")}});
        QCOMPARE(errors->lines(), QStringList{"α"});
        QVERIFY(warnings->lines().isEmpty());
        QVERIFY(warnings->isHidden());
        QCOMPARE(info->lines(), (QStringList{"β", "γ"}));
    }

    // An edit reaches the view model in the form it takes: a cleared choice is
    // no value, or null for a record of JSON values.
    void editsInTheViewModelsTerms()
    {
        // The cleared Clinic arrives as no value, while the valueless item chosen for Deleted
        // arrives as empty text.
        QCOMPARE(editsThroughSource<OptionalTextRecord>(),
                 (QStringList{"Name=Άννα", "Clinic=1", "Clinic=<none>", "Deleted="}));
        // For JSON both the cleared choice and the valueless item become null, and the choice "1"
        // stays a text, as its quotes show.
        QCOMPARE(editsThroughSource<JsonRecord>(),
                 (QStringList{"Name=\"Άννα\"", "Clinic=\"1\"", "Clinic=null", "Deleted=null"}));
    }

    // The veil covers the form while a command runs; the toolbar stays in reach.
    void veilCoversTheFormOnly()
    {
        // Both the flag and the command are locals that the coroutine depends on, so the flag is
        // declared first and the command is let finish before the test ends.
        bool released = false;
        Command0<Unit> held([&released]() -> QCoro::Task<Result<Unit>> {
            // Looks at the flag every 5 ms and gives the event loop back in between, so the page
            // can react while the command counts as running.
            while (!released) {
                QTimer t;
                t.start(5);
                co_await t;
            }
            co_return Result<Unit>(Ok<Unit>{});
        });
        EditorPageSource src;
        auto *toolbar = new OVEditorToolbar;
        toolbar->addSaveAndReload();
        OVRegisterEditorPage page(QStringLiteral("Τίτλος"), QStringLiteral("form"), toolbar, src.source(true));
        page.setBusyCommands({&held});
        page.resize(800, 600);
        page.show();
        QVERIFY(!page.veil());
        held.execute();
        // execute() returns while the command is still held, so the veil is waited for instead of
        // expected at once.
        QTRY_VERIFY(page.veil());
        QCOMPARE(page.veil()->parentWidget(), page.scrollArea());
        // The veil and the scroll area have different parents, so both are mapped to the page's
        // coordinates before they are compared.
        const QRect veilRect(page.veil()->mapTo(&page, QPoint(0, 0)), page.veil()->size());
        const QRect formRect(page.scrollArea()->mapTo(&page, QPoint(0, 0)), page.scrollArea()->size());
        QCOMPARE(veilRect, formRect);
        QVERIFY(!veilRect.intersects(QRect(toolbar->mapTo(&page, QPoint(0, 0)), toolbar->size())));
        // Saving waits for the command: the record it would send is not there
        // yet; nor is a reload read in beside it.
        QVERIFY(!toolbar->saveButton()->isEnabled());
        QVERIFY(!toolbar->reloadButton()->isEnabled());
        // The coroutine sees this at its next tick and completes, after which the veil goes and
        // both buttons come back.
        released = true;
        QTRY_VERIFY(!page.veil());
        QVERIFY(toolbar->saveButton()->isEnabled());
        QVERIFY(toolbar->reloadButton()->isEnabled());
    }

    // The buttons wrap onto a further line instead of widening the page.
    void toolbarWraps()
    {
        OVEditorToolbar toolbar;
        toolbar.addSaveAndReload();
        toolbar.addDeleteAndRestore();
        QCOMPARE(toolbar.buttons().size(), 4);
        // 2000 pixels is taken as wide enough for all four buttons, which gives the height of a
        // single line. A width of one Save button plus 20 cannot hold them, so the height must
        // grow.
        const int oneLine = toolbar.heightForWidth(2000);
        QVERIFY(toolbar.heightForWidth(toolbar.saveButton()->sizeHint().width() + 20) > oneLine);
    }

    void toolbarFollowsTheRecord_data()
    {
        QTest::addColumn<bool>("existing");
        QTest::addColumn<bool>("deleted");
        QTest::addColumn<bool>("busy");
        QTest::addColumn<QString>("lock");
        QTest::addColumn<bool>("deleteShown");
        QTest::addColumn<bool>("restoreShown");
        QTest::addColumn<bool>("saveEnabled");
        QTest::addColumn<bool>("reloadEnabled");
        // A record not stored yet has nothing to delete or restore, so neither button shows.
        QTest::newRow("new") << false << false << false << QString() << false << false << true << true;
        QTest::newRow("stored") << true << false << false << QString() << true << false << true << true;
        QTest::newRow("deleted") << true << true << false << QString() << false << true << true << true;
        // Being busy disables Save and Reload but does not change which buttons are shown.
        QTest::newRow("busy") << true << false << true << QString() << true << false << false << false;
        // A lock stops only saving; Reload stays enabled.
        QTest::newRow("locked") << true << false << false << QStringLiteral("Χωρίς κωδικό") << true << false << false
                                << true;
    }
    void toolbarFollowsTheRecord()
    {
        QFETCH(bool, existing);
        QFETCH(bool, deleted);
        QFETCH(bool, busy);
        QFETCH(QString, lock);
        QFETCH(bool, deleteShown);
        QFETCH(bool, restoreShown);
        QFETCH(bool, saveEnabled);
        QFETCH(bool, reloadEnabled);
        OVEditorToolbar toolbar;
        toolbar.addSaveAndReload();
        toolbar.addDeleteAndRestore();
        // isVisible() is true only for widgets whose parents are shown too, so without this the
        // visibility checks would fail.
        toolbar.show();
        // Puts the toolbar in a busy and locked state first, so the second call must undo whatever
        // the row does not ask for, down to the "x" left as the tooltip.
        toolbar.follow({existing, deleted, true, QStringLiteral("x")});
        toolbar.follow({existing, deleted, busy, lock});
        QCOMPARE(toolbar.deleteButton()->isVisible(), deleteShown);
        QCOMPARE(toolbar.restoreButton()->isVisible(), restoreShown);
        QCOMPARE(toolbar.saveButton()->isEnabled(), saveEnabled);
        QCOMPARE(toolbar.reloadButton()->isEnabled(), reloadEnabled);
        // The reason for the lock is the tooltip of the Save button, and an empty lock clears it.
        QCOMPARE(toolbar.saveButton()->toolTip(), lock);
    }
};

QTEST_MAIN(TstOvRegisterEditorPage)
#include "tst_ov_register_editor_page.moc"
