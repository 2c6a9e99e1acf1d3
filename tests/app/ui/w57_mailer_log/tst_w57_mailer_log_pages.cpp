/*
 * Shows the W57 entry page and list page in real windows, works them with clicks and keystrokes,
 * and compares what the user sees with the requests that reach a fixture server. An entry test
 * sets up the replies, builds a view model on the backend's repository, wraps it in ShownEntry,
 * starts a command without awaiting it and calls waitIdle before it looks at widgets. Fields take
 * the view model's values on a later turn of the event loop, so several tests process events
 * between a change and the next click. The list test is one long path: sort, open a row, come
 * back, then open and close the filter panel.
 */
#include "w57_fixture.h"

#include "ui/core/themes/ov_theme.h"
#include "ui/core/ui/ov_display_field.h"
#include "ui/core/ui/ov_message_card.h"
#include "ui/core/ui/ov_modal.h"
#include "ui/core/ui/ov_select.h"
#include "ui/core/ui/ov_text_form_field.h"
#include "ui/core/ui/windows/list/ov_filter_panel_frame.h"
#include "ui/core/ui/windows/list/ov_records_grid.h"
#include "ui/core/ui/windows/list/ov_column_filter_panel.h"
#include "ui/w57_mailer_log/view_model/w57_mailer_log_detail_view_model.h"
#include "ui/w57_mailer_log/view_model/w57_mailer_log_view_model.h"
#include "ui/w57_mailer_log/widgets/w57_fields.h"
#include "ui/w57_mailer_log/widgets/w57_mailer_log_detail.h"
#include "ui/w57_mailer_log/widgets/w57_mailer_log_list.h"

#include "../core/kit_test_util.h"
#include "../core/section_heading_check.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>
#include <QTest>

namespace {

// A window with an entry page on its navigation. The page exists before a command is started, so
// it sees the view model go from empty to filled. page is a plain pointer handed to win.nav;
// nothing in this struct deletes it.
struct ShownEntry {
    TestWindow win{QSize(1280, 900)};
    W57MailerLogDetail *page;

    explicit ShownEntry(std::shared_ptr<W57MailerLogDetailViewModel> vm) : page(new W57MailerLogDetail(std::move(vm)))
    {
        // A blank page goes underneath, so the entry is not the bottom page of the navigation.
        win.nav->push(new QWidget);
        win.nav->push(page);
        win.window->show();
    }
    W57MailerLogDetailViewModel &vm() const { return *page->viewModel(); }
    // Polls while the event loop runs, for at most 10 seconds. It is needed because the tests
    // start most commands with a bare execute(), which returns before the reply has come.
    void waitIdle() const { QTRY_VERIFY_WITH_TIMEOUT(!vm().isBusy(), 10000); }
};

// Whether w lies, at least in part, in the part of area the user sees.
bool inView(QScrollArea *area, QWidget *w)
{
    // Mapping to the viewport already takes the scroll position into account. In a viewport 500
    // high, a widget mapped to y 480 and 40 high counts as in view, while one mapped to y 500 does
    // not. w has to be a descendant of the viewport, as mapTo requires.
    const QRect at(w->mapTo(area->viewport(), QPoint(0, 0)), w->size());
    // isVisible() stays true for a widget that is merely scrolled out of sight, hence the second
    // condition.
    return w->isVisible() && area->viewport()->rect().intersects(at);
}

// A new entry filled as the view model and the page ask (the page asks for
// the type itself, not only its description).
void fillNewEntry(W57MailerLogDetailViewModel &vm)
{
    W57Backend::fillValidCreate(vm);
    vm.updateField("mailerType", Json("3"));
}

// Finds a button by object name in the last of the modals shown in the window. It gives nullptr
// when no modal is open or the modal has no such button, so callers verify the result before they
// click.
QPushButton *dialogButton(QWidget *window, const char *name)
{
    const auto modals = OVModal::shownIn(window);
    return modals.isEmpty() ? nullptr : modals.last()->findChild<QPushButton *>(QString::fromLatin1(name));
}

} // namespace

