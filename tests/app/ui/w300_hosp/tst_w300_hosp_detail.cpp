/*
 * Drives the editor page of one record, in a shown window, against a loopback backend. All tests
 * but the last build a W300Backend and then a W300Editor, act on the page or its view model, and
 * check the widgets, the view model's values or the requests sent. W300Editor starts the load in
 * its constructor, so replies for that first load must be registered before it is made, while
 * replies for a later save or reload can follow. The last test goes through the list page instead,
 * opening the editor from a row and closing it again.
 */
#include "w300_fixture.h"

#include "../core/kit_test_util.h"

#include "ui/core/ui/messenger.h"
#include "ui/core/ui/ov_display_field.h"
#include "ui/core/ui/ov_message_card.h"
#include "ui/core/ui/ov_select.h"
#include "ui/core/ui/ov_text_form_field.h"
#include "ui/core/widgets/ov_editor_date_field.h"
#include "ui/core/widgets/ov_editor_time_field.h"
#include "ui/core/widgets/ov_link_field.h"
#include "ui/core/widgets/ov_picker_dialogs.h"
#include "ui/w300_hosp/widgets/detail/w300_detail_toolbar.h"
#include "ui/w300_hosp/widgets/list/w300_hosp_grid.h"
#include "ui/w300_hosp/widgets/w300_hosp_detail.h"
#include "ui/w300_hosp/widgets/w300_hosp_list.h"
#include "registry.h"
#include "utils/config.h"
#include "utils/url_launcher.h"
#include "utils/utils.h"

#include <QCalendarWidget>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTableView>
#include <QTest>
#include <QTimeEdit>
#include <QToolButton>

namespace {

// An editor page over a view model whose load has been started.
struct W300Editor {
    TestWindow tw{QSize(1400, 1000)};
    std::shared_ptr<W300HospDetailViewModel> vm;
    // Not owned here: popping the page from the navigator deletes it and leaves this pointer
    // dangling, so tests that pop keep a QPointer.
    W300HospDetail *page = nullptr;

    explicit W300Editor(W300Backend &b, bool waitForLoad = true)
    {
        vm = b.makeDetail();
        // The load takes no argument, so the id must be set before it starts.
        vm->hospId = QStringLiteral("4100");
        // Started before the page exists, so the page is built while the load is running. With
        // waitForLoad false the task object is simply dropped; that does not stop the load, and
        // the caller can watch loadHosp->running().
        QCoro::Task<> loading = vm->loadHosp->execute();
        page = new W300HospDetail(vm);
        // Over another page, so that going back closes the editor.
        tw.nav->push(new QWidget);
        tw.nav->push(page);
        tw.window->show();
        if (waitForLoad) {
            await(std::move(loading));
            // Text fields take a new value after the current event.
            QCoreApplication::processEvents();
        }
    }

    // Gives nullptr both for an unknown key and for a widget of another type than W.
    template <typename W>
    W *field(const char *key) const
    {
        return qobject_cast<W *>(page->fieldWidget(QString::fromLatin1(key)));
    }
};

// visualRect answers in viewport coordinates, so the click goes to the viewport and not to the
// view. The row must be laid out, or the rectangle is empty.
void w300ClickRowAt(w300::list::HospGrid *grid, int row)
{
    QTableView *view = grid->view();
    const QRect cell = view->visualRect(view->model()->index(row, 2));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
}

} // namespace

