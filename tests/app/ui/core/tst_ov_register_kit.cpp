/*
 * Checks the lookup tables, envelope messages, form veil, page loading, editor opening and time
 * field of the register kit, with one Qt Test slot per behaviour. A slot ending in _data fills a
 * table, and the slot of the same name runs once per row and reads it with QFETCH. Asynchronous
 * helpers are started first, looked at while they are suspended, and then let go and driven to
 * their end with QCoro::waitFor or await. That order matters: a wait placed before the release or
 * the pop it depends on would not return.
 */
#include "kit_test_util.h"
#include "list/fake_list_view_model.h"

#include "support/test_support.h"
#include "ui/core/themes/ov_theme.h"
#include "ui/core/ui/ov_editor_opener.h"
#include "ui/core/ui/ov_form_veil.h"
#include "ui/core/ui/ov_message_card.h"
#include "ui/core/ui/ov_progress.h"
#include "models/dropdown_record.h"
#include "ui/core/view_model/ov_choice_items.h"
#include "ui/core/view_model/ov_envelope_messages.h"
#include "ui/core/view_model/ov_kept_action.h"
#include "ui/core/view_model/ov_ref_table.h"
#include "ui/core/view_model/ov_register_load.h"
#include "ui/core/widgets/ov_editor_time_field.h"
#include "ui/core/widgets/ov_picker_dialogs.h"
#include "models/grid/grid_envelope.h"
#include "utils/command.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>
#include <QToolButton>
#include <qcorotimer.h>

namespace {

QList<Enum> kitItems(const QList<std::pair<QString, QString>> &pairs)
{
    QList<Enum> out;
    for (const auto &[d, v] : pairs)
        out << Enum(d, json::fromText(v));
    return out;
}

// Items as "description|value", "-" for a part that is absent.
QStringList kitItemTexts(const QList<Enum> &items)
{
    QStringList out;
    // An absent part and an empty one print differently: "Βήτα|-" is an item with no value,
    // "Βήτα|" one whose value is empty text. The expected rows below rely on that.
    for (const Enum &e : items)
        out << e.description.value_or(QStringLiteral("-")) + QLatin1Char('|') + (e.value ? e.valueText() : QStringLiteral("-"));
    return out;
}

// A command whose run lasts until release() is called.
struct HeldCommand {
    // Read by the command's loop on each round. Set it before waiting for the run, or the wait
    // does not end.
    bool released = false;
    // The closure holds this, so the struct has to stay where it is, neither moved nor destroyed,
    // until its run has finished.
    Command0<Unit> command{[this]() -> QCoro::Task<Result<Unit>> {
        while (!released) {
            // Awaiting a timer hands control back to the event loop for about 5 ms a round. A loop
            // without the await would block the thread, and released could never be set.
            QTimer t;
            t.start(5);
            co_await t;
        }
        co_return Result<Unit>(Ok<Unit>{});
    }};
};

} // namespace

