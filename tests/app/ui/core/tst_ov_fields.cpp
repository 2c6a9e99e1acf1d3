/*
 * Exercises the form fields of the kit through their public interface: required checks,
 * asynchronous sanitizers, binding to a TextController, and a few look and layout rules. Most
 * tests build a field, act on it with key events, a focus-out or a changed holder, then compare
 * its text, error text or reported changes. The sanitizers defined first stand in for a real
 * check: one answers after a timer, the other when the test releases it, so a test can look at a
 * field while its answer is still pending. Such tests must let the event loop run or release the
 * answer before they expect a result.
 */
#include "kit_test_util.h"

#include "ui/core/themes/ov_theme.h"
#include "ui/core/ui/ov_display_field.h"
#include "ui/core/ui/ov_modal.h"
#include "ui/core/ui/ov_select.h"
#include "ui/core/ui/ov_text_form_field.h"
#include "ui/core/widgets/ov_date_pickers.h"
#include "ui/core/widgets/ov_integer.h"
#include "ui/core/widgets/ov_label.h"
#include "ui/core/widgets/ov_select.h"
#include "ui/core/widgets/ov_text.h"
#include "ui/screens/n32/widgets/form_widgets/ov_select_form_field.h"
#include "utils/signal_latch.h"

#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QToolButton>
#include <QTest>
#include <qcorotimer.h>

