/*
 * Checks the dialog that stores a discharge note under a chosen status: which targets it offers,
 * when it refuses to save, what it sends, and how it ends. Some tests build the dialog on the
 * stack, call save() directly and watch its finished signal. Others show it in the backend's
 * window through SaveDialog::open, whose task yields true after a successful save and false after
 * Escape. N908Backend has to exist before the dialog is made, since it answers the requests and
 * records them for the checks on POST /discharge. The clock override is state shared between
 * tests, so it is reset after each one.
 */
#include "n908_fixture.h"

#include "ui/core/ui/ov_modal.h"
#include "ui/core/widgets/ov_date_pickers.h"
#include "ui/core/widgets/ov_picker_dialogs.h"
#include "ui/core/widgets/text_controller.h"
#include "ui/n908_discharge/view_model/n908_save_dialog_view_model.h"
#include "ui/n908_discharge/view_model/n908_statuses.h"
#include "ui/n908_discharge/widgets/n908_save_dialog.h"
#include "ui/core/themes/ov_theme.h"
#include "utils/clock.h"

#include <QCalendarWidget>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimeEdit>

namespace {

// The foreigner flag is overwritten in the JSON before parsing, because the fixture's note() is
// not given it. It is the text "0" or "1", not a boolean. With the defaults the note can be saved
// as active as far as the AMKA rule goes.
Discharge n908Note(const std::string &status, const std::string &amka = "12031801234", const char *foreigner = "0")
{
    Json j = N908Backend::note("A-1", "3051", status, amka);
    j["PatientIsForeigner"] = foreigner;
    return Discharge::fromJson(j);
}

QStringList n908OptionTexts(const SaveDialog &d)
{
    QStringList out;
    for (auto *o : d.options())
        out << o->text();
    return out;
}

// Where the exit field's two pickers opened.
struct N908Opened {
    QDate day, first, last;
    QTime time;
};

// Picks day and time in d's exit field through its two pickers, as a user
// does; a picker that does not show leaves the field as it was.
N908Opened n908PickExit(QWidget *window, SaveDialog *d, QDate day, QTime time)
{
    // Stays full of null dates and a null time if a picker does not show, so a caller that
    // compares them with real values fails instead of passing by accident.
    N908Opened opened;
    // The task starts running at once and then waits for the user, so it is kept here while the
    // two dialogs are driven. Waiting for it on this line would hang, as nobody would answer the
    // day picker.
    auto pick = d->exitField()->pick();
    if (auto *dateDialog = openDialog<OVDateDialog>(window)) {
        // Read before the selection below changes the day. The time stays null until the second
        // picker is found.
        opened = {dateDialog->date(), dateDialog->calendar()->minimumDate(), dateDialog->calendar()->maximumDate(), {}};
        dateDialog->calendar()->setSelectedDate(day);
        dateDialog->accept();
        // The time picker follows an accepted day, so it can only be looked for after accept()
        // above.
        if (auto *timeDialog = openDialog<OVTimeDialog>(window)) {
            opened.time = timeDialog->time();
            timeDialog->timeEdit()->setTime(time);
            timeDialog->accept();
        }
    }
    // Lets the field finish handling the accepted pickers, so callers can read its text as soon as
    // this function returns.
    QCoro::waitFor(std::move(pick));
    return opened;
}

} // namespace