// The class has no fields, so the slots share only process-wide state: the signed-in user, which
// the opener test puts back, and the UI host, which openerWithoutNavigator removes. A slot that
// needs a window builds its own TestWindow.
class TstOvRegisterKit : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void refTableOrdersByCodeUnits()
    {
        OVRefTable t;
        // Six lookups give five descriptions, because "  Άλφα " is trimmed to "Άλφα" and so meets
        // the item with id 1. The order of the list counts here: id 6 comes later and takes the
        // description over.
        t.setLookups("Clinic", {GridLookup{"3", "Ωτορινολαρυγγολογική"}, GridLookup{"1", "Άλφα"},
                                GridLookup{"2", "alpha"}, GridLookup{"4", "Alpha"}, GridLookup{"5", "Βήτα"},
                                GridLookup{"6", "  Άλφα "}});
        // The empty description first, then plain UTF-16 order: Latin upper,
        // Latin lower, accented Greek capitals, Greek capitals.
        QCOMPARE(t.items("Clinic"), (QStringList{"", "Alpha", "alpha", "Άλφα", "Βήτα", "Ωτορινολαρυγγολογική"}));
        QCOMPARE(t.items("Unknown"), QStringList());
        // A later item with the same (trimmed) description wins.
        QCOMPARE(t.valueOf("Clinic", "Άλφα"), std::optional<QString>("6"));
        // The empty choice has a value of its own, the empty text, while a description that is not
        // in the list has none at all.
        QCOMPARE(t.valueOf("Clinic", ""), std::optional<QString>(""));
        QCOMPARE(t.valueOf("Clinic", "Γάμμα"), std::nullopt);
    }

    void refTableDescribes_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty") << "" << "";
        QTest::newRow("code") << "7" << "Παθολογική";
        QTest::newRow("description") << "Παθολογική" << "Παθολογική";
        // The percent signs are set aside to find the item, and the bare description comes back.
        // When nothing matches, as with "%8%", the text is returned with its signs.
        QTest::newRow("like description") << "%Παθολογική%" << "Παθολογική";
        QTest::newRow("unknown code") << "8" << "8";
        QTest::newRow("unknown like text kept whole") << "%8%" << "%8%";
        QTest::newRow("enum item") << "Y" << "ΝΑΙ";
    }
    void refTableDescribes()
    {
        QFETCH(QString, value);
        QFETCH(QString, expected);
        OVRefTable t;
        t.setLookups("Clinic", {GridLookup{"7", "Παθολογική"}});
        t.setEnums("YesNo", kitItems({{"ΝΑΙ", "Y"}, {"ΟΧΙ", "N"}}));
        // Just the "Y" row reads the enum list. The others go to the lookup list, so both kinds of
        // list pass through the same description() call.
        const QString list = value == u"Y" ? QStringLiteral("YesNo") : QStringLiteral("Clinic");
        QCOMPARE(t.description(list, value), expected);
    }

    // One lookup list with every kind of gap, through each way of making items.
    void nameIdItemsByMode_data()
    {
        // The mode travels through the table as an int and is cast back to OVNameIds in the test.
        QTest::addColumn<int>("how");
        QTest::addColumn<QStringList>("expected");
        // Every record is kept, a missing id or name turns into empty text, and the spaces around
        // "  Γάμμα " stay.
        QTest::newRow("all") << int(OVNameIds::All) << QStringList{"Άλφα|7", "Βήτα|", "|9", "  Γάμμα |11"};
        QTest::newRow("empty first") << int(OVNameIds::EmptyFirst) << QStringList{"|", "Άλφα|7", "Βήτα|", "|9", "  Γάμμα |11"};
        // This mode drops the record without an id as well as the one without a name, and trims
        // the names: four records become two items after the empty one.
        QTest::newRow("empty first, named") << int(OVNameIds::EmptyFirstNamed) << QStringList{"|", "Άλφα|7", "Γάμμα|11"};
        QTest::newRow("gaps kept") << int(OVNameIds::KeepGaps) << QStringList{"Άλφα|7", "Βήτα|-", "-|9", "  Γάμμα |11"};
        // Only the missing id stays absent here. The missing name becomes empty text, which is the
        // difference from the row above ("|9" against "-|9").
        QTest::newRow("no value without pk") << int(OVNameIds::NoValueWithoutPk)
                                             << QStringList{"Άλφα|7", "Βήτα|-", "|9", "  Γάμμα |11"};
    }
    void nameIdItemsByMode()
    {
        QFETCH(int, how);
        QFETCH(QStringList, expected);
        const QList<DropdownRecord> records{{7, QStringLiteral("Άλφα")},
                                            {std::nullopt, QStringLiteral("Βήτα")},
                                            {9, std::nullopt},
                                            {11, QStringLiteral("  Γάμμα ")}};
        QCOMPARE(kitItemTexts(ovNameIdItems(records, OVNameIds(how))), expected);
    }

    void envelopeMessages_data()
    {
        QTest::addColumn<QStringList>("raw");
        // 0 stands for Blanks::Dropped and 1 for Blanks::Kept.
        QTest::addColumn<int>("policy");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<bool>("fails");
        // Dropping also trims what is left, so " a " arrives as "a". With blanks kept, the texts
        // come through untouched.
        QTest::newRow("blanks dropped") << QStringList{" a ", "", "  ", "b"} << 0 << QStringList{"a", "b"} << true;
        QTest::newRow("only blanks") << QStringList{" ", "\n"} << 0 << QStringList{} << false;
        QTest::newRow("blanks kept") << QStringList{" a ", ""} << 1 << QStringList{" a ", ""} << true;
        // Kept blanks are still listed but do not count as a failure by themselves. One text with
        // something in it is enough to make the whole list fail, as in the row above.
        QTest::newRow("kept blanks alone") << QStringList{" ", ""} << 1 << QStringList{" ", ""} << false;
    }
    void envelopeMessages()
    {
        QFETCH(QStringList, raw);
        QFETCH(int, policy);
        QFETCH(QStringList, expected);
        QFETCH(bool, fails);
        QList<W12EnvelopeMessage> list;
        for (const QString &m : raw)
            list << W12EnvelopeMessage{m};
        const auto blanks = policy ? ovEnvelope::Blanks::Kept : ovEnvelope::Blanks::Dropped;
        const QStringList texts = ovEnvelope::messages(list, blanks);
        QCOMPARE(texts, expected);
        const std::optional<Error> failure = ovEnvelope::failureOf(texts);
        QCOMPARE(failure.has_value(), fails);
        // The error carries the listed texts joined by line breaks: "a" and "b" read "a\nb", and a
        // kept blank leaves an empty line at the end.
        if (failure)
            QCOMPARE(failure->toString(), expected.join('\n'));
    }

    void messageCardShowsLines()
    {
        QWidget host;
        auto *card = new OVMessageCard(QStringLiteral("Warnings"), OVColors::tertiaryContainer(), &host);
        host.show();
        // The host is on screen, so it is the card that keeps itself hidden while it has no lines.
        QVERIFY(!card->isVisible());
        card->setLines({QStringLiteral("Πρώτη"), QStringLiteral("Δεύτερη")});
        QVERIFY(card->isVisible());
        QCOMPARE(card->title(), QStringLiteral("Warnings"));
        QCOMPARE(card->lineLabels().size(), 2);
        QCOMPARE(card->lineLabels()[1]->text(), QStringLiteral("Δεύτερη"));
        QCOMPARE(card->palette().color(QPalette::Window), OVColors::tertiaryContainer());
        card->setLines({});
        QVERIFY(!card->isVisible());
        QVERIFY(card->lineLabels().isEmpty());
    }

    void formVeilFollowsCommands()
    {
        QWidget page;
        auto *form = new QWidget(&page);
        page.resize(300, 200);
        page.show();
        // Declared before the veil, which receives pointers to both commands, so that they are
        // destroyed after it.
        HeldCommand load, store;
        OVFormVeil veil(form, {&load.command, &store.command});
        QVERIFY(!veil.veil());
        // A QCoro task runs at once up to its first suspension, so the command is already running
        // when execute() returns and the veil can be checked without turning the event loop.
        auto running = load.command.execute();
        QVERIFY(veil.veil());
        QCOMPARE(veil.veil()->parentWidget(), form);
        QVERIFY(veil.veil()->findChild<OVLoadingIndicator *>());
        // The second command starts before the first is released, so that the two runs overlap and
        // the veil has to outlast the first.
        auto second = store.command.execute();
        load.released = true;
        QCoro::waitFor(std::move(running));
        QVERIFY(veil.veil()); // the store still runs
        store.released = true;
        QCoro::waitFor(std::move(second));
        QVERIFY(!veil.veil());
    }

    void loadLeavesAViewModelThatWentAway()
    {
        // The page closed (its view model gone) while the reference step waited:
        // the load ends with that step's outcome and asks for no page.
        auto *vm = new FakeListViewModel;
        bool pageAsked = false;
        std::function<QCoro::Task<Result<Unit>>()> reference = []() -> QCoro::Task<Result<Unit>> {
            // The pause keeps the load suspended while the view model is deleted below. A step
            // that finished at once would leave nothing to interrupt.
            co_await QCoro::sleepFor(std::chrono::milliseconds(20));
            co_return Result<Unit>(Ok<Unit>{});
        };
        std::function<QCoro::Task<Result<Unit>>()> page = [&pageAsked]() -> QCoro::Task<Result<Unit>> {
            pageAsked = true;
            co_return Result<Unit>(Ok<Unit>{});
        };
        QCoro::Task<Result<Unit>> load = ovLoadReferenceThenPage(*vm, reference, page);
        // The loading state is set before the load first suspends, so it can be read straight
        // after the call, while the view model still exists.
        QCOMPARE(vm->listRecordsState(), ListRecordsState::loading);
        delete vm;
        const Result<Unit> r = await(std::move(load));
        QVERIFY(r.isOk());
        QVERIFY(!pageAsked);
    }

    void keptActionTurnsThrowsIntoErrors()
    {
        auto owner = std::make_shared<int>(1);
        QString seen;
        auto body = []() -> QCoro::Task<Result<Unit>> {
            // Suspending first makes the exception leave a resumed coroutine rather than the call
            // that started it.
            co_await QCoro::sleepFor(std::chrono::milliseconds(1));
            throw OVFailure(FailureKind::Format, QStringLiteral("κακή απάντηση"));
        };
        auto onThrow = [&seen](const Error &e) { seen = e.toString(); };
        const Result<Unit> r = await(ovKeptAction<Unit>(owner, std::function<QCoro::Task<Result<Unit>>()>(body),
                                                       std::function<void(const Error &)>(onThrow)));
        // The throw reaches the caller as an error result that keeps its kind, and onThrow is told
        // of the same failure.
        QVERIFY(r.isError());
        QCOMPARE(r.error().kind(), FailureKind::Format);
        QCOMPARE(seen, QStringLiteral("κακή απάντηση"));
    }

    void openerRunsTheCallbackOnceClosed()
    {
        // The editor opens only to a member of staff.
        signInAs(QStringLiteral("tester"));
        // Runs on every way out of the slot, also when a failing QCOMPARE returns early, so that
        // the sign-in does not leak into later tests.
        const auto signOut = qScopeGuard([] { signInAs(QString()); });
        TestWindow tw;
        auto *root = new QWidget;
        tw.nav->push(root);
        int closedCount = 0;
        auto *page = new QWidget;
        // The page is made and pushed before the task first suspends. The task then waits for the
        // page to close and runs the callback after that.
        auto task = ovOpenEditor(root, QStringLiteral("w12"), [page] { return page; }, [&closedCount] { ++closedCount; });
        QCOMPARE(tw.nav->current(), page);
        QCOMPARE(closedCount, 0);
        tw.nav->pop();
        QCoro::waitFor(std::move(task));
        QCOMPARE(closedCount, 1);
    }

    void openerWithoutNavigator()
    {
        UiHost::install(nullptr);
        QWidget lone;
        int made = 0;
        const auto make = [&made] {
            ++made;
            return new QWidget;
        };
        // With no host installed and a widget that stands in no navigator, the result is null. The
        // counter in make shows whether the factory was called.
        QCOMPARE(ovPushEditor(&lone, QStringLiteral("w12"), make), nullptr);
        // Nowhere to show it: nothing is made, so no load starts.
        QCOMPARE(made, 0);
    }

    void timeFieldParsesStrictly_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("reads");
        QTest::newRow("full") << "09:05:00" << true;
        QTest::newRow("no seconds") << "09:05" << false;
        QTest::newRow("single digit hour") << "9:05:00" << false;
        QTest::newRow("empty") << "" << false;
        // The shape is right, two digits in each of three parts, but 25 is no hour, so the text
        // must also name a real time.
        QTest::newRow("out of range") << "25:00:00" << false;
    }
    void timeFieldParsesStrictly()
    {
        QFETCH(QString, text);
        QFETCH(bool, reads);
        QCOMPARE(OVEditorTimeField::parseTime(text).has_value(), reads);
    }

    void timeFieldPicks_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("opensAtStored"); // else at the clock's time
        QTest::newRow("stored time") << "14:20:31" << true;
        QTest::newRow("unreadable time") << "9:05" << false;
        QTest::newRow("no time") << "" << false;
    }
    void timeFieldPicks()
    {
        QFETCH(QString, stored);
        QFETCH(bool, opensAtStored);
        TestWindow tw;
        auto *field = new OVEditorTimeField(QStringLiteral("Ώρα εξέτασης"));
        tw.nav->push(field);
        tw.window->show();
        field->setValue(stored);
        // The field shows the stored text as it is, even one it cannot read as a time, such as
        // "9:05".
        QCOMPARE(field->text(), stored);
        QVERIFY(field->lineEdit()->isReadOnly());
        QCOMPARE(field->clockButton()->toolTip(), QStringLiteral("Επιλογή ώρας"));
        QStringList picked;
        connect(field, &OVEditorTimeField::picked, this, [&picked](const QString &t) { picked << t; });
        // Half a day away from the machine's time, so only the clock can give it.
        const QDateTime pinned = QDateTime::currentDateTime().addSecs(12 * 3600);
        // Stays in force to the end of the slot, so both dialogs open under the pinned clock.
        const PinnedClock clock(pinned);
        // pick() stays suspended while its dialog is open, so the dialog is fetched, filled and
        // closed before the task is waited for.
        auto task = field->pick();
        auto *d = openDialog<OVTimeDialog>(tw.window.get());
        QVERIFY(d);
        // The dialog works in hours and minutes: a stored 14:20:31 opens at 14:20, and the clock's
        // seconds are left out too.
        if (opensAtStored)
            QCOMPARE(d->time(), QTime(14, 20));
        else
            QCOMPARE(d->time(), QTime(pinned.time().hour(), pinned.time().minute()));
        d->timeEdit()->setTime(QTime(9, 5));
        d->accept();
        QCoro::waitFor(std::move(task));
        // The picked time is written out in full with zero seconds, so 9:05 becomes "09:05:00", a
        // text that parseTime reads back.
        QCOMPARE(picked, QStringList{"09:05:00"});
        QCOMPARE(field->text(), QStringLiteral("09:05:00"));
        // A cancelled clock changes nothing.
        auto again = field->pick();
        auto *d2 = openDialog<OVTimeDialog>(tw.window.get());
        QVERIFY(d2);
        d2->reject();
        QCoro::waitFor(std::move(again));
        QCOMPARE(picked.size(), 1);
    }
};

// Defines main() for this one class. The moc include after it is needed because a class with
// Q_OBJECT is declared in a .cpp file.
QTEST_MAIN(TstOvRegisterKit)
#include "tst_ov_register_kit.moc"