class TestW57MailerLogPages : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Applied once, ahead of the first test. qApp exists by then, because QTEST_MAIN creates the
    // application before it runs the test object.
    void initTestCase() { OVTheme::apply(*qApp); }
    // Set again for each row, so refusedWriteIsNotALoadFailure can remove it in its own body
    // without affecting what runs later.
    void init() { qputenv(MailerService::passkeyEnvironmentVariable, "1234567"); }
    void cleanup() { qunsetenv(MailerService::passkeyEnvironmentVariable); }

    // inputs and displays are samples of the fields in that mode, while buttons is the complete
    // toolbar from first to last. A deleted entry offers Επαναφορά where a live one offers
    // Διαγραφή, and a new entry offers neither.
    void fieldsAndButtonsByMode_data()
    {
        QTest::addColumn<bool>("create");
        QTest::addColumn<QString>("deleted");
        QTest::addColumn<QStringList>("inputs");
        QTest::addColumn<QStringList>("displays");
        QTest::addColumn<QStringList>("buttons");
        QTest::newRow("new entry") << true << "" << QStringList{"subject", "fromAddress", "body", "sendDate", "daemon"}
                                   << QStringList{"mailer", "operator", "created"}
                                   << QStringList{"Αποθήκευση", "Εκκαθάριση", "Νέα εγγραφή"};
        QTest::newRow("entry") << false << "" << QStringList{"comments", "sendDate", "sendDateTime", "sendSuccess", "errorText"}
                               << QStringList{"subject", "fromAddress", "body", "daemon", "mailer"}
                               << QStringList{"Αποθήκευση", "Επαναφόρτωση", "Νέα εγγραφή", "Διαγραφή"};
        QTest::newRow("deleted entry") << false << "ΝΑΙ" << QStringList{"comments", "deleted"} << QStringList{"subject"}
                                       << QStringList{"Αποθήκευση", "Επαναφόρτωση", "Νέα εγγραφή", "Επαναφορά"};
    }

    void fieldsAndButtonsByMode()
    {
        QFETCH(bool, create);
        QFETCH(QString, deleted);
        QFETCH(QStringList, inputs);
        QFETCH(QStringList, displays);
        QFETCH(QStringList, buttons);
        W57Backend b;
        // Registered in both modes, although it matters for the rows that load an entry.
        b.setDetail(W57Backend::entry("1001", deleted.toUtf8().constData()));
        auto vm = std::make_shared<W57MailerLogDetailViewModel>(b.repository);
        vm->mailerId = QStringLiteral("1001");
        ShownEntry e(vm);
        if (create)
            vm->initializeCreate->execute();
        else
            vm->loadMailer->execute();
        e.waitIdle();
        // A field the mode does not let the user change is shown through OVDisplayField, so the
        // widget's class tells the two kinds apart.
        for (const QString &key : inputs)
            QVERIFY2(!qobject_cast<OVDisplayField *>(e.page->fieldWidget(key)), qPrintable(key));
        for (const QString &key : displays)
            QVERIFY2(qobject_cast<OVDisplayField *>(e.page->fieldWidget(key)), qPrintable(key));
        QStringList shown;
        // findChildren also returns the buttons this mode hides. isVisibleTo(e.page) leaves those
        // out without depending on whether the window itself is on screen yet.
        for (QPushButton *button : e.page->toolbar()->findChildren<QPushButton *>())
            if (button->isVisibleTo(e.page))
                shown << button->text();
        QCOMPARE(shown, buttons);
        // The fields of the mode are laid out in the frame that shows them.
        QVERIFY(e.page->fieldWidget("mailer")->height() > 20);
        // Polled, because heights settle after the layout has run. A field that stays squeezed or
        // stretched never reaches its size hint and fails here.
        for (const QString &key : inputs)
            QTRY_COMPARE(e.page->fieldWidget(key)->height(), e.page->fieldWidget(key)->sizeHint().height());
        saveForGallery(e.win.window.get(), create ? "w57_new_entry" : "w57_entry");
    }

    // The entry is loaded and the page idle before verifySectionHeadings looks, so the headings
    // are checked around a filled record and not an empty form.
    void sectionHeadingsStandAboveTheBody()
    {
        W57Backend b;
        b.setDetail(W57Backend::entry("1001", ""));
        auto vm = std::make_shared<W57MailerLogDetailViewModel>(b.repository);
        vm->mailerId = QStringLiteral("1001");
        ShownEntry e(vm);
        vm->loadMailer->execute();
        e.waitIdle();
        verifySectionHeadings(e.page, QStringLiteral("w57Section"));
    }

    void editorToolbarWrapsOnANarrowPage()
    {
        // Never shown: the size questions below can be put to the toolbar without a window.
        w57::detail::Toolbar toolbar;
        // Narrow, the buttons go onto further lines rather than widening the page.
        QVERIFY(toolbar.hasHeightForWidth());
        // 160 pixels are too few for one line of buttons and 3000 are plenty, so the narrow height
        // has to be the greater one.
        QVERIFY(toolbar.heightForWidth(160) > toolbar.heightForWidth(3000));
        // A large minimum width would force the page wide and the wrapping would never come into
        // play.
        QVERIFY(toolbar.minimumSizeHint().width() < 300);
    }

    // The page has a check of its own ahead of the view model's. It marks the field with
    // "Υποχρεωτικό πεδίο", which is not the sentence the view model uses for the same gap, and
    // nothing is sent.
    void newEntryRequiresFromAddress()
    {
        W57Backend b;
        auto vm = std::make_shared<W57MailerLogDetailViewModel>(b.repository);
        ShownEntry e(vm);
        vm->initializeCreate->execute();
        e.waitIdle();
        e.page->save();
        QCOMPARE(qobject_cast<OVTextFormField *>(e.page->fieldWidget("fromAddress"))->errorText(), QString("Υποχρεωτικό πεδίο"));
        QCOMPARE(b.requestsTo("/mailer/w57").size(), size_t(0));
    }

    // A new entry saved with something missing far from where the user
    // looks: a required field further down is brought into view and given
    // the keyboard; what the view model refuses (said in a card at the top)
    // is brought into view for a user who had scrolled to the bottom.
    void refusalShowsWhereTheUserLooks_data()
    {
        QTest::addColumn<QString>("empty");
        QTest::addColumn<bool>("scrolledDown");
        QTest::addColumn<QString>("shown"); // the field, or "card" for the card of the refusal
        QTest::newRow("daemon") << "daemon" << false << "daemon";
        QTest::newRow("sent times") << "sentTimes" << false << "sentTimes";
        QTest::newRow("send date and time, scrolled down") << "sendDateTime" << true << "sendDateTime";
        // The page does not mark cc as required, so this entry gets past the page's check and is
        // refused by the view model. That refusal belongs to no single field, which is why it is
        // looked for in a card.
        QTest::newRow("no recipient, scrolled down") << "cc" << true << "card";
    }
    // Empties one field of a valid new entry, puts the scroll bar at one end, clicks save and then
    // asks where the view has moved to and which widget has the keyboard.
    void refusalShowsWhereTheUserLooks()
    {
        QFETCH(QString, empty);
        QFETCH(bool, scrolledDown);
        QFETCH(QString, shown);
        W57Backend b;
        auto vm = std::make_shared<W57MailerLogDetailViewModel>(b.repository);
        ShownEntry e(vm);
        // Small enough that the form has to scroll; the check on the scroll bar's maximum below
        // makes sure of it.
        e.win.window->resize(1000, 520);
        QVERIFY(QTest::qWaitForWindowExposed(e.win.window.get()));
        // QApplication::focusWidget() reports a widget only while a window of the application is
        // active, so the focus check at the end depends on this.
        e.win.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(e.win.window.get()));
        vm->initializeCreate->execute();
        e.waitIdle();
        fillNewEntry(*vm);
        // Done after fillNewEntry, which would otherwise fill the field again. This way exactly
        // one thing is missing.
        vm->updateField(empty, Json(""));
        // Lets the fields take over the values before the click; otherwise the page could judge
        // what its fields held earlier.
        QCoreApplication::processEvents();
        QScrollBar *bar = e.page->scrollArea()->verticalScrollBar();
        QVERIFY2(bar->maximum() > 0, "the form fits the window: nothing lies further down");
        bar->setValue(scrolledDown ? bar->maximum() : 0);
        QTest::mouseClick(e.page->toolbar()->saveButton(), Qt::LeftButton);
        // Gives a request that was sent by mistake the time to arrive, so the count of zero below
        // means something.
        QVERIFY(networkSettled());
        e.waitIdle();
        QCoreApplication::processEvents();
        QCOMPARE(b.requestsTo("/mailer/w57").size(), size_t(0));
        if (shown == u"card") {
            OVMessageCard *card = e.page->messageCard(QStringLiteral("Αποτυχία αποθήκευσης"));
            // One line, as one rule was broken.
            QCOMPARE(card->lines().size(), 1);
            QVERIFY(inView(e.page->scrollArea(), card));
            return;
        }
        QWidget *field = e.page->fieldWidget(shown);
        QVERIFY(field);
        // The rows name different kinds of field, so the error text is read through the frame
        // class they share.
        QVERIFY(!qobject_cast<OVFieldFrame *>(field)->errorText().isEmpty());
        QVERIFY(inView(e.page->scrollArea(), field));
        // A field that takes the keyboard has it.
        if (field->focusProxy() && field->focusProxy()->focusPolicy() != Qt::NoFocus) {
            // The keyboard may sit in an editor inside the field and not in the field itself, so a
            // descendant is accepted too. On failure the message gives the class of the widget
            // that has it.
            QWidget *focus = QApplication::focusWidget();
            QVERIFY2(focus && (focus == field || field->isAncestorOf(focus)), focus ? focus->metaObject()->className() : "none");
        }
    }

    // A stored entry's choices that can no longer be changed read as their
    // descriptions, as they did while it was new, not as their codes.
    void storedChoicesReadAsDescriptions()
    {
        // Saves a new entry and looks at the same page after it has turned into a stored one. The
        // save reads the entry back, so the reply holding the codes is registered first.
        W57Backend b;
        Json stored = W57Backend::entry("2001");
        stored["mailerType"] = "3";
        stored["daemon"] = "1";
        // fillNewEntry does not set staffCalledBy, so the name checked below can come from nowhere
        // but the entry that was read back.
        stored["staffCalledBy"] = "11";
        // A code missing from the list, to see what the page falls back to.
        stored["blocked"] = "9";
        b.setDetail(stored);
        auto vm = std::make_shared<W57MailerLogDetailViewModel>(b.repository);
        ShownEntry e(vm);
        QVERIFY(QTest::qWaitForWindowExposed(e.win.window.get()));
        vm->initializeCreate->execute();
        e.waitIdle();
        fillNewEntry(*vm);
        // The fields show what the view model holds on the next turn of the event loop.
        QCoreApplication::processEvents();
        QTest::mouseClick(e.page->toolbar()->saveButton(), Qt::LeftButton);
        QVERIFY(networkSettled());
        e.waitIdle();
        QCOMPARE(b.requestsTo("/mailer/w57").size(), size_t(1));
        QVERIFY(!vm->createMode());
        // Returns a marker text when the field is no display, so a wrong kind of widget shows up
        // as a readable mismatch and not as a null pointer.
        const auto shownAs = [&e](const char *key) {
            auto *display = qobject_cast<OVDisplayField *>(e.page->fieldWidget(QString::fromLatin1(key)));
            return display ? display->valueLabel()->text() : QStringLiteral("(no display)");
        };
        // The stored code is "3"; the text comes from the list of choices.
        QCOMPARE(shownAs("mailerType"), QStringLiteral("Ενημέρωση"));
        QCOMPARE(shownAs("daemon"), QStringLiteral("ΝΑΙ"));
        QCOMPARE(shownAs("staffCalledBy"), QStringLiteral("Οικονόμου Ελένη"));
        // A code the list does not hold is shown as stored.
        QCOMPARE(shownAs("blocked"), QStringLiteral("9"));
    }

    void requiredFieldsByMode_data()
    {
        QTest::addColumn<bool>("create");
        QTest::addColumn<QStringList>("required");
        // Alphabetical, because the test sorts what it collects. mailerType is here although the
        // view model alone would accept the description in its place, which is why fillNewEntry
        // sets both.
        QTest::newRow("new entry") << true
                                   << QStringList{"daemon", "fromAddress", "mailerType", "sendDateTime", "sentTimes"};
        // Nothing is marked on an existing entry, not even sentTimes, which a new entry demands.
        QTest::newRow("entry") << false << QStringList{};
    }
    void requiredFieldsByMode()
    {
        QFETCH(bool, create);
        QFETCH(QStringList, required);
        W57Backend b;
        auto vm = std::make_shared<W57MailerLogDetailViewModel>(b.repository);
        vm->mailerId = QStringLiteral("1001");
        ShownEntry e(vm);
        if (create)
            vm->initializeCreate->execute();
        else
            vm->loadMailer->execute();
        e.waitIdle();
        QStringList marked;
        // Walks the labelled fields and asks the widget, not the view model, whether it is marked.
        // The cast gives null for a widget that is not an OVFieldFrame, and such fields are passed
        // over.
        for (const auto &[key, label] : W57MailerLogDetailViewModel::fieldLabels())
            if (auto *field = qobject_cast<OVFieldFrame *>(e.page->fieldWidget(key)); field && field->isRequired())
                marked << key;
        // The order of the labels is of no interest here, so both sides are compared sorted.
        marked.sort();
        QCOMPARE(marked, required);
    }

    // answer is the object name of the dialog button to press.
    void deleteAsksFirst_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("sent");
        QTest::newRow("no") << "ovConfirmNo" << false;
        QTest::newRow("yes") << "ovConfirmYes" << true;
    }

    void deleteAsksFirst()
    {
        QFETCH(QString, answer);
        QFETCH(bool, sent);
        W57Backend b;
        auto vm = std::make_shared<W57MailerLogDetailViewModel>(b.repository);
        vm->mailerId = QStringLiteral("1001");
        ShownEntry e(vm);
        vm->loadMailer->execute();
        e.waitIdle();
        // click() returns with the confirmation already open, so its button can be looked up
        // straight away.
        e.page->toolbar()->deleteButton()->click();
        QPushButton *choice = dialogButton(e.win.window.get(), answer.toLatin1().constData());
        QVERIFY(choice);
        choice->click();
        // On the "no" row this gives a delete sent by mistake the time to arrive before the
        // requests are counted.
        QVERIFY(networkSettled());
        e.waitIdle();
        QCOMPARE(b.requestsTo("/mailer/w57/update").size(), size_t(sent ? 1 : 0));
        // Card 5 is where the success message of a write appears, for a delete as for a save.
        if (sent)
            QCOMPARE(e.page->messageCards()[5]->lines(), QStringList{"Επιτυχής διαγραφή"});
    }

    void refusedWriteIsNotALoadFailure_data()
    {
        QTest::addColumn<QString>("action");
        // True puts the message in card 0 (loading failed), false in card 3 (saving failed); the
        // other card has to stay empty and hidden.
        QTest::addColumn<bool>("loadFailure"); // where the failure is said
        QTest::newRow("delete") << "delete" << false;
        QTest::newRow("restore") << "restore" << false;
        QTest::newRow("save") << "save" << false;
        QTest::newRow("a reload the server fails is a load failure") << "reload" << true;
    }
    // Without the write guard the record still loads; a delete, restore or
    // save is refused before anything is sent, and says so where a refused
    // write is said, not under "Αποτυχία φόρτωσης".
    void refusedWriteIsNotALoadFailure()
    {
        QFETCH(QString, action);
        QFETCH(bool, loadFailure);
        qunsetenv(MailerService::passkeyEnvironmentVariable);
        W57Backend b;
        // The restore button belongs to a deleted entry, so that row needs one.
        b.setDetail(W57Backend::entry("1001", action == u"restore" ? "ΝΑΙ" : ""));
        auto vm = std::make_shared<W57MailerLogDetailViewModel>(b.repository);
        vm->mailerId = QStringLiteral("1001");
        ShownEntry e(vm);
        vm->loadMailer->execute();
        e.waitIdle();
        // Taken before the action and used after it, so the same card objects are compared. The
        // titles are checked first to tie the indexes 0 and 3 to their meaning.
        const QList<OVMessageCard *> cards = e.page->messageCards();
        QCOMPARE(cards[0]->title(), QStringLiteral("Αποτυχία φόρτωσης"));
        QCOMPARE(cards[3]->title(), QStringLiteral("Αποτυχία αποθήκευσης"));
        // The first load works without the passkey, so a line found in this card later comes from
        // the action.
        QVERIFY(cards[0]->lines().isEmpty());
        if (action == u"delete") {
            QTest::mouseClick(e.page->toolbar()->deleteButton(), Qt::LeftButton);
            QPushButton *yes = dialogButton(e.win.window.get(), "ovConfirmYes");
            QVERIFY(yes);
            // The refusal comes after the user has confirmed; asking does not depend on the
            // passkey.
            yes->click();
        } else if (action == u"restore") {
            QTest::mouseClick(e.page->toolbar()->restoreButton(), Qt::LeftButton);
        } else if (action == u"save") {
            auto *comments = qobject_cast<OVTextFormField *>(e.page->fieldWidget("comments"));
            QVERIFY(comments);
            comments->lineEdit()->selectAll();
            // A real change is needed here: with nothing changed, a save says there is nothing to
            // save and never gets as far as the passkey.
            QTest::keyClicks(comments->lineEdit(), "checked");
            QTest::mouseClick(e.page->toolbar()->saveButton(), Qt::LeftButton);
        } else {
            // Replaced after the first load has succeeded, so the reload alone meets the 500.
            b.server.on("POST", "/mailer/w57/detail", FixtureServer::Reply::withStatus(500));
            QTest::mouseClick(e.page->toolbar()->reloadButton(), Qt::LeftButton);
        }
        QVERIFY(networkSettled());
        e.waitIdle();
        QCOMPARE(b.requestsTo("/mailer/w57/update").size(), size_t(0));
        OVMessageCard *said = cards[loadFailure ? 0 : 3];
        OVMessageCard *silent = cards[loadFailure ? 3 : 0];
        QCOMPARE(silent->lines(), QStringList());
        QVERIFY(!silent->isVisible());
        QCOMPARE(said->lines().size(), 1);
        QVERIFY(said->isVisible());
        // The reload row is left out because its message comes from the server's failure and not
        // from the missing setting.
        if (!loadFailure)
            QVERIFY2(said->lines()[0].startsWith(QStringLiteral("Λείπει η ρύθμιση")), qPrintable(said->lines()[0]));
    }

    // Follows one page through two modes: an edit typed into a stored entry and saved, then a new
    // entry whose body is changed from outside while the caret stands in the text.
    void commentsSaveAndTheBodyKeepsTheCaret()
    {
        W57Backend b;
        auto vm = std::make_shared<W57MailerLogDetailViewModel>(b.repository);
        vm->mailerId = QStringLiteral("1001");
        ShownEntry e(vm);
        vm->loadMailer->execute();
        e.waitIdle();
        auto *comments = qobject_cast<OVTextFormField *>(e.page->fieldWidget("comments"));
        // Selecting the loaded text first makes the typing replace it.
        comments->lineEdit()->selectAll();
        QTest::keyClicks(comments->lineEdit(), "checked");
        QCOMPARE(vm->getValue("comments"), QString("checked"));
        e.page->toolbar()->saveButton()->click();
        // Covers the save and the read that follows it.
        e.waitIdle();
        QCOMPARE(b.lastBodyTo("/mailer/w57/update")["comments"], nlohmann::ordered_json("checked"));
        QCOMPARE(e.page->messageCards()[5]->lines(), QStringList{"Επιτυχής ενημέρωση"});

        // A new entry: the body is editable; a value from outside is applied
        // after the frame, with the caret kept.
        vm->initializeCreate->execute();
        e.waitIdle();
        auto *body = qobject_cast<W57BodyArea *>(e.page->fieldWidget("body"));
        QVERIFY(body);
        // The trailing blank is part of the check: it reaches the view model untrimmed.
        QTest::keyClicks(body->editor(), "abc ");
        QCOMPARE(body->text(), QString("abc "));
        QCOMPARE(vm->getValue("body"), QString("abc "));
        // textCursor() returns a copy, so moving it has no effect until it is set on the editor
        // again.
        QTextCursor c = body->editor()->textCursor();
        c.setPosition(2);
        body->editor()->setTextCursor(c);
        vm->updateField("body", Json("abcdef"));
        // Still the old text: updateField changes the record at once but the editor later, and the
        // next check polls for it.
        QCOMPARE(body->text(), QString("abc "));
        QTRY_COMPARE(body->text(), QString("abcdef"));
        // The caret was put after "ab" and is there still, although the text around it was
        // replaced.
        QCOMPARE(body->editor()->textCursor().position(), 2);
        // The editor is at least eight text lines high.
        QVERIFY(body->editor()->height() >= 8 * body->editor()->fontMetrics().lineSpacing());
    }

    // Rows take back a character right after a blank. Had the field trimmed itself while the user
    // types, "ΑΒ " would shrink to "ΑΒ" and the next letter would give "ΑΒΔ".
    void typingKeepsTheTextAsTyped_data()
    {
        QTest::addColumn<bool>("create");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("script"); // "\b" is Backspace, "\n" Enter
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("sent");
        // Traced: "ΑΒ Γ" loses its Γ and gains Δ, Enter starts a line, x is typed and taken back,
        // and y remains, which gives "ΑΒ Δ" and "y" on two lines.
        QTest::newRow("the body, a word and a line taken back") << true << "body" << "ΑΒ Γ\bΔ\nx\by" << "ΑΒ Δ\ny" << "ΑΒ Δ\ny";
        QTest::newRow("the body, blanks around it are shown, not sent") << true << "body" << " Καλημέρα\n" << " Καλημέρα\n"
                                                                        << "Καλημέρα";
        QTest::newRow("a subject, a word taken back") << true << "subject" << "ΑΒ Γ\bΔ" << "ΑΒ Δ" << "ΑΒ Δ";
        // Two rules in one row: the blank before the removed χ survives, while the blank at the
        // very end is shown but not sent.
        QTest::newRow("comments, a trailing blank") << false << "comments" << "σχόλιο χ\bβ " << "σχόλιο β " << "σχόλιο β";
    }
    // What the user types stays as typed while typing; what is sent is trimmed.
    void typingKeepsTheTextAsTyped()
    {
        QFETCH(bool, create);
        QFETCH(QString, key);
        QFETCH(QString, script);
        QFETCH(QString, shown);
        QFETCH(QString, sent);
        W57Backend b;
        auto vm = std::make_shared<W57MailerLogDetailViewModel>(b.repository);
        vm->mailerId = QStringLiteral("1001");
        ShownEntry e(vm);
        if (create) {
            vm->initializeCreate->execute();
            e.waitIdle();
            // Enough for the view model to accept the save: sendDateTime and sentTimes have
            // defaults from initializeCreate. mailerType can be left out because the save below
            // goes through the view model and skips the page's own check.
            for (const auto &[k, v] : {std::pair{"fromAddress", "noreply@orvanta.test"}, std::pair{"cc", "a@b.gr"},
                                       std::pair{"mailerTypeDescription", "Ενημέρωση"}, std::pair{"daemon", "1"},
                                       std::pair{"sendSuccessDescription", "Εκκρεμεί"}})
                vm->updateField(QString::fromLatin1(k), json::fromText(QString::fromUtf8(v)));
        } else {
            vm->loadMailer->execute();
            e.waitIdle();
        }
        QCoreApplication::processEvents(); // the fields take the record's values
        QWidget *field = e.page->fieldWidget(key);
        QWidget *editor = nullptr;
        // The body is edited in a multi-line editor and the other keys in a line edit. Keys have
        // to go to that inner widget, not to the frame around it.
        if (auto *body = qobject_cast<W57BodyArea *>(field))
            editor = body->editor();
        else if (auto *text = qobject_cast<OVTextFormField *>(field))
            editor = text->lineEdit();
        QVERIFY(editor);
        editor->setFocus();
        // Selects what was loaded, so the script's first key replaces it.
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        typeScript(editor, script);
        // Follows the same split as above: among the keys in the rows, body alone has a
        // QPlainTextEdit.
        const QString typed = key == u"body" ? static_cast<QPlainTextEdit *>(editor)->toPlainText()
                                              : static_cast<QLineEdit *>(editor)->text();
        QCOMPARE(typed, shown);
        // The record is sent as the typing left it; the text is compared before this, since the
        // save reads the entry again.
        await(vm->saveMailer->execute());
        const auto body = b.lastBodyTo(create ? "/mailer/w57" : "/mailer/w57/update");
        QCOMPARE(QString::fromStdString(body[key.toStdString()].get<std::string>()), sent);
    }

    void dateTimeReadings_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected"); // "" for none
        // Day first: 10/12 is the tenth of December.
        QTest::newRow("ui") << "10/12/2026 08:15:30" << "2026-12-10 08:15:30";
        // The fraction and the Z are accepted, but the time is not shifted to another zone: 08
        // stays 08.
        QTest::newRow("iso with T") << "2026-12-10T08:15:30.000Z" << "2026-12-10 08:15:30";
        QTest::newRow("iso with space") << "2026-12-10 08:15:30" << "2026-12-10 08:15:30";
        // A date without a time is refused, not read as midnight.
        QTest::newRow("date only") << "10/12/2026" << "";
        QTest::newRow("nonsense") << "αύριο" << "";
    }

    void dateTimeReadings()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        const auto read = W57DateField::parseDateTime(text);
        // An empty expected text stands for "no reading", so both sides have to agree on whether
        // there is one.
        QCOMPARE(read.has_value(), !expected.isEmpty());
        if (read)
            QCOMPARE(read->toString("yyyy-MM-dd HH:mm:ss"), expected);
    }

    // Walks the list page in the order a user would, and later steps build on earlier ones: the
    // row opened in the middle is the one that must be selected again on return.
    void listSortsOpensAndReselects()
    {
        W57Backend b;
        // The middle row has no id and serves for the row that cannot be opened; rows 0 and 2 can.
        Json rows = Json::array({W57Backend::entry("1001"), W57Backend::entry(""), W57Backend::entry("1003")});
        b.setPage(QByteArray::fromStdString(Json{{"Data", rows}, {"Metrics", {{"rowsTotal", "3"}}}, {"Warnings", {{{"message", "Αργή απάντηση"}}}}}.dump()));
        auto vm = std::make_shared<W57MailerLogViewModel>(b.repository);
        TestWindow win(QSize(1280, 800));
        // Started before the page exists, so the page has to pick up a load that is already under
        // way.
        vm->loadList->execute();
        auto *page = new W57MailerLogList(vm);
        win.nav->push(new QWidget);
        win.nav->push(page);
        win.window->show();
        QTRY_VERIFY_WITH_TIMEOUT(!vm->loadList->running(), 10000);
        MailerLogList *list = page->list();
        // Polled, since the grid may fill a little after the command has ended.
        QTRY_COMPARE(list->grid()->model()->rowCount(), 3);
        QCOMPARE(list->warnings()->lines(), QStringList{"Αργή απάντηση"});
        saveForGallery(win.window.get(), "w57_list");

        // A header click sorts on the server.
        QHeaderView *header = list->grid()->view()->horizontalHeader();
        const int subject = 1;
        // sectionViewportPosition allows for sideways scrolling. The click lands 10 pixels into
        // the section, at half the header's height.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(header->sectionViewportPosition(subject) + 10, header->height() / 2));
        QTRY_VERIFY_WITH_TIMEOUT(!vm->loadList->running(), 10000);
        QCOMPARE(b.lastBodyTo("/mailer/w57/list")["orderBy"], nlohmann::ordered_json("subject"));
        // The first click on a column sorts upwards, and the mark in the header has to agree with
        // what was sent.
        QCOMPARE(b.lastBodyTo("/mailer/w57/list")["orderDir"], nlohmann::ordered_json("ASC"));
        QCOMPARE(list->grid()->sortMark(subject), OVRecordsGrid::SortMark::Ascending);

        // An empty "mailer" opens nothing; another row opens its entry.
        QVERIFY(!list->openRow(1));
        // Row 1 has the empty id, so the list is still the current page.
        QCOMPARE(win.nav->current(), page);
        QVERIFY(list->openRow(2));
        QTRY_VERIFY(win.nav->current() != page);
        auto *entry = qobject_cast<W57MailerLogDetail *>(win.nav->current());
        QVERIFY(entry);
        QTRY_VERIFY_WITH_TIMEOUT(!entry->viewModel()->isBusy(), 10000);
        // Row 2 counted from zero is the third entry, 1003.
        QCOMPARE(b.lastBodyTo("/mailer/w57/detail")["mailer"], nlohmann::ordered_json("1003"));
        // Counted before going back, because the return is expected to read the list exactly once
        // more.
        const size_t reads = b.requestsTo("/mailer/w57/list").size();
        win.nav->pop();
        QTRY_VERIFY_WITH_TIMEOUT(b.requestsTo("/mailer/w57/list").size() == reads + 1, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!vm->loadList->running(), 10000);
        // The reload renews the rows, so the selection is found again afterwards: 1003 is still in
        // row 2.
        QTRY_COMPARE(list->grid()->view()->currentIndex().row(), 2);
        // Once applied, the remembered selection is cleared, so a later reload does not jump back
        // to it.
        QVERIFY(!vm->pendingSelection);

        // With the filter panel open only the panel shows.
        list->panel()->toggle();
        QVERIFY(list->filtersOpen());
        // The grid and the toolbar give way to the panel and come back when it closes.
        QVERIFY(!list->grid()->isVisible());
        QVERIFY(!list->toolbar()->isVisible());
        QVERIFY(list->panel()->frame()->openCard()->isVisible());
        QVERIFY(list->panel()->textCell("subject"));
        // The open panel fills the page rather than keeping the height it has above the grid.
        QWidget *openCard = list->panel()->frame()->openCard();
        // More than three quarters of the list's height: if the list is 800 high, the card has to
        // pass 600. Polled while the layout and the opening settle.
        QTRY_VERIFY2(openCard->height() > list->height() * 3 / 4,
                     qPrintable(QString("%1 of %2").arg(openCard->height()).arg(list->height())));
        QTRY_VERIFY(!list->panel()->frame()->openCard()->graphicsEffect()); // the fade has ended
        saveForGallery(win.window.get(), "w57_list_filters");
        list->panel()->toggle();
        QVERIFY(list->grid()->isVisible());
        // Opening and closing the panel reads nothing new, so the warning of the last load has to
        // be there still.
        QCOMPARE(list->warnings()->lines(), QStringList{"Αργή απάντηση"});
        QVERIFY(list->warnings()->isVisible());
    }
};

QTEST_MAIN(TestW57MailerLogPages)
#include "tst_w57_mailer_log_pages.moc"