// Qt Test runs the private slots as tests, taking the rows for a slot from the one with the same
// name plus _data. Column names and types there must match the QFETCH lines, or the test aborts.
class TestN908SaveDialog : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs after every test and data row, also when a failed check has returned early, so a fixed
    // clock cannot leak into the next test.
    void cleanup() { Clock::setOverride({}); }

    // The order in "offered" matters: the first entry is the one the dialog preselects. Only a
    // draft may be saved again as what it is, and an unknown or empty code is treated as a draft.
    void offersByPresentStatus_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QStringList>("offered");
        QTest::newRow("1 draft") << "1" << "Προσχέδιο" << QStringList{"Προσχέδιο", "Ενεργό"};
        QTest::newRow("2 void") << "2" << "Ακυρο" << QStringList{"Προσχέδιο"};
        QTest::newRow("3 active") << "3" << "Ενεργό" << QStringList{"Επανεισαγωγή", "Ακυρο"};
        QTest::newRow("4 readmission") << "4" << "Επανεισαγωγή" << QStringList{"Ενεργό", "Ακυρο"};
        QTest::newRow("unknown code") << "9" << "Προσχέδιο" << QStringList{"Προσχέδιο", "Ενεργό"};
        QTest::newRow("empty code") << "" << "Προσχέδιο" << QStringList{"Προσχέδιο", "Ενεργό"};
    }
    void offersByPresentStatus()
    {
        QFETCH(QString, code);
        QFETCH(QString, from);
        QFETCH(QStringList, offered);
        N908Backend b;
        SaveDialog d(registry().get<N908SaveDialogViewModel>(), n908Note(code.toStdString()));
        QCOMPARE(d.fromStatus(), from);
        QCOMPARE(n908OptionTexts(d), offered);
        QCOMPARE(d.toStatus(), offered.first());
        QVERIFY(d.options().first()->isChecked());
        // A void note has a single option, so first and last are the same checked button; the size
        // test lets that row through.
        QVERIFY(!d.options().last()->isChecked() || offered.size() == 1);
        // The exit field exists only while active is the target. Among these rows that holds for
        // code 4 alone, where "Ενεργό" comes first.
        QCOMPARE(d.exitField() != nullptr, offered.first() == n908::kActive);
    }

    // The AMKA is demanded only when the target is active and the patient is not a foreigner. The
    // last two rows differ in the target alone, which shows that a draft may lack it.
    void amkaRule_data()
    {
        QTest::addColumn<QString>("amka");
        QTest::addColumn<QString>("foreigner");
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("sent");
        QTest::newRow("active with AMKA") << "12031801234" << "0" << "Ενεργό" << true;
        QTest::newRow("active, no AMKA, foreigner") << "" << "1" << "Ενεργό" << true;
        QTest::newRow("active, no AMKA") << "" << "0" << "Ενεργό" << false;
        QTest::newRow("draft, no AMKA") << "" << "0" << "Προσχέδιο" << true;
    }
    void amkaRule()
    {
        QFETCH(QString, amka);
        QFETCH(QString, foreigner);
        QFETCH(QString, target);
        QFETCH(bool, sent);
        N908Backend b;
        SaveDialog d(registry().get<N908SaveDialogViewModel>(), n908Note("1", amka.toStdString(), foreigner.toUtf8().constData()));
        QSignalSpy finished(&d, &SaveDialog::finished);
        d.chooseTarget(target);
        // Filled in so that a missing exit time cannot be the reason for a refusal; a draft has no
        // such field to fill.
        if (d.exitField())
            d.exitText()->setText("05 Μαρ 2024 14:30:00");
        // The task also completes when the save is refused, so the checks below serve both
        // outcomes.
        await(d.save());
        QCOMPARE(b.last("POST", "/discharge").has_value(), sent);
        QCOMPARE(finished.size(), sent ? 1 : 0);
        QCOMPARE(d.validationLine()->text(), sent ? QString() : n908::kAmkaRequiredText);
        if (sent) {
            const auto body = bodyJson(*b.last("POST", "/discharge"));
            QCOMPARE(body["Κατάσταση"], Json(target.toStdString()));
            // The displayed text is converted for storage: "05 Μαρ 2024 14:30:00" is sent as
            // "2024-03-05 14:30:00". A draft sends null.
            QCOMPARE(body["ExitirioDateTime"], target == n908::kActive ? Json("2024-03-05 14:30:00") : Json(nullptr));
        }
    }

    void exitTimeRequiredWhenActive_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("exit");
        QTest::addColumn<bool>("sent");
        QTest::newRow("active without an exit time") << "Ενεργό" << "" << false;
        QTest::newRow("active with an exit time") << "Ενεργό" << "05 Μαρ 2024 14:30:00" << true;
        QTest::newRow("draft: no exit field") << "Προσχέδιο" << "" << true;
    }
    // The field the dialog marks required refuses the save while it is
    // empty, with its own message; once it is filled the save goes.
    void exitTimeRequiredWhenActive()
    {
        QFETCH(QString, target);
        QFETCH(QString, exit);
        QFETCH(bool, sent);
        N908Backend b;
        auto *host = new QWidget;
        b.window.open(host);
        // The dialog is already up when open() returns its task, which is why it can be looked up
        // on the next line. The task remains pending until the dialog ends.
        auto task = SaveDialog::open(host, registry().get<N908SaveDialogViewModel>(), n908Note("1"));
        auto *d = b.window.window->findChild<SaveDialog *>();
        QVERIFY(d);
        d->chooseTarget(target);
        if (d->exitField())
            d->exitText()->setText(exit);
        QTest::mouseClick(d->saveButton(), Qt::LeftButton);
        // Without this wait, a request still on its way would look the same as one never sent.
        QVERIFY(networkSettled());
        QCOMPARE(b.last("POST", "/discharge").has_value(), sent);
        if (sent) {
            QVERIFY(await(std::move(task)));
            return;
        }
        // Only the row without an exit time gets here. Its refused save has left the dialog open
        // and the task pending, so the same task can be awaited after the second click.
        QCOMPARE(d->exitField()->errorText(), QStringLiteral("Υποχρεωτικό πεδίο"));
        QVERIFY(d->isVisible());
        d->exitText()->setText("06 Μαρ 2024 08:05:00");
        // The message goes as soon as the field has text, before another save is tried.
        QCOMPARE(d->exitField()->errorText(), QString());
        QTest::mouseClick(d->saveButton(), Qt::LeftButton);
        QVERIFY(await(std::move(task)));
        QCOMPARE(bodyJson(*b.last("POST", "/discharge"))["ExitirioDateTime"], Json("2024-03-06 08:05:00"));
    }

    void greekMonthNamesRoundTrip_data()
    {
        QTest::addColumn<int>("month");
        for (int m = 1; m <= 12; ++m)
            QTest::newRow(QByteArray::number(m).constData()) << m;
    }
    void greekMonthNamesRoundTrip()
    {
        QFETCH(int, month);
        const QDateTime moment(QDate(2024, month, 5), QTime(14, 30));
        // The locale is named outright so the result does not depend on the machine's settings.
        const QString written = QLocale(QLocale::Greek, QLocale::Greece).toString(moment, n908::kExitFormat);
        // Guards against a fallback to English month names, with which the round trip could pass
        // without testing Greek: for month 3 the text must not contain "Mar".
        QVERIFY(!written.contains(QLocale::c().monthName(month, QLocale::ShortFormat)));
        QCOMPARE(n908::storedExitTime(written), moment.toString("yyyy-MM-dd HH:mm:ss"));
    }

    // The field opens at the clock's day and minute (the note has no exit
    // yet); picking 5 March 2024 at 14:30 in it stores 2024-03-05 14:30:00.
    void pickedExitTimeIsStored()
    {
        // The 40 seconds are there to be dropped: the time picker is expected to open at 09:15.
        Clock::setOverride([] { return QDateTime(QDate(2024, 3, 7), QTime(9, 15, 40)); });
        N908Backend b;
        auto *host = new QWidget;
        b.window.open(host);
        auto vm = registry().get<N908SaveDialogViewModel>();
        auto task = SaveDialog::open(host, vm, n908Note("1"));
        auto *d = b.window.window->findChild<SaveDialog *>();
        QVERIFY(d);
        d->options().at(1)->click();
        QCOMPARE(d->toStatus(), n908::kActive);
        QVERIFY(d->exitField());
        // This first pick uses a different day and time from the second one, so a value left over
        // from it would show in the later checks.
        n908PickExit(b.window.window.get(), d, QDate(2024, 3, 6), QTime(8, 5));
        QCOMPARE(d->exitText()->text(), QStringLiteral("06 Μαρ 2024 08:05:00"));
        // Switching away and back empties the field.
        d->chooseTarget(n908::kDraft);
        // The field is gone, not just hidden, so it has to be fetched again from the dialog after
        // each change of target.
        QVERIFY(!d->exitField());
        d->chooseTarget(n908::kActive);
        QVERIFY(d->exitText()->text().isEmpty());
        // Opens at the clock's moment again and not at the 6 March picked earlier, since the new
        // field is empty. With the clock at 7 March 2024, the calendar runs from 1 March 2024 to 7
        // March 2025.
        const N908Opened opened = n908PickExit(b.window.window.get(), d, QDate(2024, 3, 5), QTime(14, 30));
        QCOMPARE(opened.day, QDate(2024, 3, 7));
        QCOMPARE(opened.first, QDate(2024, 3, 1));
        QCOMPARE(opened.last, QDate(2025, 3, 7));
        QCOMPARE(opened.time, QTime(9, 15));
        QVERIFY(d->exitText()->text().startsWith("05 Μαρ"));
        saveForGallery(b.window.window.get(), "n908_save_dialog");
        d->saveButton()->click();
        QVERIFY(await(std::move(task)));
        const auto body = bodyJson(*b.last("POST", "/discharge"));
        QCOMPARE(body["ExitirioDateTime"], Json("2024-03-05 14:30:00"));
        QCOMPARE(body["Κατάσταση"], Json("Ενεργό"));
    }

    // A failed save keeps the dialog, the choice and the exit time, and the
    // line stays until a save succeeds. It cannot be closed while saving.
    void failedSaveStaysOpen()
    {
        N908Backend b;
        auto *host = new QWidget;
        b.window.open(host);
        auto failing = FixtureServer::Reply::withStatus(500);
        // Keeps the store running long enough to check the veil and press Escape before the reply
        // arrives.
        failing.delayMs = 200;
        b.server.on("POST", "/discharge", failing);
        auto vm = registry().get<N908SaveDialogViewModel>();
        bool ended = false;
        bool result = false;
        // Host, view model and flags are passed as parameters, not captured: a coroutine copies
        // its parameters into its frame, while captures would live in this temporary lambda and be
        // gone after the first suspension. The result is written before the done flag, so it can
        // be read once the flag is set.
        auto task = [](QWidget *h, std::shared_ptr<N908SaveDialogViewModel> v, bool *done, bool *out) -> QCoro::Task<> {
            const bool saved = co_await SaveDialog::open(h, v, n908Note("1"));
            *out = saved;
            *done = true;
        }(host, vm, &ended, &result);
        auto *d = b.window.window->findChild<SaveDialog *>();
        auto *modal = b.window.window->findChild<OVModal *>();
        d->chooseTarget(n908::kActive);
        d->exitText()->setText("05 Μαρ 2024 14:30:00");
        d->saveButton()->click();
        QVERIFY(vm->storeDischarge->running());
        QVERIFY(d->veil()->isVisible());
        // Escape normally cancels the dialog; here it must have no effect, because the store is
        // still running.
        QTest::keyClick(modal, Qt::Key_Escape);
        QVERIFY(!ended);
        QTRY_VERIFY(!vm->storeDischarge->running());
        // The store is over but the task is not: a failure leaves open() waiting for another try.
        QVERIFY(!ended);
        QVERIFY(d->failureLine()->isVisible());
        QCOMPARE(d->toStatus(), n908::kActive);
        QCOMPARE(d->exitText()->text(), QStringLiteral("05 Μαρ 2024 14:30:00"));
        b.server.on("POST", "/discharge", FixtureServer::Reply::json(R"({"ok": true})", 200));
        d->saveButton()->click();
        // Checked straight after the click, before the event loop can deliver the reply, so it
        // shows that starting a new save does not clear the line.
        QVERIFY(d->failureLine()->isVisible());
        QTRY_VERIFY(ended);
        QVERIFY(result);
        await(std::move(task));
    }

    // A 500 is an answer, so the save is known to have failed. With a dropped reply the outcome is
    // unknown, and the text asks the user to check the record before saving again.
    void failureSaysWhatIsKnown_data()
    {
        QTest::addColumn<bool>("dropped");
        QTest::addColumn<QString>("line");
        QTest::newRow("the server refuses") << false << n908::kSaveFailedText;
        QTest::newRow("no reply came") << true
                                       << QStringLiteral("Δεν ήρθε απάντηση από τον server: η αποθήκευση μπορεί να έχει γίνει. "
                                                         "Ελέγξτε την εγγραφή πριν αποθηκεύσετε ξανά.");
    }
    // A save whose reply never came may have been stored: the dialog says so
    // rather than that it failed, and stays with the choice made.
    void failureSaysWhatIsKnown()
    {
        QFETCH(bool, dropped);
        QFETCH(QString, line);
        N908Backend b;
        auto failing = FixtureServer::Reply::withStatus(500);
        failing.drop = dropped;
        b.server.on("POST", "/discharge", failing);
        SaveDialog d(registry().get<N908SaveDialogViewModel>(), n908Note("1"));
        QSignalSpy finished(&d, &SaveDialog::finished);
        // A draft needs neither an AMKA nor an exit time, so the request is sure to leave.
        d.chooseTarget(n908::kDraft);
        await(d.save());
        // Exactly one request: a lost reply must not lead to a second POST by itself, as the first
        // may have been stored.
        QCOMPARE(b.requestsTo("/discharge").size(), size_t(1));
        QVERIFY(finished.isEmpty());
        // This dialog is never shown in a window, so isVisible() would be false whatever the
        // line's state; isHidden() looks at the line's own flag.
        QVERIFY(!d.failureLine()->isHidden());
        QCOMPARE(d.failureLine()->text(), line);
    }

    // Choosing "Ενεργό" (and back) leaves "Αποθήκευση" where the pointer
    // found it, and the exit field does not land on it.
    void saveButtonStaysPut()
    {
        N908Backend b;
        auto *host = new QWidget;
        b.window.open(host);
        auto task = SaveDialog::open(host, registry().get<N908SaveDialogViewModel>(), n908Note("1"));
        auto *d = b.window.window->findChild<SaveDialog *>();
        QVERIFY(d);
        QWidget *window = b.window.window.get();
        // Gives the place in window coordinates, so a shift of the whole dialog counts as movement
        // just as a shift within its layout does.
        const auto placeOf = [window](QWidget *w) {
            // The layouts and the dialog's placement follow by posted events.
            for (int i = 0; i < 3; ++i)
                QCoreApplication::processEvents();
            return QRect(w->mapTo(window, QPoint(0, 0)), w->size());
        };
        QTRY_VERIFY(d->saveButton()->isVisible());
        const QRect before = placeOf(d->saveButton());
        // Makes sure the button starts fully inside the window; otherwise an unchanged position
        // would prove little.
        QVERIFY(window->rect().contains(before));
        d->options().at(1)->click();
        QVERIFY(d->exitField());
        QTRY_VERIFY(d->exitField()->isVisible());
        QCOMPARE(placeOf(d->saveButton()), before);
        QVERIFY(!placeOf(d->exitField()).intersects(before));
        d->options().at(0)->click();
        QVERIFY(!d->exitField());
        QCOMPARE(placeOf(d->saveButton()), before);
        QTest::keyClick(b.window.window->findChild<OVModal *>(), Qt::Key_Escape);
        // Ends the dialog and its task before the backend and its window are destroyed; false
        // means nothing was saved.
        QVERIFY(!await(std::move(task)));
    }

    // Code 4 has "Ενεργό" as its preselected first option, while code 1 has it second, hence the
    // click on index 1 below. The two rows reach the field by different routes.
    void exitFieldDrawnRequired_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("clicked"); // "Ενεργό" is clicked; else it is chosen as the dialog opens
        QTest::newRow("opened with Ενεργό chosen") << "4" << false;
        QTest::newRow("Ενεργό clicked") << "1" << true;
    }
    // The exit field is drawn as required (its caption in the required
    // colour) however "Ενεργό" came to be chosen.
    void exitFieldDrawnRequired()
    {
        QFETCH(QString, code);
        QFETCH(bool, clicked);
        N908Backend b;
        auto *host = new QWidget;
        b.window.open(host);
        auto task = SaveDialog::open(host, registry().get<N908SaveDialogViewModel>(), n908Note(code.toStdString()));
        auto *d = b.window.window->findChild<SaveDialog *>();
        QVERIFY(d);
        QTRY_VERIFY(d->saveButton()->isVisible());
        if (clicked) {
            QRadioButton *active = d->options().at(1);
            QCOMPARE(active->text(), n908::kActive);
            // Clicks near the left edge, on the radio's indicator. The centre of a button wider
            // than its text can lie outside the area that QRadioButton reacts to.
            QTest::mouseClick(active, Qt::LeftButton, {}, QPoint(8, active->height() / 2));
        }
        QCOMPARE(d->toStatus(), n908::kActive);
        QVERIFY(d->exitField());
        QTRY_VERIFY(d->exitField()->isVisible());
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        QVERIFY(d->exitField()->isRequired());
        QLabel *caption = d->exitField()->captionLabel();
        QCOMPARE(caption->text(), n908::kExitFieldLabel);
        // isRequired() only tells what the field was set to; grabbing the caption shows what is
        // really painted.
        const QImage drawn = caption->grab().toImage();
        int required = 0;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x)
                if (drawn.pixelColor(x, y) == OVColors::required())
                    ++required;
        // One exact match is enough, because smoothed letter edges blend with the background and
        // give other colours.
        QVERIFY(required > 0);
        QTest::keyClick(b.window.window->findChild<OVModal *>(), Qt::Key_Escape);
        QVERIFY(!await(std::move(task)));
    }

    // Cancelling before any save yields false and leaves no POST behind.
    void escapeClosesWithoutResult()
    {
        N908Backend b;
        auto *host = new QWidget;
        b.window.open(host);
        auto task = SaveDialog::open(host, registry().get<N908SaveDialogViewModel>(), n908Note("1"));
        auto *modal = b.window.window->findChild<OVModal *>();
        QTest::keyClick(modal, Qt::Key_Escape);
        QVERIFY(!await(std::move(task)));
        QVERIFY(!b.last("POST", "/discharge"));
    }
};

// Supplies main() with the application object that widgets need. The .moc include after it is
// required because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestN908SaveDialog)
#include "tst_n908_save_dialog.moc"
