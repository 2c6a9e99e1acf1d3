/*
 * Drives the medical note editor against a local server and checks both what the user sees and
 * what is sent. Some tests run the view model's commands directly; the others open the real page
 * through W4Editor, click its buttons and then read the view model, the page and the server's
 * recorded requests. Commands run asynchronously, so a test waits with w4RunToEnd(), waitIdle() or
 * networkSettled() before it looks at the outcome. Replies that differ from the backend's defaults
 * are set before the editor is built, since building it starts the load.
 */
#include "w4_fixture.h"
#include "ui/core/widgets/ov_error.h"

#include "ui/core/themes/ov_theme.h"
#include "ui/core/ui/ov_display_field.h"
#include "ui/core/ui/ov_message_card.h"
#include "ui/core/ui/ov_modal.h"
#include "ui/core/ui/ov_select.h"
#include "ui/core/ui/ov_text_form_field.h"
#include "ui/core/widgets/ov_date_pickers.h"
#include "ui/core/widgets/ov_dropdown.h"
#include "ui/core/widgets/ov_picker_dialogs.h"
#include "ui/w4_mednotes/widgets/w4_mednote_screen.h"
#include "utils/url_launcher.h"
#include "utils/utils.h"

#include "../core/kit_test_util.h"
#include "support/user_input.h"
#include "../core/section_heading_check.h"

#include <QCalendarWidget>
#include <QListView>
#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace {

// The editor's page over a view model, pushed over another page, its load done.
struct W4Editor {
    // Held by reference, so the backend must be declared before the editor and outlive it.
    W4Backend &backend;
    // Declared before win, so on destruction the window goes first and the view model's reference
    // here is dropped after it.
    std::shared_ptr<W4MednoteDetailViewModel> vm;
    TestWindow win{QSize(1400, 1000)};
    // The page can be destroyed by a pop while this struct lives on; QPointer then reads as null
    // instead of dangling.
    QPointer<W4MednoteScreen> page;

    // Without an id the editor opens on a new note; with one it loads that stored note.
    W4Editor(W4Backend &b, std::optional<QString> id) : backend(b), vm(b.detailViewModel(std::move(id)))
    {
        // The load starts before the page exists, so the page is built over a view model that may
        // still be busy. waitIdle() at the end lets it finish.
        vm->loadMednote->execute();
        page = new W4MednoteScreen(vm);
        // The plain widget lies underneath so that a test can pop the editor and still have a page
        // left.
        win.nav->push(new QWidget);
        win.nav->push(page);
        win.window->show();
        waitIdle();
    }
    // Runs the event loop until the view model is idle or ten seconds pass. By default a failed
    // check here returns from this helper only, and the calling test goes on to its next line.
    void waitIdle() const { QTRY_VERIFY_WITH_TIMEOUT(!vm->isBusy(), 10000); }
    // Searches the topmost modal by object name. Gives null when no modal is shown or the button
    // is not in it, so callers check the result before clicking.
    QPushButton *modalButton(const char *name) const
    {
        const auto modals = OVModal::shownIn(win.window.get());
        return modals.isEmpty() ? nullptr : modals.last()->findChild<QPushButton *>(QString::fromLatin1(name));
    }
    // Filters the case list and clicks its first row, so the query has to bring the wanted case to
    // the top: "2232" gives case 3052 and "2231" gives 3051.
    void chooseCase(const QString &query) const
    {
        // The cast gives null for a stored note, whose case is an OVDisplayField, so this helper
        // works for new notes only.
        auto *select = qobject_cast<ui::OVSelect *>(page->fieldWidget("mednoteHosp"));
        QVERIFY(select);
        OVDropdown *dd = select->dropdown();
        dd->openPopup();
        dd->applySearch(query);
        QListView *list = dd->listView();
        // The click goes to the viewport because that is the widget of a QListView that receives
        // mouse events, and visualRect() is in its coordinates.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 0)).center());
    }
};

// A write's body without the staff name the service adds.
Json w4DetailSent(const W4Backend &b, const QByteArray &path)
{
    // Works on a copy, so the server's record of the request is untouched. Erasing a key that is
    // absent does nothing.
    Json body = b.lastBodyTo(path);
    body.erase("activeUser");
    return body;
}

using W4Edits = QList<QPair<QString, QString>>;

} // namespace