namespace {
// The error text a required field shows when it fails. It is compared word for word, so the fields
// and this constant have to change together.
const QString kRequired = QStringLiteral("Υποχρεωτικό πεδίο");

// A sanitizer that answers after a short wait, counting its calls.
struct ScriptedSanitizer {
    // What the call comes back with once the wait is over. The data rows of sanitizer() carry it
    // as an int, so the order here does not matter as long as both sides use the names.
    enum Mode { Same, Different, Nothing, Throws };
    Mode mode;
    // Both counters are pointers to variables of the test, so the test can read them whatever
    // happens to the functor it handed to the field.
    int *calls;
    // Raised after the wait, where calls is raised before it; the two together tell "asked" from
    // "answered". May be null when a test does not need it.
    int *answers = nullptr;
    QCoro::Task<std::optional<QString>> operator()(QString text) const
    {
        // Counted before the first co_await. A QCoro task runs at once up to its first suspension,
        // so the count is already right while the answer is pending.
        ++*calls;
        // The timer is a local of the coroutine and lives in its frame across the co_await. Its 30
        // ms leave the test time to see the field in its checking state, and it fires only if the
        // event loop runs.
        QTimer t;
        t.setSingleShot(true);
        t.start(30);
        co_await t;
        if (answers)
            ++*answers;
        // With " abc " typed, Different gives "ABC": trimmed, then in capitals. Nothing is an
        // answer without a text, while Throws leaves the coroutine with an exception that reaches
        // whoever awaits the task.
        switch (mode) {
        case Same: co_return text;
        case Different: co_return text.trimmed().toUpper();
        case Nothing: co_return std::nullopt;
        case Throws: throw OVFailure(FailureKind::Plain, QStringLiteral("checker down"));
        }
        // Reached only if mode holds a value outside the four cases; a coroutine that returns a
        // value must not run off its end.
        co_return std::nullopt;
    }
};

// A sanitizer that answers a text in capitals only when the test releases
// that text, so answers can come in any order.
struct GatedSanitizer {
    // State shared by the test and the sanitizer through a shared_ptr, so both see the same
    // questions even if the functor is copied.
    struct Gate {
        // The texts in the order they were asked, repeats included, so that a needless second
        // check shows up as an extra entry.
        QStringList asked;
        // One latch per text still unanswered. A text asked again while it waits would replace its
        // latch here, and the first question could no longer be released.
        std::map<QString, std::shared_ptr<OVSignalLatch>> waiting;
        // Lets the question about text go on to its answer. A text nobody asked about fails the
        // test, but QVERIFY2 then returns from this method alone, so the caller has to look at
        // QTest::currentTestFailed().
        void release(const QString &text)
        {
            const auto it = waiting.find(text);
            QVERIFY2(it != waiting.end(), qPrintable(text));
            // The entry leaves the map before the latch ends, so whatever runs on the answer finds
            // the text no longer waiting. The local copy keeps the latch alive past the erase.
            const auto latch = it->second;
            waiting.erase(it);
            latch->end();
        }
    };
    std::shared_ptr<Gate> gate;
    QCoro::Task<std::optional<QString>> operator()(QString text) const
    {
        // Copied into the coroutine's own frame, so the gate stays alive for as long as this call
        // waits, whoever else lets go of it.
        const std::shared_ptr<Gate> g = gate;
        const auto latch = std::make_shared<OVSignalLatch>();
        // Recorded and registered before the wait starts: release() can find the latch as soon as
        // the field has asked.
        g->asked << text;
        g->waiting[text] = latch;
        co_await latch->ended();
        // Capitals make a taken answer visible: "abc" turns into "ABC", while a dropped one leaves
        // the small letters in the field.
        co_return text.toUpper();
    }
};

// A required kit field of kind holding value (holder for the fields bound to one).
OVFieldFrame *ovRequiredField(const QString &kind, const QString &value, TextController *holder)
{
    // Two entries for the choice fields: one whose value is "1", the same text the "filled" rows
    // use, and one with an empty name and an empty value, which can be picked but holds nothing.
    const QList<Enum> enums{Enum(QStringLiteral("Ένα"), Json("1")), Enum(QString(), Json(""))};
    // OVTextFormField, ui::OVSelect and ui::OVDatePicker get value directly; the other kinds read
    // it from holder, which must therefore already hold it. The field comes back without a parent,
    // so the caller has to put it into a layout or delete it.
    if (kind == "textFormField")
        return new OVTextFormField(QStringLiteral("Όνομα"), value, true);
    if (kind == "wText")
        return new widgets::OVText(holder, QStringLiteral("Όνομα"), false, true);
    if (kind == "wTextNotes")
        return new widgets::OVText(holder, QStringLiteral("Σημειώσεις"), false, true, 4, 8);
    if (kind == "wSelectEnum")
        return new widgets::OVSelect(holder, QStringLiteral("Πόλη"), {enums, {}, false, true});
    if (kind == "wSelectText")
        return new widgets::OVSelect(holder, QStringLiteral("Πόλη"), {{}, {QStringLiteral("1"), QStringLiteral("2")}, false, true});
    // An empty value means no choice, "1" picks the first entry and any other text the second. So
    // "<empty entry>" ends up as a real choice whose value is empty.
    if (kind == "uiSelect")
        return new ui::OVSelect(QStringLiteral("Πόλη"), enums,
                                 value.isEmpty() ? std::nullopt : std::optional<Enum>(value == "1" ? enums[0] : enums[1]), true);
    if (kind == "wDate")
        return new widgets::OVDatePicker(holder, QStringLiteral("Ημ/νία"), {false, {}, {}, {}, true});
    if (kind == "time")
        return new OVTimePicker(holder, QStringLiteral("Ώρα"), true);
    if (kind == "dateTime")
        return new OVDateTimePicker(holder, std::nullopt, QStringLiteral("Ημ/νία"), {QStringLiteral("dd MMM yyyy HH:mm:ss"), {}, {}, {}, false, true});
    if (kind == "uiDate")
        return new ui::OVDatePicker(QStringLiteral("Ημ/νία"), value, true);
    // An unknown kind gives null, which the callers turn into a failed test before they use the
    // field.
    return nullptr;
}

// Sends the event straight to the widget, so a field can be "left" without its window being shown
// or active and without the widget having had the focus. sendEvent delivers it before it returns,
// so the field has reacted by the next line.
void focusOut(QWidget *w)
{
    QFocusEvent e(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(w, &e);
}
} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data fills the table for the slot of
// the same name, which then runs once per row and gets its columns with QFETCH; column names and
// types have to agree on both sides.
class TstOvFields : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Every editable kit field, required and empty, fails with the same text;
    // with content it passes. Spaces count as content.
    void requiredValidation_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("passes");
        for (const char *k : {"textFormField", "wText", "wTextNotes", "wSelectEnum", "wSelectText", "uiSelect", "wDate", "time",
                              "dateTime", "uiDate"}) {
            // "1" serves as content for the date and time kinds too: the required check looks at
            // whether there is a value, not at whether it reads as a date.
            QTest::addRow("%s empty", k) << k << "" << false;
            QTest::addRow("%s filled", k) << k << "1" << true;
        }
        QTest::newRow("textFormField one space") << "textFormField" << " " << true;
        QTest::newRow("wText one space") << "wText" << " " << true;
        // The marker stands for a chosen entry with an empty value. It must fail like no choice at
        // all, which shows that the check looks at the entry's value and not at whether an index
        // is selected.
        QTest::newRow("uiSelect empty entry") << "uiSelect" << "<empty entry>" << false;
    }
    void requiredValidation()
    {
        QFETCH(QString, kind);
        QFETCH(QString, value);
        QFETCH(bool, passes);
        QWidget form;
        auto *lay = new QVBoxLayout(&form);
        // The marker is meant for ovRequiredField alone; as holder text it would count as content,
        // so the holder starts empty instead.
        auto *holder = new TextController(value == "<empty entry>" ? QString() : value, &form);
        OVFieldFrame *f = ovRequiredField(kind, value, holder);
        QVERIFY(f);
        lay->addWidget(f);
        // A second required field that is already filled. The form's result then hangs on f alone,
        // and the failure must not spill over to its neighbour.
        auto *other = new OVTextFormField(QStringLiteral("Άλλο"), QStringLiteral("x"), true);
        lay->addWidget(other);

        // Nothing is checked before the form validates.
        QVERIFY(f->errorText().isEmpty());
        // The form is never shown, yet its fields are checked: not being on screen yet is
        // different from sitting on a tab that is not the current one, as in
        // fieldsOnAHiddenTabAreNotChecked().
        QCOMPARE(OVForm::validate(&form), passes);
        QCOMPARE(f->errorText(), passes ? QString() : kRequired);
        QVERIFY(other->errorText().isEmpty());
        // Clears the error without changing the value, so an empty field shows no text again
        // although it would still fail.
        OVForm::clearValidation(&form);
        QVERIFY(f->errorText().isEmpty());
    }

    // A field inside a card with a style sheet of its own, made required
    // once it was polished (as a choice in the card does), is drawn as
    // required, its "required" text in the error colour, also after the card
    // is moved into its modal: the style sheet polishes again what it holds,
    // and puts back the colours its labels had when first polished.
    void requiredLookSurvivesAMoveIntoAModal_data()
    {
        QTest::addColumn<QString>("kind");
        // wTextNotes and wSelectText are left out, being the same classes as wText and wSelectEnum
        // with other options.
        for (const char *k : {"textFormField", "wText", "wSelectEnum", "uiSelect", "wDate", "time", "dateTime", "uiDate"})
            QTest::addRow("%s", k) << k;
    }
    void requiredLookSurvivesAMoveIntoAModal()
    {
        QFETCH(QString, kind);
        TestWindow w;
        w.open(new QWidget);
        auto *card = new QFrame;
        card->setObjectName(QStringLiteral("card"));
        // The selector matches the card alone, but a style sheet on a widget also takes over the
        // styling of its children, and that is what makes the labels inside get polished again.
        card->setStyleSheet(QStringLiteral("#card { background: white; border-radius: 28px; }"));
        auto *lay = new QVBoxLayout(card);
        auto *holder = new TextController(card);
        OVFieldFrame *f = ovRequiredField(kind, QString(), holder);
        QVERIFY(f);
        // ovRequiredField builds the field as required. It is turned off here so that the first
        // polish sees the optional look, the colours the style sheet would later put back.
        f->setRequired(false);
        lay->addWidget(f);
        // Polishes the card and its children now instead of at the first show. Without it the
        // field would already be required when first polished, and the case under test would not
        // arise.
        card->ensurePolished();
        f->setRequired(true);
        // The message has to be there before the move, so that its colour goes through the second
        // polish as well.
        QVERIFY(!OVForm::validate(card));
        auto *modal = new OVModal(w.window.get(), card, OVModal::Placement::Center, true);
        // Waits until the field is really on screen in the modal; colours read before that could
        // still be those from before the move.
        QTRY_VERIFY(f->isVisible());
        QCOMPARE(f->captionLabel()->palette().color(QPalette::WindowText), OVColors::required());
        auto *message = f->findChild<QLabel *>(QStringLiteral("ovMessage"));
        QVERIFY(message);
        QCOMPARE(message->text(), kRequired);
        QCOMPARE(message->palette().color(QPalette::WindowText), OVColors::error());
        modal->close();
    }

    // A "required" text goes as soon as the field holds a value again (the
    // user picked or typed one); nothing else is checked before the form
    // validates, so emptying it again shows nothing until then.
    void requiredTextGoesWhenFilled_data()
    {
        QTest::addColumn<QString>("kind");
        for (const char *k : {"textFormField", "wText", "wTextNotes", "wSelectEnum", "wSelectText", "uiSelect", "wDate", "time",
                              "dateTime", "uiDate", "n32Select"})
            QTest::newRow(k) << k;
    }
    void requiredTextGoesWhenFilled()
    {
        QFETCH(QString, kind);
        TestWindow tw;
        auto *form = new QWidget;
        auto *lay = new QVBoxLayout(form);
        auto *holder = new TextController(form);
        const QList<Enum> enums{Enum(QStringLiteral("Ένα"), Json("1"))};
        OVFieldFrame *f = nullptr;
        // Puts a value in or takes it out the way that kind is used. Left unset for the kinds that
        // simply follow their holder, which get a common one further down.
        std::function<void(bool)> fill; // true: a value, false: empty again
        if (kind == "textFormField") {
            auto *t = new OVTextFormField(QStringLiteral("Όνομα"), QString(), true);
            fill = [t](bool on) {
                t->lineEdit()->setFocus();
                if (on)
                    QTest::keyClicks(t->lineEdit(), QStringLiteral("A"));
                else
                    QTest::keyClick(t->lineEdit(), Qt::Key_Backspace);
            };
            f = t;
        } else if (kind == "wText" || kind == "wTextNotes") {
            // One line at most for wText, eight for the notes; both are filled through the holder.
            f = new widgets::OVText(holder, QStringLiteral("Όνομα"), false, true, 1, kind == "wText" ? 1 : 8);
        } else if (kind == "wSelectEnum" || kind == "wSelectText") {
            widgets::OVSelectOptions o;
            if (kind == "wSelectEnum")
                o.enums = enums;
            else
                o.items = {QStringLiteral("1")};
            o.required = true;
            auto *select = new widgets::OVSelect(holder, QStringLiteral("Πόλη"), o);
            // As a tap on the entry, and on the clear button.
            fill = [select](bool on) {
                if (on) {
                    // Setting the index and emitting chosen() by hand give the field the new index
                    // and the signal without opening the list.
                    select->dropdown()->setSelectedIndex(0);
                    Q_EMIT select->dropdown()->chosen(0);
                } else {
                    QTest::mouseClick(select->dropdown()->clearButton(), Qt::LeftButton);
                }
            };
            f = select;
        } else if (kind == "uiSelect") {
            auto *select = new ui::OVSelect(QStringLiteral("Υπόθεση"), enums, std::nullopt, true);
            fill = [select](bool on) {
                if (on) {
                    select->dropdown()->setSelectedIndex(0);
                    Q_EMIT select->dropdown()->chosen(0);
                } else {
                    QTest::mouseClick(select->dropdown()->clearButton(), Qt::LeftButton);
                }
            };
            f = select;
        } else if (kind == "wDate") {
            widgets::OVDatePickerOptions o;
            o.required = true;
            f = new widgets::OVDatePicker(holder, QStringLiteral("Ημ/νία"), o);
        } else if (kind == "time") {
            f = new OVTimePicker(holder, QStringLiteral("Ώρα"), true);
        } else if (kind == "dateTime") {
            OVDateTimePickerOptions o;
            o.required = true;
            f = new OVDateTimePicker(holder, std::nullopt, QStringLiteral("Ημ/νία"), o);
        } else if (kind == "uiDate") {
            auto *date = new ui::OVDatePicker(QStringLiteral("Ημ/νία"), QString(), true);
            fill = [date](bool on) { date->setValue(on ? QStringLiteral("01/02/2020") : QString()); };
            f = date;
        } else if (kind == "n32Select") {
            auto *select = new OVSelectFormField(QStringLiteral("Κλινική νοσηλείας"), holder, true);
            // The empty item comes first, so the clinic sits at index 1, not 0 as in the other
            // selects.
            select->setItems({QString(), QStringLiteral("Ορβάντα")}, QString());
            // As a tap on the clinic; emptied by the wizard's reset.
            fill = [select, holder](bool on) {
                if (on) {
                    select->dropdown()->setSelectedIndex(1);
                    Q_EMIT select->dropdown()->chosen(1);
                } else {
                    holder->clear();
                }
            };
            f = select;
        }
        QVERIFY(f);
        // For wText, wTextNotes, wDate, time and dateTime, a change of the holder's text stands
        // for the user's input. It must reach the field without the event loop, as the error text
        // is read right after.
        if (!fill)
            fill = [holder](bool on) { holder->setText(on ? QStringLiteral("1") : QString()); };
        lay->addWidget(f);
        tw.nav->push(form);
        tw.window->show();

        QVERIFY(!OVForm::validate(form));
        QCOMPARE(f->errorText(), kRequired);
        fill(true);
        QCOMPARE(f->errorText(), QString());
        fill(false);
        QCOMPARE(f->errorText(), QString());
        // Failing again shows that fill(false) really emptied the field, so the missing text just
        // before was not due to a value left behind.
        QVERIFY(!OVForm::validate(form));
        QCOMPARE(f->errorText(), kRequired);
    }

    // Four empty fields without the required flag, three of them on one empty holder: having no
    // value is a failure only where a value is required.
    void optionalFieldsNeverFail()
    {
        QWidget form;
        auto *lay = new QVBoxLayout(&form);
        auto *holder = new TextController(&form);
        lay->addWidget(new OVTextFormField(QStringLiteral("Α"), QString()));
        lay->addWidget(new widgets::OVText(holder, QStringLiteral("Β")));
        lay->addWidget(new OVInteger(QStringLiteral("Γ"), holder));
        lay->addWidget(new widgets::OVSelect(holder, QStringLiteral("Δ"), {{Enum(QStringLiteral("x"), Json("1"))}, {}, false, false}));
        QVERIFY(OVForm::validate(&form));
    }

    // The empty required field sits on the second tab, so the form passes while the first is
    // current and fails once the second is shown, with nothing else changed. The tabs have to be
    // shown, since the check depends on which page is visible.
    void fieldsOnAHiddenTabAreNotChecked()
    {
        QTabWidget tabs;
        auto *first = new QWidget;
        auto *second = new QWidget;
        (new QVBoxLayout(first))->addWidget(new OVTextFormField(QStringLiteral("Α"), QStringLiteral("ok"), true));
        auto *hiddenField = new OVTextFormField(QStringLiteral("Β"), QString(), true);
        (new QVBoxLayout(second))->addWidget(hiddenField);
        tabs.addTab(first, "1");
        tabs.addTab(second, "2");
        tabs.show();
        QVERIFY(OVForm::validate(&tabs));
        tabs.setCurrentIndex(1);
        QVERIFY(!OVForm::validate(&tabs));
        QCOMPARE(hiddenField->errorText(), kRequired);
    }

    // The field reports a change only if the answer differs from its text. " abc " becomes "ABC"
    // and is reported once; the same text, no text and an exception leave "abc" in place and
    // report nothing.
    void sanitizer_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("finalText");
        QTest::addColumn<QStringList>("reported"); // changed() after the typing
        QTest::newRow("same text") << int(ScriptedSanitizer::Same) << "abc" << "abc" << QStringList{};
        QTest::newRow("new text") << int(ScriptedSanitizer::Different) << " abc " << "ABC" << QStringList{"ABC"};
        QTest::newRow("nothing") << int(ScriptedSanitizer::Nothing) << "abc" << "abc" << QStringList{};
        QTest::newRow("failure keeps the text") << int(ScriptedSanitizer::Throws) << "abc" << "abc" << QStringList{};
    }
    // Follows one check from typing through leaving the field to the answer. The checking state
    // and its note must be there as soon as the field is left, and both must end whatever the
    // answer is, an exception included.
    void sanitizer()
    {
        QFETCH(int, mode);
        QFETCH(QString, typed);
        QFETCH(QString, finalText);
        QFETCH(QStringList, reported);
        int calls = 0;
        OVTextFormField f(QStringLiteral("ΑΜΚΑ"));
        f.setSanitizer(ScriptedSanitizer{ScriptedSanitizer::Mode(mode), &calls});
        QStringList changes;
        connect(&f, &OVTextFormField::changed, this, [&](const QString &t) { changes << t; });
        QTest::keyClicks(f.lineEdit(), typed);
        // " abc " gives five reports, spaces counted. The list is then cleared, so what it holds
        // at the end comes from the answer alone.
        QCOMPARE(changes.size(), typed.size()); // one per keystroke
        changes.clear();

        focusOut(f.lineEdit());
        QVERIFY(f.isChecking());
        QCOMPARE(f.note(), QStringLiteral("Έλεγχος..."));
        // Spins the event loop, without which the sanitizer's timer would never fire.
        QTRY_VERIFY(!f.isChecking());
        // The idle note is a single space, not an empty string.
        QCOMPARE(f.note(), QStringLiteral(" "));
        QCOMPARE(calls, 1);
        QCOMPARE(f.text(), finalText);
        QCOMPARE(changes, reported);
    }

    // Deletes the field while its check is waiting. The counters are locals of the test, so they
    // can still be read afterwards; answers going to 1 shows that the wait ended after the field
    // was gone, and the extra processEvents() gives anything queued by the answer a chance to run.
    void sanitizerAnswerAfterTheFieldIsGone()
    {
        int calls = 0;
        auto *f = new OVTextFormField(QStringLiteral("ΑΜΚΑ"));
        int answers = 0;
        f->setSanitizer(ScriptedSanitizer{ScriptedSanitizer::Different, &calls, &answers});
        QTest::keyClicks(f->lineEdit(), "abc");
        focusOut(f->lineEdit());
        QVERIFY(f->isChecking());
        delete f;
        QTRY_COMPARE(answers, 1); // the answer arrives and changes nothing
        QCoreApplication::processEvents();
        QCOMPARE(calls, 1);
    }

    // An answer is taken only for the text it was asked about, from the
    // latest check, while the field's page is shown; the text the field holds
    // when it is left is the one checked. Script: a word is typed over the
    // field's text, "+word" typed after it, "|" leaves the field, "<word"
    // releases that word's answer, "close" closes the page.
    void checkAnswersForItsOwnText_data()
    {
        QTest::addColumn<QStringList>("script");
        QTest::addColumn<QStringList>("asked");
        QTest::addColumn<QString>("finalText");
        QTest::addColumn<QStringList>("reported"); // changed() after the typing
        // Both answers arrive, the newer first: "xyz" turns into "XYZ", and the late "ABC" must
        // not overwrite it.
        QTest::newRow("left again, older answer last")
            << QStringList{"abc", "|", "xyz", "|", "<xyz", "<abc"} << QStringList{"abc", "xyz"} << "XYZ" << QStringList{"XYZ"};
        // "ABC" arrives while the field holds "xyz", so it is dropped; "XYZ" then matches the text
        // and is taken.
        QTest::newRow("left again, older answer first")
            << QStringList{"abc", "|", "xyz", "|", "<abc", "<xyz"} << QStringList{"abc", "xyz"} << "XYZ" << QStringList{"XYZ"};
        // The field holds "abcd" when the answer for "abc" comes. Taking it would lose the typed
        // "d".
        QTest::newRow("typed on without leaving")
            << QStringList{"abc", "|", "+d", "<abc"} << QStringList{"abc"} << "abcd" << QStringList{};
        // Leaving again with the text unchanged and its check still pending asks no second time,
        // hence one entry in asked.
        QTest::newRow("left twice with the same text")
            << QStringList{"abc", "|", "|", "<abc"} << QStringList{"abc"} << "ABC" << QStringList{"ABC"};
        // The field still exists when the answer comes, but its page has been popped, so "abc"
        // stays and nothing is reported.
        QTest::newRow("the page closed before the answer")
            << QStringList{"abc", "|", "close", "<abc"} << QStringList{"abc"} << "abc" << QStringList{};
    }
    // Plays the script step by step against a field on a real page. Answers come solely from the
    // "<word" steps, so the order in the row is the order the field sees, with no timing involved.
    void checkAnswersForItsOwnText()
    {
        QFETCH(QStringList, script);
        QFETCH(QStringList, asked);
        QFETCH(QString, finalText);
        QFETCH(QStringList, reported);
        TestWindow tw;
        // A page beneath the tested one, so that "close" has something to go back to.
        tw.nav->push(new QLabel("root"));
        auto *page = new QWidget;
        auto *f = new OVTextFormField(QStringLiteral("ΑΜΚΑ"), QString(), false, page);
        tw.nav->push(page);
        tw.window->show();
        const auto gate = std::make_shared<GatedSanitizer::Gate>();
        f->setSanitizer(GatedSanitizer{gate});
        QStringList changes;
        // Tells the reports caused by keystrokes from those caused by an answer: it is true at the
        // start of each step and switched off just before a release.
        bool typing = true;
        connect(f, &OVTextFormField::changed, this, [&](const QString &t) {
            if (!typing)
                changes << t;
        });
        for (const QString &step : script) {
            typing = true;
            if (step == u"|") {
                focusOut(f->lineEdit());
            } else if (step == u"close") {
                tw.nav->pop();
            } else if (step.startsWith(u'<')) {
                typing = false;
                gate->release(step.mid(1));
                // A failed release() returns only from itself; without this the script would run
                // on and report failures that merely follow from the first.
                if (QTest::currentTestFailed())
                    return;
            } else if (step.startsWith(u'+')) {
                // Moves the caret to the end without selecting, so the new letters are added after
                // the text.
                f->lineEdit()->end(false);
                QTest::keyClicks(f->lineEdit(), step.mid(1));
            } else {
                // With everything selected, the first key replaces the old text.
                f->lineEdit()->selectAll();
                QTest::keyClicks(f->lineEdit(), step);
            }
        }
        // Read before the closed page goes at the next event loop.
        QCOMPARE(gate->asked, asked);
        QCOMPARE(f->text(), finalText);
        QCOMPARE(changes, reported);
        // A dropped answer ends the check too: in "typed on without leaving" the field keeps
        // "abcd" and is still no longer checking. After "close" the state is not looked at.
        if (!script.contains(QStringLiteral("close")))
            QVERIFY(!f->isChecking());
    }

    // A value from the caller is applied once the current event is done, and the caret is kept as
    // far as the new text allows: from position 10 it lands on 4, the end of "abcd". Handing back
    // the text already shown must not move it: after "X" typed at 2 the caret is at 3 and stays
    // there.
    void followsTheCallersValue()
    {
        OVTextFormField f(QStringLiteral("Όνομα"), QStringLiteral("0123456789ab"));
        f.lineEdit()->setCursorPosition(10);
        f.setValue(QStringLiteral("abcd"));
        QCOMPARE(f.text(), QStringLiteral("0123456789ab")); // only after the current event
        QTRY_COMPARE(f.text(), QStringLiteral("abcd"));
        QCOMPARE(f.lineEdit()->cursorPosition(), 4);

        // The page hands back what the user just typed: the caret stays.
        f.lineEdit()->setCursorPosition(2);
        QTest::keyClicks(f.lineEdit(), "X");
        QCOMPARE(f.text(), QStringLiteral("abXcd"));
        f.setValue(QStringLiteral("abXcd"));
        QCoreApplication::processEvents();
        QCOMPARE(f.lineEdit()->cursorPosition(), 3);
    }

    // The binding goes both ways: typing reaches the holder, and a new holder text reaches the
    // line edit, each at once. The holder is declared before the fields and so outlives them.
    void controllerBoundTextFollowsTheHolder()
    {
        TextController holder(QStringLiteral("αρχή"));
        widgets::OVText one(&holder, QStringLiteral("Α"));
        QCOMPARE(one.lineEdit()->text(), QStringLiteral("αρχή"));
        QTest::keyClicks(one.lineEdit(), "!");
        QCOMPARE(holder.text(), QStringLiteral("αρχή!"));
        holder.setText(QStringLiteral("νέο"));
        QCOMPARE(one.lineEdit()->text(), QStringLiteral("νέο"));

        widgets::OVText readOnly(&holder, QStringLiteral("Β"), true);
        QVERIFY(readOnly.lineEdit()->isReadOnly());
    }

    // Other characters are dropped while the digits around them are kept, both key by key ("1a2-3
    // " gives "123") and for a text inserted in one go, where "4x5" replaces the selection as
    // "45". The holder gets the filtered text.
    void integerLetsOnlyDigitsThrough()
    {
        TextController holder;
        OVInteger f(QStringLiteral("Ηλικία"), &holder);
        QTest::keyClicks(f.lineEdit(), "1a2-3 ");
        QCOMPARE(f.lineEdit()->text(), QStringLiteral("123"));
        QCOMPARE(holder.text(), QStringLiteral("123"));
        f.lineEdit()->selectAll();
        f.lineEdit()->insert(QStringLiteral("4x5"));
        QCOMPARE(holder.text(), QStringLiteral("45"));
        QVERIFY(f.validate());
    }

    // The caller's colour counts only in the inline form. The boxed form ignores the green it is
    // given and keeps the default blue, which the inline form also uses when no colour is passed.
    void displayFieldColour()
    {
        OVDisplayField boxed(QStringLiteral("Κλινική"), QStringLiteral("Α"), QColor(Qt::green), false);
        QCOMPARE(boxed.valueLabel()->palette().color(QPalette::WindowText), QColor::fromRgba(0xFF1B5BBB));
        OVDisplayField inl(QStringLiteral("Κλινική"), QStringLiteral("Α"), QColor(Qt::green), true);
        QCOMPARE(inl.valueLabel()->palette().color(QPalette::WindowText), QColor(Qt::green));
        OVDisplayField inlDefault(QStringLiteral("Κλινική"), QStringLiteral("Α"), std::nullopt, true);
        QCOMPARE(inlDefault.valueLabel()->palette().color(QPalette::WindowText), QColor::fromRgba(0xFF1B5BBB));
    }

    void labelHeight()
    {
        // Font size times line height times lines: 16 * 1.5 * 8 = 192.
        QCOMPARE(OVLabel::maxValueHeight(16, 1.5, 8), 192);
        QString many;
        // Forty lines, far more than the limit of eight, so the limited label has to scroll.
        for (int i = 0; i < 40; ++i)
            many += QStringLiteral("Γραμμή %1\n").arg(i);
        OVLabel limited(false, QStringLiteral("Α"), many, 8);
        limited.resize(300, 800);
        limited.show();
        QCoreApplication::processEvents();
        QVERIFY(limited.scrollArea()->height() <= OVLabel::maxValueHeight(16, OVLabel::kLineHeight, 8));
        // A range above 0 means that the cut-off lines can still be reached by scrolling.
        QVERIFY(limited.scrollArea()->verticalScrollBar()->maximum() > 0);

        // Without a line limit the area grows with its text: nothing is left to scroll, and the
        // height goes past 400, so the missing scroll range is not down to a short text.
        OVLabel whole(false, QStringLiteral("Α"), many);
        whole.resize(300, 1200);
        whole.show();
        QCoreApplication::processEvents();
        QCOMPARE(whole.scrollArea()->verticalScrollBar()->maximum(), 0);
        QVERIFY(whole.scrollArea()->height() > 400);
    }
};

// Provides main() with a QApplication, which the widgets need. The moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TstOvFields)
#include "tst_ov_fields.moc"