class TstW300HospDetail : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void fieldsByKind_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("className");
        QTest::addColumn<QString>("shown");
        QTest::newRow("display") << "Hosp" << "OVDisplayField" << "4100";
        // The stored blanks stay visible; the field does not trim what it loads.
        QTest::newRow("text") << "HospNpsCode" << "OVTextFormField" << " Ν64-4100 ";
        QTest::newRow("date as stored") << "HospAdmitionDate" << "OVEditorDateField" << "05/03/2024";
        QTest::newRow("time as stored") << "HospAdmitionTime" << "OVEditorTimeField" << "10:15:30";
        QTest::newRow("select with a match") << "HospClinic" << "ui::OVSelect" << "Παθολογική";
        // A stored value that matches no item leaves the select with nothing chosen.
        QTest::newRow("select without a match") << "HospReferralDoctor" << "ui::OVSelect" << "";
        QTest::newRow("select of an own empty item") << "HospTypeOfReferral" << "ui::OVSelect" << "ΕΚΑΒ";
        QTest::newRow("link") << "NotePDFLink" << "OVLinkField" << "https://www.orvanta.test/n/1";
        QTest::newRow("empty link") << "MedNoteLink" << "OVLinkField" << "";
        QTest::newRow("number shown as text") << "Pricing" << "OVDisplayField" << "180.5";
    }
    void fieldsByKind()
    {
        QFETCH(QString, key);
        QFETCH(QString, className);
        QFETCH(QString, shown);
        W300Backend b;
        W300Editor e(b);
        QWidget *w = e.page->fieldWidget(key);
        QVERIFY(w);
        // className() includes the namespace, which is why the table says "ui::OVSelect".
        QCOMPARE(QString::fromLatin1(w->metaObject()->className()), className);
        QString text;
        // qobject_cast gives null for any other type, so just the branch for the widget's own kind
        // runs. A select with nothing chosen is read as "".
        if (auto *d = qobject_cast<OVDisplayField *>(w))
            text = d->valueLabel()->text();
        else if (auto *t = qobject_cast<OVTextFormField *>(w))
            text = t->text();
        else if (auto *dt = qobject_cast<OVEditorDateField *>(w))
            text = dt->text();
        else if (auto *tm = qobject_cast<OVEditorTimeField *>(w))
            text = tm->text();
        else if (auto *s = qobject_cast<ui::OVSelect *>(w))
            text = s->selectedItem() ? s->selectedItem()->description.value_or(QString()) : QString();
        else if (auto *l = qobject_cast<OVLinkField *>(w)) {
            text = l->value();
            // No link: a read-only field and no button.
            QCOMPARE(l->openButton()->isVisible(), !text.isEmpty());
            // Either the button or the read-only field shows, never both. isVisible() is true only
            // inside a shown window, which W300Editor provides.
            QCOMPARE(l->emptyField()->isVisible(), text.isEmpty());
            if (!text.isEmpty())
                QCOMPARE(l->linkLabel()->text(), text);
        }
        QCOMPARE(text, shown);
    }

    void pageShape()
    {
        W300Backend b;
        W300Editor e(b);
        int fields = 0;
        // A field without a widget is left out of the count instead of failing by itself, so a
        // lost widget shows up as a total below 50.
        for (const W300HospField &f : W300HospDetailViewModel::fields())
            fields += e.page->fieldWidget(QString::fromLatin1(f.key)) ? 1 : 0;
        QCOMPARE(fields, 50);
        QStringList sections;
        // Section headings are labels placed directly on the form; a recursive search would also
        // bring in the labels inside the field widgets.
        for (QLabel *l : e.page->form()->findChildren<QLabel *>(Qt::FindDirectChildrenOnly))
            sections << l->text();
        QCOMPARE(sections, (QStringList{"Ταυτότητα", "Ημερομηνίες", "Ασθενής και ροή", "Ασφαλιστικά",
                                        "Παραπομπή και αξιολόγηση", "Έγγραφα και ανάθεση"}));
        QCOMPARE(e.page->messageCard("Προειδοποιήσεις")->lines(), QStringList{"Προσοχή"});
        // isHidden() asks about the card itself, whereas isVisible() would also be false because
        // of a hidden parent.
        QVERIFY(e.page->messageCard("Αποτυχία φόρτωσης")->isHidden());
        QVERIFY(!e.page->veil());
        saveForGallery(e.tw.window.get(), QStringLiteral("w300_editor"));
        // Brings the lower part of the form into view, so that the second picture shows it.
        e.page->scrollArea()->ensureWidgetVisible(e.page->fieldWidget("AssignmentDoctorS9"));
        saveForGallery(e.tw.window.get(), QStringLiteral("w300_editor_documents"));
    }

    // The calendar opens on the field's date only when the text reads as two-digit day, two-digit
    // month and year. Other text opens it on today, and a date out of range is moved to the
    // nearest end of 2000-01-01 to 2100-01-01.
    void dateFieldOpening_data()
    {
        // Taken from the pinned clock, so the expected day does not change with the day of the
        // run.
        const QDate today = PinnedClock::kNow.date();
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("opening");
        // Day first: "05/03/2024" is 5 March, not 3 May.
        QTest::newRow("day first") << "05/03/2024" << QDate(2024, 3, 5);
        QTest::newRow("year first opens on today") << "2024-03-05" << today;
        QTest::newRow("one-digit day opens on today") << "5/3/2024" << today;
        QTest::newRow("empty") << "" << today;
        // One day before the range, so it opens on the first day, 1 January 2000.
        QTest::newRow("before the first day") << "31/12/1999" << QDate(2000, 1, 1);
        QTest::newRow("after the last day") << "02/01/2100" << QDate(2100, 1, 1);
    }
    void dateFieldOpening()
    {
        QFETCH(QString, text);
        QFETCH(QDate, opening);
        W300Backend b;
        // Replaces the stored record, and has to come before the editor, whose constructor loads
        // it. The nested braces make Data an array with one object.
        b.server.on("POST", "/hosp/w300/detail",
                    FixtureServer::Reply::json(QByteArray::fromStdString(
                        Json{{"Data", {{{"hosp", "4100"}, {"hospScheduledDischargeDate", json::str(text)}}}}}.dump())));
        W300Editor e(b);
        auto *date = e.field<OVEditorDateField>("HospScheduledDischargeDate");
        // The text is shown as stored, even when the picker cannot read it as a date.
        QCOMPARE(date->text(), text);
        QCOMPARE(date->calendarButton()->toolTip(), QStringLiteral("Επιλογή ημερομηνίας"));
        QTest::mouseClick(date->calendarButton(), Qt::LeftButton);
        auto *dialog = openDialog<OVDateDialog>(e.tw.window.get());
        QVERIFY(dialog);
        QCOMPARE(dialog->calendar()->selectedDate(), opening);
        QCOMPARE(dialog->calendar()->minimumDate(), QDate(2000, 1, 1));
        QCOMPARE(dialog->calendar()->maximumDate(), QDate(2100, 1, 1));
        QCOMPARE(dialog->calendar()->locale().language(), QLocale::Greek);
        dialog->calendar()->setSelectedDate(QDate(2024, 3, 5));
        dialog->accept();
        // Whatever form the old text had, a picked date is written as dd/MM/yyyy. The wait is
        // there because the value may arrive after accept() has returned.
        QTRY_COMPARE(e.vm->getValue("HospScheduledDischargeDate"), QStringLiteral("05/03/2024"));
        QCOMPARE(date->text(), QStringLiteral("05/03/2024"));
        // Picking the date that was already stored leaves the field unchanged, so only the "day
        // first" row stays out of dirtyKeys.
        QCOMPARE(e.vm->dirtyKeys().contains("HospScheduledDischargeDate"), text != u"05/03/2024");
    }

    void cancelledPickersChangeNothing_data()
    {
        QTest::addColumn<QString>("key");
        QTest::newRow("date") << "HospAdmitionDate";
        QTest::newRow("time") << "HospAdmitionTime";
    }
    void cancelledPickersChangeNothing()
    {
        QFETCH(QString, key);
        W300Backend b;
        W300Editor e(b);
        QWidget *w = e.page->fieldWidget(key);
        if (auto *date = qobject_cast<OVEditorDateField *>(w)) {
            QTest::mouseClick(date->calendarButton(), Qt::LeftButton);
            QDialog *d = openDialog<OVDateDialog>(e.tw.window.get());
            QVERIFY(d);
            d->reject();
        } else {
            // The table has only a date key and a time key, so what is not a date field is the
            // time field.
            QTest::mouseClick(qobject_cast<OVEditorTimeField *>(w)->clockButton(), Qt::LeftButton);
            QDialog *d = openDialog<OVTimeDialog>(e.tw.window.get());
            QVERIFY(d);
            d->reject();
        }
        // Lets the page handle the closed dialog; without this a wrong write could come after the
        // check.
        QCoreApplication::processEvents();
        QVERIFY(e.vm->dirtyKeys().isEmpty());
    }

    // The dialog is found under the window and stays open when the page is gone. Accepting it then
    // must neither reach the deleted page nor change the view model, which the test still holds.
    void pickerOutlivesItsPage()
    {
        W300Backend b;
        W300Editor e(b);
        QTest::mouseClick(e.field<OVEditorDateField>("HospAdmitionDate")->calendarButton(), Qt::LeftButton);
        auto *dialog = openDialog<OVDateDialog>(e.tw.window.get());
        QVERIFY(dialog);
        QPointer<QWidget> page = e.page;
        QVERIFY(e.tw.nav->pop());
        // Waited for, as the page need not be deleted before pop() returns. From here on e.page
        // must not be used.
        QTRY_VERIFY(!page);
        dialog->calendar()->setSelectedDate(QDate(2024, 4, 1));
        dialog->accept();
        // Gives the accepted dialog's handler its turn before the value is checked.
        QCoreApplication::processEvents();
        QCOMPARE(e.vm->getValue("HospAdmitionDate"), QStringLiteral("05/03/2024"));
        QVERIFY(e.vm->dirtyKeys().isEmpty());
    }

    void timeField()
    {
        W300Backend b;
        W300Editor e(b);
        auto *time = e.field<OVEditorTimeField>("HospAdmitionTime");
        QTest::mouseClick(time->clockButton(), Qt::LeftButton);
        auto *dialog = openDialog<OVTimeDialog>(e.tw.window.get());
        QVERIFY(dialog);
        // The stored time is 10:15:30; the dialog works in hours and minutes and drops the
        // seconds.
        QCOMPARE(dialog->time(), QTime(10, 15));
        dialog->timeEdit()->setTime(QTime(9, 5));
        dialog->accept();
        // The seconds come back as zero: 9:05 is written as "09:05:00".
        QTRY_COMPARE(e.vm->getValue("HospAdmitionTime"), QStringLiteral("09:05:00"));
    }

    void typingAndSaving()
    {
        W300Backend b;
        auto updated = FixtureServer::Reply::json(R"({"Data": {"Hosp": "4100", "IsInsert": "0"}, "Errors": []})");
        // The delay keeps the save running long enough for the veil to be seen.
        updated.delayMs = 300;
        b.server.on("POST", "/hosp/w300/update", updated);
        W300Editor e(b);
        auto *comments = e.field<OVTextFormField>("HospComments");
        typeText(comments->lineEdit(), QStringLiteral("νέο"));
        // Compared without waiting: typing alone must bring the value to the view model, with no
        // need to leave the field.
        QCOMPARE(e.vm->getValue("HospComments"), QStringLiteral("νέο"));
        QTest::mouseClick(e.page->toolbar()->saveButton(), Qt::LeftButton);
        QTRY_VERIFY(e.page->veil());
        QTRY_VERIFY_WITH_TIMEOUT(!e.vm->updateHosp->running(), 5000);
        QVERIFY(!e.page->veil());
        Json body = bodyJson(b.requestsTo("/hosp/w300/update").back());
        // Removed because the signed-in user is not what this test compares.
        body.erase("ActiveUser");
        // Comparing the whole text shows that the body holds the record's key and the changed
        // field, and none of the untouched fields.
        QCOMPARE(QString::fromStdString(body.dump()), QStringLiteral(R"({"Hosp":"4100","HospComments":"νέο"})"));
    }

    void typingKeepsTheTextAsTyped_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("script"); // "\b" is Backspace
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("sent");
        // After the Backspace the field holds "πυρετός " with its trailing blank. If the blank
        // were trimmed while typing, the next letter would give "πυρετόςβ".
        QTest::newRow("a comment, a word taken back") << "HospComments" << "πυρετός χ\bβ" << "πυρετός β" << "πυρετός β";
        // Two Backspaces take "N64 12" back to "N64 ", and the 3 must land after the blank.
        QTest::newRow("an NPS code, a word taken back") << "HospNpsCode" << "N64 12\b\b3" << "N64 3" << "N64 3";
        // Blanks at the ends stay on screen and are trimmed only in what is sent.
        QTest::newRow("a percentage, a trailing blank") << "HospInsurancePercentage" << "75 " << "75 " << "75";
        QTest::newRow("a referral, a leading blank") << "HospRealRefferal" << " ΕΚΑΒ" << " ΕΚΑΒ" << "ΕΚΑΒ";
    }
    void typingKeepsTheTextAsTyped()
    {
        QFETCH(QString, key);
        QFETCH(QString, script);
        QFETCH(QString, shown);
        QFETCH(QString, sent);
        W300Backend b;
        b.server.on("POST", "/hosp/w300/update",
                    FixtureServer::Reply::json(R"({"Data": {"Hosp": "4100", "IsInsert": "0"}, "Errors": []})"));
        W300Editor e(b);
        // The temporary byte array lives until the call ends, and field() copies the key into a
        // QString.
        auto *field = e.field<OVTextFormField>(key.toLatin1().constData());
        QVERIFY(field);
        field->lineEdit()->setFocus();
        // Selects the loaded text, so that the first key typed replaces it.
        field->lineEdit()->selectAll();
        typeScript(field->lineEdit(), script);
        QCOMPARE(field->text(), shown);
        await(e.vm->updateHosp->execute());
        QCOMPARE(bodyJson(b.requestsTo("/hosp/w300/update").back())[key.toStdString()], Json(sent.toStdString()));
    }

    // A failure is said once, under the heading of what failed: a save's
    // under "Αποτυχία ενημέρωσης" alone, with what was typed kept; a load's
    // under "Αποτυχία φόρτωσης".
    void failureShowsOnceUnderItsHeading_data()
    {
        QTest::addColumn<QString>("failing");   // "save" or "load"
        QTest::addColumn<QByteArray>("reply");  // the failing call's reply; "" a bare 500
        QTest::addColumn<QString>("patient");   // the patient code typed before the save; "" none
        // The editor updates record 4100; an answer that reports an insert, here under 4999,
        // counts as a failed save despite its empty Errors.
        QTest::newRow("save answered with an insert") << "save" << QByteArray(R"({"Data": {"Hosp": "4999", "IsInsert": "1"}, "Errors": []})") << "";
        QTest::newRow("save answered 500") << "save" << QByteArray() << "";
        // The reply would be a success, so the failure has to come from the typed patient code
        // "12ab".
        QTest::newRow("save refused for its patient code") << "save" << QByteArray(R"({"Data": {"Hosp": "4100", "IsInsert": "0"}, "Errors": []})")
                                                           << "12ab";
        QTest::newRow("reload after the save answered 500") << "load" << QByteArray() << "";
    }
    void failureShowsOnceUnderItsHeading()
    {
        QFETCH(QString, failing);
        QFETCH(QByteArray, reply);
        QFETCH(QString, patient);
        W300Backend b;
        // An empty body in the table stands for a reply with status 500.
        const auto answer = [](const QByteArray &body) {
            return body.isEmpty() ? FixtureServer::Reply::json(R"({"error": "x"})", 500) : FixtureServer::Reply::json(body);
        };
        if (failing == u"save")
            b.server.on("POST", "/hosp/w300/update", answer(reply));
        else
            b.server.on("POST", "/hosp/w300/update", FixtureServer::Reply::json(R"({"Data": {"Hosp": "4100", "IsInsert": "0"}, "Errors": []})"));
        W300Editor e(b);
        // Registered once the editor has finished its first load, so only the reload after the
        // save meets this reply. The save itself must succeed, or that reload would not be
        // reached.
        if (failing == u"load")
            b.server.on("POST", "/hosp/w300/detail", answer(reply));
        // Also the text that must still be in the field after a failed save.
        e.vm->updateField("HospComments", QStringLiteral("x"));
        if (!patient.isEmpty())
            e.vm->updateField("HospPatient", patient);
        QTest::mouseClick(e.page->toolbar()->saveButton(), Qt::LeftButton);
        // Both conditions are needed: just after the click the save may not have started, and not
        // running would then be true too early.
        QTRY_VERIFY_WITH_TIMEOUT(!e.vm->updateHosp->running() && e.vm->lastError(), 5000);
        const QString said = OVError::userText(*e.vm->lastError());
        const QStringList saveCard = e.page->messageCard("Αποτυχία ενημέρωσης")->lines();
        const QStringList loadCard = e.page->messageCard("Αποτυχία φόρτωσης")->lines();
        if (failing == u"save") {
            QVERIFY(!saveCard.isEmpty());
            // The card shows the view model's save errors as they are, line for line.
            QCOMPARE(saveCard, e.vm->saveErrors());
            QCOMPARE(loadCard, QStringList());
            QVERIFY(e.page->messageCard("Αποτυχία φόρτωσης")->isHidden());
            // Waited for, since a text field takes a new value only after the current event.
            QTRY_COMPARE(e.field<OVTextFormField>("HospComments")->text(), QStringLiteral("x"));
        } else {
            // After a failed reload the load card has exactly one line, the user text of the last
            // error, and the save card stays empty.
            QCOMPARE(loadCard, QStringList{said});
            QCOMPARE(saveCard, QStringList());
        }
        if (reply.contains("\"IsInsert\": \"1\""))
            saveForGallery(e.tw.window.get(), QStringLiteral("w300_editor_insert_refused"));
    }

    void debitNoteFromTheEditor_data()
    {
        QTest::addColumn<QByteArray>("row");
        QTest::addColumn<bool>("beforeLoad");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("code"); // "" when nothing may start
        // The code is sent with its blanks, exactly as it was loaded.
        QTest::newRow("loaded code, untrimmed") << QByteArray(R"({"hosp": 4100, "hospNpsCode": " Ν64-1 "})") << false << ""
                                                << " Ν64-1 ";
        // What was typed but not saved is ignored: the field says "Ν64-2", yet the loaded "Ν64-1"
        // is sent.
        QTest::newRow("the field's text is not used") << QByteArray(R"({"hosp": 4100, "hospNpsCode": "Ν64-1"})") << false
                                                      << "Ν64-2" << "Ν64-1";
        // A typed code does not make up for a missing loaded one, so nothing starts.
        QTest::newRow("no code") << QByteArray(R"({"hosp": 4100, "hospNpsCode": null})") << false << "Ν64-2" << "";
        QTest::newRow("before the first load") << QByteArray(R"({"hosp": 4100, "hospNpsCode": "Ν64-1"})") << true << ""
                                               << "";
    }
    void debitNoteFromTheEditor()
    {
        QFETCH(QByteArray, row);
        QFETCH(bool, beforeLoad);
        QFETCH(QString, typed);
        QFETCH(QString, code);
        W300Backend b;
        auto detail = FixtureServer::Reply::json(R"({"Data": [)" + row + R"(], "Errors": []})");
        // Holds the load back for 400 ms, so that the click comes before the record does.
        detail.delayMs = beforeLoad ? 400 : 0;
        b.server.on("POST", "/hosp/w300/detail", detail);
        // The 500 ends the note's work at its first request, which is all this test looks at.
        b.server.on("POST", "/hosp/detail", FixtureServer::Reply::withStatus(500));
        // The last argument is waitForLoad: in the "before the first load" case the editor is used
        // while still loading.
        W300Editor e(b, !beforeLoad);
        if (!typed.isEmpty())
            e.vm->updateField("HospNpsCode", typed);
        QTest::mouseClick(e.page->toolbar()->debitNoteButton(), Qt::LeftButton);
        if (code.isEmpty()) {
            // That no request was sent can be checked only once the network has come to rest.
            QVERIFY(networkSettled());
            QVERIFY(b.requestsTo("/hosp/detail").empty());
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(b.requestsTo("/hosp/detail").size(), size_t(1), 5000);
            QCOMPARE(QString::fromStdString(bodyJson(b.requestsTo("/hosp/detail").front()).at("HospNpsCode")), code);
        }
        // In the delayed case the load is still running here; it has to end before the editor and
        // the backend are destroyed.
        QTRY_VERIFY_WITH_TIMEOUT(!e.vm->loadHosp->running(), 5000);
    }

    void linksOpenByRoute_data()
    {
        // The hosts come from the configuration, so the rows keep to whatever prefixes are set
        // there.
        const QString docs = QUrl(Config::docsPrefix()).host();
        const QString drive = QUrl(Config::driveFilePrefix()).host();
        QTest::addColumn<QString>("link");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<bool>("launched");
        QTest::newRow("online document") << "https://" + docs + "/document/d/abc/edit" << QByteArray("/docToPDF") << false;
        QTest::newRow("stored file") << "https://" + drive + "/file/d/abc/view" << QByteArray("/acquireImage") << false;
        // The host merely starts with the configured one. Hosts are compared whole, so this link
        // goes to the launcher and not to "/acquireImage".
        QTest::newRow("host only begins alike") << "https://" + drive + ".example.org/file/d/abc" << QByteArray() << true;
        QTest::newRow("other https") << "https://www.orvanta.test/n/1" << QByteArray() << true;
        // This row and the two after it are refused: no request is made and nothing is launched.
        QTest::newRow("file") << "file:///etc/passwd" << QByteArray() << false;
        QTest::newRow("UNC path") << "\\\\server\\share\\n.pdf" << QByteArray() << false;
        QTest::newRow("other scheme") << "ftp://example.org/n.pdf" << QByteArray() << false;
    }
    void linksOpenByRoute()
    {
        QFETCH(QString, link);
        QFETCH(QByteArray, path);
        QFETCH(bool, launched);
        W300Backend b;
        b.server.on("POST", "/hosp/w300/detail",
                    FixtureServer::Reply::json(QByteArray::fromStdString(
                        Json{{"Data", {{{"hosp", "4100"}, {"exitirioXrayLink", json::str(link)}}}}}.dump())));
        b.server.on("POST", "/docToPDF", FixtureServer::Reply::withStatus(500));
        b.server.on("POST", "/acquireImage", FixtureServer::Reply::withStatus(500));
        W300Editor e(b);
        QList<QUrl> handed;
        // Records the address instead of opening it, and returns true to report a successful
        // launch.
        UrlLauncher::setHandler([&handed](const QUrl &u) {
            handed << u;
            return true;
        });
        // Drops the load's own request from the record, so that b.paths() below holds only what
        // the click caused.
        b.server.clear();
        QTest::mouseClick(e.field<OVLinkField>("ExitirioXrayLink")->openButton(), Qt::LeftButton);
        if (!path.isEmpty())
            QTRY_VERIFY_WITH_TIMEOUT(!b.requestsTo(path).empty(), 5000);
        QVERIFY(networkSettled());
        // The handler refers to the local list, so it is taken out before that list goes away.
        UrlLauncher::setHandler({});
        QCOMPARE(b.paths(), path.isEmpty() ? QList<QByteArray>() : QList<QByteArray>{path});
        QCOMPARE(handed.size(), launched ? 1 : 0);
        if (launched)
            QCOMPARE(handed.first().toString(), link);
        const bool refused = path.isEmpty() && !launched;
        // Checked in both directions: the refusal text must appear for a refused link and must not
        // appear for one that was routed or launched.
        QCOMPARE(e.tw.host->messenger()->currentText() == Utils::kLinkRefusedText, refused);
    }

    void closedDuringLoad_data()
    {
        QTest::addColumn<bool>("saving");
        QTest::newRow("load") << false;
        QTest::newRow("save") << true;
    }
    // Closes the page with a load or a save under way. The page must be deleted at once, and the
    // view model must be released when the request is over. The inner block ends the window and
    // the test's own references before that is checked.
    void closedDuringLoad()
    {
        QFETCH(bool, saving);
        W300Backend b;
        auto slow = FixtureServer::Reply::json(W300Backend::kStoredHosp);
        slow.delayMs = 300;
        auto slowUpdate = FixtureServer::Reply::json(R"({"Data": {"Hosp": "4100", "IsInsert": "0"}, "Errors": []})");
        slowUpdate.delayMs = 300;
        // Observes the view model without keeping it alive.
        std::weak_ptr<W300HospDetailViewModel> weak;
        {
            if (saving)
                b.server.on("POST", "/hosp/w300/update", slowUpdate);
            else
                b.server.on("POST", "/hosp/w300/detail", slow);
            // saving also serves as waitForLoad: a save needs a loaded record, while the other
            // case has to catch the first load still running.
            W300Editor e(b, saving);
            weak = e.vm;
            if (saving) {
                e.vm->updateField("HospComments", QStringLiteral("x"));
                e.page->save();
            }
            // Closed while the request is with the backend.
            QTRY_VERIFY(!b.server.requests().empty());
            QPointer<QWidget> page = e.page;
            QVERIFY(e.tw.nav->pop());
            QTRY_VERIFY(!page);
            // Drops the test's own reference, so that whatever still keeps the view model alive
            // belongs to the code under test.
            e.vm.reset();
        }
        // The running request may hold the view model for its 300 ms, but not beyond its end;
        // something that kept it for good would run into the timeout.
        QTRY_VERIFY_WITH_TIMEOUT(weak.expired(), 5000);
        QVERIFY(!b.server.requests().empty());
    }

    void pageFlow()
    {
        W300Backend b;
        b.server.on("POST", "/hosp/w300/detail",
                    FixtureServer::Reply::json(R"({"Data": [{"hosp": 501, "hospNpsCode": "Ν64-1"}], "Errors": []})"));
        TestWindow tw(QSize(1400, 900));
        auto vm = b.makeViewModel();
        auto *list = new W300HospList(vm);
        tw.nav->push(list);
        tw.window->show();
        // Rows have a place on screen only once the window is exposed, and the clicks below depend
        // on that.
        QVERIFY(QTest::qWaitForWindowExposed(tw.window.get()));
        await(vm->loadList->execute());
        auto *grid = list->list()->grid();
        QTableView *view = grid->view();
        QTRY_COMPARE(view->model()->rowCount(), 3);
        const QRect cell = view->visualRect(view->model()->index(1, 2));
        // As a user's double click: the press selects, the second press opens.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
        // Sent to the same point as the click before it, so that both presses fall on the same
        // row.
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
        QTRY_VERIFY(qobject_cast<W300HospDetail *>(tw.nav->current()));
        auto *editor = qobject_cast<W300HospDetail *>(tw.nav->current());
        QTRY_VERIFY_WITH_TIMEOUT(!editor->viewModel()->loadHosp->running(), 5000);
        // The grid's row 1 is record 501; its id is sent as a string, although the reply gives it
        // as a number.
        QCOMPARE(bodyJson(b.requestsTo("/hosp/w300/detail").back())["Hosp"], Json("501"));
        QCOMPARE(editor->viewModel()->getValue("HospNpsCode"), QStringLiteral("Ν64-1"));
        // Another row is current meanwhile; closing reloads and reselects 501.
        w300ClickRowAt(grid, 0);
        // Cleared before the page is closed, so that a list request seen afterwards can only be
        // the reload.
        b.server.clear();
        tw.nav->pop();
        // Looks for the request as well, because loadList is also not running before the reload
        // has begun.
        QTRY_VERIFY_WITH_TIMEOUT(!b.requestsTo("/hosp/w300/list").empty() && !vm->loadList->running(), 5000);
        // Row 0 was clicked in the meantime, so ending on 501 shows that the selection follows the
        // closed editor's record and not the grid's last current row.
        QTRY_COMPARE(grid->currentCell(QStringLiteral("hosp")).value_or(QString()), QStringLiteral("501"));
        QCOMPARE(tw.nav->current(), static_cast<QWidget *>(list));
    }
};

QTEST_MAIN(TstW300HospDetail)
#include "tst_w300_hosp_detail.moc"