// Each test function builds its own W4Backend, so replies and recorded requests do not carry over
// from one test or data row to the next.
class TestW4MednoteDetail : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { OVTheme::apply(*qApp); }
    // Runs after each test and data row, failed ones too. The handler set in links() refers to a
    // local list, so it must not stay installed once that function has returned.
    void cleanup() { UrlLauncher::setHandler({}); }

    void writeBodies_data()
    {
        // The edits are a list and not a map because their order and repeated keys matter to the
        // expected body.
        QTest::addColumn<bool>("existing");
        QTest::addColumn<W4Edits>("edits");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QByteArray>("expected");
        // The comment of two blanks is left out, and the texts "7", "5" and "3051" go as numbers.
        // The expected body names the case first although it was edited last.
        QTest::newRow("INSERT sends non-blank values only")
            << false << W4Edits{{"mednoteComments", "  "}, {"medNoteGrade", "7"}, {"mednoteClinic", "5"}, {"mednoteHosp", "3051"}}
            << "save" << QByteArray("/mednote/w4")
            << QByteArray(R"({"operation": "INSERT", "mednoteHosp": 3051, "mednoteClinic": 5, "medNoteGrade": 7})");
        // A whole grade such as "7" is sent as a number, but a fraction keeps the text the user
        // typed, with its comma here and its point in the next row.
        QTest::newRow("grade 7,5 goes as text") << false << W4Edits{{"mednoteHosp", "3051"}, {"medNoteGrade", "7,5"}} << "save"
                                                << QByteArray("/mednote/w4")
                                                << QByteArray(R"({"operation": "INSERT", "mednoteHosp": 3051, "medNoteGrade": "7,5"})");
        QTest::newRow("grade 7.5 goes as text") << false << W4Edits{{"mednoteHosp", "3051"}, {"medNoteGrade", "7.5"}} << "save"
                                                << QByteArray("/mednote/w4")
                                                << QByteArray(R"({"operation": "INSERT", "mednoteHosp": 3051, "medNoteGrade": "7.5"})");
        // The grade is set to 8 and later to 9: it keeps its first place and sends the last value.
        // The emptied comment goes as "", where an INSERT leaves blanks out, and patientName is
        // not sent at all.
        QTest::newRow("UPDATE in first-change order, cleared as empty")
            << true << W4Edits{{"medNoteGrade", "8"}, {"mednoteComments", ""}, {"patientName", "Χ"}, {"mednoteStatus", "3"}, {"medNoteGrade", "9"}}
            << "save" << QByteArray("/mednote/w4/update")
            << QByteArray(R"({"operation": "UPDATE", "mednote": 501, "medNoteGrade": 9, "mednoteComments": "", "mednoteStatus": 3})");
        // The grade edit is pending when the delete runs, so the row shows that a delete does not
        // carry unsaved changes along.
        QTest::newRow("SOFT_DELETE names the note only") << true << W4Edits{{"medNoteGrade", "8"}} << "delete"
                                                         << QByteArray("/mednote/w4/soft-delete")
                                                         << QByteArray(R"({"operation": "SOFT_DELETE", "mednote": 501})");
        QTest::newRow("UNDO_SOFT_DELETE names the note only") << true << W4Edits{} << "restore" << QByteArray("/mednote/w4/restore")
                                                              << QByteArray(R"({"operation": "UNDO_SOFT_DELETE", "mednote": 501})");
    }
    void writeBodies()
    {
        QFETCH(bool, existing);
        QFETCH(W4Edits, edits);
        QFETCH(QString, command);
        QFETCH(QByteArray, path);
        QFETCH(QByteArray, expected);
        W4Backend b;
        // The id is text here but appears in the expected bodies as the number 501.
        auto vm = b.detailViewModel(existing ? std::optional<QString>("501") : std::nullopt);
        QVERIFY(w4RunToEnd(vm->loadMednote));
        QVERIFY(vm->loadErrors().isEmpty());
        for (const auto &[key, value] : edits)
            vm->updateField(key, value);
        // Any command other than "save" and "delete" falls through to restore, so a new row must
        // spell these words exactly.
        Command0<Unit> *run = command == u"save" ? vm->saveMednote : command == u"delete" ? vm->softDeleteMednote : vm->restoreMednote;
        QVERIFY(w4RunToEnd(run));
        QVERIFY2(vm->writeErrors().isEmpty(), qPrintable(vm->writeErrors().join('\n')));
        // Both sides are parsed and dumped again, so spacing in the expected text does not count.
        QCOMPARE(w4DetailSent(b, path).dump(), Json::parse(expected.toStdString()).dump());
        // Only the write that sent the fields stored them: an edit a delete
        // or a restore did not send is still to be saved.
        QStringList unsent;
        // For a save this list stays empty, so even patientName, which is not sent, must no longer
        // be dirty. For the delete row it holds medNoteGrade. A key edited twice is listed once.
        for (const auto &[key, value] : edits)
            if (command != u"save" && !unsent.contains(key))
                unsent << key;
        QCOMPARE(vm->dirtyFields(), unsent);
    }

    void refusedWrites_data()
    {
        // These rows end in an error before any request leaves, each with one message.
        QTest::addColumn<bool>("existing");
        QTest::addColumn<W4Edits>("edits");
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("message");
        // A case of blanks counts as missing, and the grade that was filled in does not make up
        // for it.
        QTest::newRow("new note, blank case") << false << W4Edits{{"mednoteHosp", "  "}, {"medNoteGrade", "7"}} << "INSERT"
                                              << "Το πεδίο mednoteHosp είναι υποχρεωτικό για νέα εγγραφή.";
        QTest::newRow("stored note, no changes") << true << W4Edits{} << "UPDATE" << "Δεν υπάρχουν αλλαγές για αποθήκευση.";
        // patientName is shown but not written, so changing it alone leaves nothing to save.
        QTest::newRow("stored note, only unwritten keys") << true << W4Edits{{"patientName", "Χ"}} << "UPDATE"
                                                          << "Δεν υπάρχουν αλλαγές για αποθήκευση.";
        QTest::newRow("delete without an id") << false << W4Edits{} << "SOFT_DELETE" << "Δεν υπάρχει mednote για ενημέρωση.";
        QTest::newRow("unknown operation") << true << W4Edits{} << "PURGE" << OVError::kFailureText;
    }
    void refusedWrites()
    {
        QFETCH(bool, existing);
        QFETCH(W4Edits, edits);
        QFETCH(QString, operation);
        QFETCH(QString, message);
        W4Backend b;
        auto vm = b.detailViewModel(existing ? std::optional<QString>("501") : std::nullopt);
        QVERIFY(w4RunToEnd(vm->loadMednote));
        for (const auto &[key, value] : edits)
            vm->updateField(key, value);
        // Record and request count are taken after the load and the edits, so the comparisons
        // below cover the refused operation alone.
        const Json before = vm->record();
        const size_t sent = b.server.requests().size();
        // Called directly instead of through a command, so that an operation no command stands
        // for, such as "PURGE", can be tried too.
        const Result<Unit> outcome = await(vm->_submitOperation(operation));
        QVERIFY(outcome.isError());
        QCOMPARE(vm->writeErrors(), QStringList{message});
        QCOMPARE(b.server.requests().size(), sent);
        QCOMPARE(vm->record(), before);
    }

    // Follows one note from the empty form to a stored record: the save takes the id from the
    // reply, and the page then turns from its new-note form into the one for stored notes.
    void savedNewNoteBecomesStored()
    {
        W4Backend b;
        W4Editor e(b, std::nullopt);
        QVERIFY(qobject_cast<ui::OVSelect *>(e.page->fieldWidget("mednoteHosp")));
        QVERIFY(!e.page->toolbar()->deleteButton()->isVisible());
        // Without a case the form's own check stops the save.
        e.page->toolbar()->saveButton()->click();
        // Gives a request sent by mistake time to reach the server; without the wait the next
        // check could pass too early.
        QVERIFY(networkSettled());
        QVERIFY(b.requestsTo("/mednote/w4").empty());
        e.chooseCase(QStringLiteral("2232"));
        QCOMPARE(e.vm->getValue("mednoteHosp"), QStringLiteral("3052"));
        saveForGallery(e.win.window.get(), "w4_editor_new");
        e.page->toolbar()->saveButton()->click();
        e.waitIdle();
        // The view model holds the case as the text "3052", but the body carries it as a number.
        QCOMPARE(w4DetailSent(b, "/mednote/w4")["mednoteHosp"], Json(3052));
        QCOMPARE(e.vm->mednoteId().value_or(QString()), QStringLiteral("123"));
        QVERIFY(e.vm->isExistingRecord());
        // Waits because the page may swap the select for the read-only field a little after the
        // command has ended.
        QTRY_VERIFY(qobject_cast<OVDisplayField *>(e.page->fieldWidget("mednoteHosp")));
        QVERIFY(e.page->toolbar()->deleteButton()->isVisible());
        QCOMPARE(e.page->toolbar()->deleteButton()->property("ovIcon").toString(), QStringLiteral("delete"));
        QVERIFY(!e.page->toolbar()->restoreButton()->isVisible());
        // The cards are read by position: 0 holds the load's errors, 1 the write's errors and 2
        // messages such as this one.
        QCOMPARE(e.page->messageCards()[2]->lines(), QStringList{"Η εγγραφή δημιουργήθηκε επιτυχώς."});
    }

    void softDeleteAsksAndRestoreDoesNot_data()
    {
        // Holds the object name of the button that answers the question, not the text on it.
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("sent");
        QTest::newRow("Όχι sends nothing") << QByteArray("ovConfirmNo") << false;
        QTest::newRow("Ναι deletes") << QByteArray("ovConfirmYes") << true;
    }
    void softDeleteAsksAndRestoreDoesNot()
    {
        QFETCH(QByteArray, answer);
        QFETCH(bool, sent);
        W4Backend b;
        W4Editor e(b, QStringLiteral("501"));
        e.page->toolbar()->deleteButton()->click();
        QPushButton *choice = e.modalButton(answer.constData());
        QVERIFY(choice);
        choice->click();
        QVERIFY(networkSettled());
        e.waitIdle();
        // Exactly one request after "Ναι" and none after "Όχι"; the wait above makes the zero
        // meaningful.
        QCOMPARE(b.requestsTo("/mednote/w4/soft-delete").size(), size_t(sent ? 1 : 0));
        if (!sent) {
            QVERIFY(!e.vm->isDeleted());
            return;
        }
        QCOMPARE(e.vm->getValue("deleted"), QStringLiteral("ΝΑΙ"));
        QVERIFY(!e.page->toolbar()->deleteButton()->isVisible());
        QVERIFY(e.page->toolbar()->restoreButton()->isVisible());
        QVERIFY(e.page->messageCards()[2]->lines().isEmpty()); // the reply's info is not shown
        e.page->toolbar()->restoreButton()->click();
        e.waitIdle();
        QCOMPARE(b.requestsTo("/mednote/w4/restore").size(), size_t(1));
        // After the restore the flag reads as empty text and is null in the record, not "ΟΧΙ".
        QCOMPARE(e.vm->getValue("deleted"), QString());
        QVERIFY(e.vm->record()["deleted"].is_null());
        QVERIFY(e.page->toolbar()->deleteButton()->isVisible());
    }

    // A double-click on "Επαναφορά" restores once. The reply comes between
    // the two clicks, "Διαγραφή" takes the button's place, and the second
    // click, landing on it, asks nothing.
    void doubleClickOnRestoreRestoresOnce()
    {
        W4Backend b;
        // The note has to arrive already deleted, or the restore button would not be there to
        // click.
        Json deleted = W4Backend::note("501");
        deleted["deleted"] = "ΝΑΙ";
        b.setReply("/mednote/w4/detail", Json{{"Data", Json::array({deleted})}});
        W4Editor e(b, QStringLiteral("501"));
        QPushButton *restore = e.page->toolbar()->restoreButton();
        QPushButton *remove = e.page->toolbar()->deleteButton();
        QVERIFY(restore->isVisible());
        QWidget *window = e.win.window.get();
        // Taken before the first click, while the restore button is still laid out and visible.
        // The same point is used later to find which widget has moved under the pointer.
        const QPoint at = restore->mapTo(window, restore->rect().center());
        // The callback runs between the two clicks. It holds the second one back until the restore
        // has finished and the delete button really lies at that point; otherwise the test could
        // pass without the two buttons ever trading places.
        userDoubleClick(restore, [&] {
            QVERIFY(networkSettled());
            e.waitIdle();
            QTRY_VERIFY(remove->isVisible() && window->childAt(at) == remove);
        });
        QVERIFY(networkSettled());
        e.waitIdle();
        QCOMPARE(b.requestsTo("/mednote/w4/restore").size(), size_t(1));
        // An open modal here would mean that the second click had been taken as a request to
        // delete.
        QVERIFY(OVModal::shownIn(window).isEmpty());
        QVERIFY(b.requestsTo("/mednote/w4/soft-delete").empty());
        QVERIFY(!e.vm->isDeleted());
    }

    void confirmationOfAGonePageStartsNothing()
    {
        W4Backend b;
        W4Editor e(b, QStringLiteral("501"));
        e.page->toolbar()->deleteButton()->click();
        QVERIFY(e.modalButton("ovConfirmYes"));
        e.win.nav->pop();
        // The pointer turns null once the page is really destroyed, which may come some time after
        // the pop.
        QTRY_VERIFY(!e.page);
        // Whether the question went with its page or is still answered "Ναι".
        if (QPushButton *yes = e.modalButton("ovConfirmYes"))
            yes->click();
        QVERIFY(networkSettled());
        QVERIFY(b.requestsTo("/mednote/w4/soft-delete").empty());
    }

    void loadedNoteAsShown()
    {
        W4Backend b;
        Json note = W4Backend::note("501");
        // Neither null nor "ΝΑΙ": the value is trimmed and shown as "Μη έγκυρο: ΟΧΙ", and the note
        // still counts as not deleted.
        note["deleted"] = " ΟΧΙ ";
        b.setReply("/mednote/w4/detail", Json{{"Data", Json::array({note})}});
        W4Editor e(b, QStringLiteral("501"));
        // The two texts the user writes stay as received.
        QCOMPARE(e.vm->getValue("mednoteComments"), QStringLiteral("2024-03-05 Tel. γονείς"));
        QCOMPARE(qobject_cast<OVTextFormField *>(e.page->fieldWidget("mednoteComments"))->text(),
                 QStringLiteral("2024-03-05 Tel. γονείς"));
        QCOMPARE(e.vm->getValue("created"), QStringLiteral("05/03/2024 08:30:00"));
        QCOMPARE(e.vm->getValue("deleted"), QStringLiteral("Μη έγκυρο: ΟΧΙ"));
        QVERIFY(!e.vm->isDeleted());
        QVERIFY(e.page->toolbar()->deleteButton()->isVisible());
        QVERIFY(qobject_cast<OVDisplayField *>(e.page->fieldWidget("mednoteHosp")));
        // A timestamp stays as it is shown; a picked day is stored and sent as yyyy-MM-dd.
        auto *send = qobject_cast<ui::OVDatePicker *>(e.page->fieldWidget("mednoteSendDate"));
        QVERIFY(send);
        QCOMPARE(send->value(), QStringLiteral("01/05/2024 10:15:00"));
        auto *filing = qobject_cast<ui::OVDatePicker *>(e.page->fieldWidget("mednoteFiling"));
        QCOMPARE(filing->value(), QStringLiteral("05/03/2024"));
        // pick() opens the dialog and stays suspended until it is closed, so the task is kept here
        // while the test works the dialog.
        auto task = filing->pick();
        auto *d = openDialog<OVDateDialog>(e.win.window.get());
        QVERIFY(d);
        d->calendar()->setSelectedDate(QDate(2024, 5, 2));
        d->accept();
        // Lets the rest of pick() run, so the chosen day is stored before the checks that follow.
        QCoro::waitFor(std::move(task));
        // The same day has two forms: 2 May 2024 is "2024-05-02" in the view model and
        // "02/05/2024" in the field.
        QCOMPARE(e.vm->getValue("mednoteFiling"), QStringLiteral("2024-05-02"));
        QTRY_COMPARE(filing->value(), QStringLiteral("02/05/2024"));
        // Showing the other dates in display form must not mark them as changed; the picked one is
        // the single dirty field.
        QCOMPARE(e.vm->dirtyFields(), QStringList{"mednoteFiling"});
        saveForGallery(e.win.window.get(), "w4_editor");
        e.page->toolbar()->saveButton()->click();
        e.waitIdle();
        QCOMPARE(w4DetailSent(b, "/mednote/w4/update")["mednoteFiling"], Json("2024-05-02"));
    }

    void sectionHeadingsStandAboveTheBody()
    {
        W4Backend b;
        b.setReply("/mednote/w4/detail", Json{{"Data", Json::array({W4Backend::note("501")})}});
        W4Editor e(b, QStringLiteral("501"));
        verifySectionHeadings(e.page, QStringLiteral("w4Section"));
    }

    void choosingTheCaseClearsItsRequiredText()
    {
        W4Backend b;
        W4Editor e(b, std::nullopt);
        auto *select = qobject_cast<ui::OVSelect *>(e.page->fieldWidget("mednoteHosp"));
        QVERIFY(select);
        // Calls the page's own save, which runs the form check and puts the message on the field
        // instead of sending.
        e.page->save();
        QCOMPARE(select->errorText(), QStringLiteral("Υποχρεωτικό πεδίο"));
        QCOMPARE(b.requestsTo("/mednote/w4").size(), size_t(0));
        e.chooseCase(QStringLiteral("2231"));
        QCOMPARE(e.vm->getValue("mednoteHosp"), QStringLiteral("3051"));
        QCOMPARE(select->errorText(), QString());
        // Cleared again, it says nothing until the next save asks.
        QTest::mouseClick(select->dropdown()->clearButton(), Qt::LeftButton);
        QCOMPARE(e.vm->getValue("mednoteHosp"), QString());
        QCOMPARE(select->errorText(), QString());
    }

    void insertWithoutAnIdLocksSaving()
    {
        W4Backend b;
        // The write succeeds, but the reply holds no row to take an id from.
        b.setReply("/mednote/w4", Json{{"Data", Json::array()}});
        W4Editor e(b, std::nullopt);
        e.chooseCase(QStringLiteral("2231"));
        e.page->toolbar()->saveButton()->click();
        e.waitIdle();
        QCOMPARE(b.requestsTo("/mednote/w4").size(), size_t(1));
        QVERIFY(!e.vm->isExistingRecord());
        // The note may already be stored although its id is unknown, so a second INSERT could
        // create it twice. Saving is therefore locked.
        QVERIFY(e.vm->isSaveLocked());
        QVERIFY(e.page->messageCards()[2]->lines().contains(W4MednoteDetailViewModel::kNoIdText));
        QVERIFY(!e.page->toolbar()->saveButton()->isEnabled());
        // Tries the two ways past the disabled button, the page's save and the command itself; the
        // count must stay at one.
        e.page->save();
        QVERIFY(w4RunToEnd(e.vm->saveMednote));
        QCOMPARE(b.requestsTo("/mednote/w4").size(), size_t(1));
    }

    void missingNoteIsNamed()
    {
        W4Backend b;
        b.setReply("/mednote/w4/detail", Json{{"Data", Json::array()}});
        W4Editor e(b, QStringLiteral("777"));
        // The id is kept although no note was found, so that a reload has something to ask for.
        QCOMPARE(e.vm->mednoteId().value_or(QString()), QStringLiteral("777"));
        QVERIFY(!e.vm->isExistingRecord());
        QCOMPARE(e.vm->record(), W4MednoteDetailViewModel::_emptyRecord());
        const QStringList errors = e.page->messageCards()[0]->lines();
        QCOMPARE(errors.size(), 1);
        QVERIFY(errors.first().contains("777"));
        // "Επαναφόρτωση" asks for the same note again.
        e.page->toolbar()->reloadButton()->click();
        e.waitIdle();
        // One request from opening the editor and one from the reload.
        QCOMPARE(b.requestsTo("/mednote/w4/detail").size(), size_t(2));
        QCOMPARE(b.lastBodyTo("/mednote/w4/detail")["mednote"], Json(777));
        QCOMPARE(b.lastBodyTo("/mednote/w4/detail")["deletedMode"], Json("ALL"));
    }

    void failedWriteKeepsTheEdits_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("shown"); // part of the error card's line, or the page's notice
        QTest::newRow("status 500") << 500 << QByteArray("{}") << OVError::kServerFailureText;
        QTest::newRow("errors in the reply") << 200 << QByteArray(R"({"Errors": ["Κλειδωμένη εγγραφή"]})") << "Κλειδωμένη εγγραφή";
        // A success that is not the note's envelope may have been stored: no
        // failure, and said by the page's notice instead.
        QTest::newRow("not an object") << 200 << QByteArray("[]") << OVError::kOutcomeUnconfirmedText;
    }
    void failedWriteKeepsTheEdits()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, reply);
        QFETCH(QString, shown);
        W4Backend b;
        // Set on the server directly, since the rows need a status code and a body that may not be
        // an object.
        b.server.on("POST", "/mednote/w4/update", FixtureServer::Reply::json(reply, status));
        W4Editor e(b, QStringLiteral("501"));
        e.vm->updateField("medNoteGrade", "4");
        e.vm->updateField("mednoteComments", "νέο");
        // Taken after both edits: the failed write must neither undo them nor clear their dirty
        // marks, so the user can save again.
        const Json edited = e.vm->record();
        e.page->toolbar()->saveButton()->click();
        e.waitIdle();
        QCOMPARE(e.vm->record(), edited);
        QCOMPARE(e.vm->dirtyFields(), (QStringList{"medNoteGrade", "mednoteComments"}));
        const QStringList errors = e.page->messageCards()[1]->lines();
        // When the outcome is unknown the error card stays empty and the banner carries the text.
        // Any other failure shows exactly one line on the card and must contain the expected part.
        if (OVError::outcomeUnknownTexts().contains(shown)) {
            QVERIFY2(errors.isEmpty(), qPrintable(errors.join(" | ")));
            QCOMPARE(e.page->bannerText(), shown);
        } else {
            QCOMPARE(errors.size(), 1);
            QVERIFY2(errors.first().contains(shown), qPrintable(errors.first()));
            QVERIFY2(!latinOnly(errors.first()), qPrintable(errors.first()));
        }
        QVERIFY(!e.page->veil()); // the veil goes with the command
        QVERIFY(e.page->toolbar()->saveButton()->isEnabled());
    }

    void busyBlocksTheFormAndClosingIsSafe()
    {
        W4Backend b;
        b.setReply("/mednote/w4/update", Json{{"Data", Json::array({W4Backend::note("501")})}}, 500);
        auto e = std::make_unique<W4Editor>(b, QStringLiteral("501"));
        e->vm->updateField("medNoteGrade", "4");
        e->page->toolbar()->saveButton()->click();
        // The checks below need the write still under way, so they start only once the command
        // reports that it is running.
        QTRY_VERIFY(e->vm->saveMednote->running());
        QTRY_VERIFY(e->page->veil() && e->page->veil()->isVisible());
        for (QPushButton *button : {e->page->toolbar()->saveButton(), e->page->toolbar()->reloadButton(),
                                    e->page->toolbar()->deleteButton()})
            QVERIFY(!button->isEnabled());
        // The page goes while the write runs.
        std::weak_ptr<W4MednoteDetailViewModel> weak = e->vm;
        e->win.nav->pop();
        // From here on e->vm is null, so waitIdle() must not be called on this editor again.
        e->vm.reset();
        QTRY_VERIFY_WITH_TIMEOUT(weak.expired(), 10000);
        // Closing the page neither stops the write that had started nor sends it a second time.
        QCOMPARE(b.requestsTo("/mednote/w4/update").size(), size_t(1));
    }

    void links_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("launched"); // "" when refused
        QTest::newRow("no scheme: https in front") << "example.org/x" << "https://example.org/x";
        QTest::newRow("http kept") << "http://example.org/a?b=1" << "http://example.org/a?b=1";
        QTest::newRow("file refused") << "file:///C:/notes/1.docx" << "";
        // With the C++ escapes resolved this is a path starting with two backslashes, which must
        // not be completed with https like a bare host name.
        QTest::newRow("UNC path refused") << "\\\\fileserver\\notes\\1.docx" << "";
        QTest::newRow("other scheme refused") << "ftp://example.org/x" << "";
    }
    void links()
    {
        QFETCH(QString, link);
        QFETCH(QString, launched);
        W4Backend b;
        Json note = W4Backend::note("501");
        note["mednoteLink"] = link.toStdString();
        b.setReply("/mednote/w4/detail", Json{{"Data", Json::array({note})}});
        QList<QUrl> handed;
        // Records the URLs handed over, so the test can see both what would be opened and that a
        // refused link never got this far.
        UrlLauncher::setHandler([&handed](const QUrl &u) {
            handed << u;
            return true;
        });
        W4Editor e(b, QStringLiteral("501"));
        auto *button = qobject_cast<QPushButton *>(e.page->fieldWidget("mednoteLink"));
        QVERIFY(button);
        button->click();
        QVERIFY(networkSettled());
        // An empty expectation stands for a refusal: nothing reaches the handler and the window's
        // messenger says so. Otherwise one URL must arrive, in its completed form.
        if (launched.isEmpty()) {
            QVERIFY(handed.isEmpty());
            QCOMPARE(e.win.host->messenger()->currentText(), Utils::kLinkRefusedText);
        } else {
            QCOMPARE(handed.size(), 1);
            QCOMPARE(handed.first().toString(), launched);
        }
    }
};

// Supplies main() with the application object that initTestCase() themes. The .moc include after
// it is needed because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestW4MednoteDetail)
#include "tst_w4_mednote_detail.moc"
