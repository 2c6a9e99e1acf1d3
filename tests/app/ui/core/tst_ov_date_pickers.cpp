/*
 * Drives the date, time and date-time pickers through their dialogs and checks what they write to
 * their text holder or report through a signal. The usual case places a picker in the window,
 * starts pick(), acts on the dialog that opens, and finishes the task with QCoro::waitFor before
 * it reads the result. The clock and the window are shared by the cases and set up again for each
 * data row; the window is dropped before the clock override is removed.
 */
#include "kit_test_util.h"
#include "support/test_support.h"

#include "ui/core/widgets/ov_date_pickers.h"
#include "ui/core/widgets/ov_picker_dialogs.h"
#include "utils/clock.h"

#include <QApplication>
#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTimeEdit>
#include <QToolButton>
#include <QTest>

// Two date pickers share a name here. The one in widgets writes into a TextController and by
// default offers days from today on; the one in ui takes its value as text, reports through
// changed and offers days up to today. Both open an OVDateDialog.
class TstOvDatePickers : public QObject {
    Q_OBJECT
    // "Today" is one fixed day while the tests run.
    PinnedClock _clock;
    // Built again for each row, so a dialog search in one case cannot find a dialog of an earlier
    // one.
    std::unique_ptr<TestWindow> tw;

    // Shows the window as well, since the cases click on the picker and check what is visible. The
    // same pointer comes back, so a picker can be made and placed in one expression.
    template <typename W>
    W *place(W *w)
    {
        tw->nav->push(w);
        tw->window->show();
        return w;
    }

private Q_SLOTS:
    // "Today" is the pinned clock's, so no case depends on the real date.
    void init()
    {
        // Runs before each data row, so a case that puts its own clock in place does not change
        // "today" for the next.
        Clock::setOverride([] { return QDateTime(QDate(2026, 6, 15), QTime(10, 0)); });
        tw = std::make_unique<TestWindow>();
    }
    // The window goes first, so its widgets are destroyed while the clock is still overridden.
    void cleanup()
    {
        tw.reset();
        Clock::setOverride({});
    }

    void datePickerDefaultsAndPattern()
    {
        TextController c;
        auto *p = place(new widgets::OVDatePicker(&c, QStringLiteral("Ημ/νία")));
        const QDate today = Clock::now().date();
        // pick() runs until its dialog is open and then suspends. The task has to be kept and
        // waited for after the dialog closes, as the holder is written when the coroutine resumes.
        auto task = p->pick();
        auto *d = openDialog<OVDateDialog>(tw->window.get());
        QVERIFY(d);
        // With no options given the range is 15/06/2026 to 15/06/2027, both ends included, and the
        // calendar opens on its first day.
        QCOMPARE(d->calendar()->minimumDate(), today);
        QCOMPARE(d->calendar()->maximumDate(), today.addDays(365));
        QCOMPARE(d->date(), today);
        d->calendar()->setSelectedDate(today.addDays(3));
        d->accept();
        QCoro::waitFor(std::move(task));
        QCOMPARE(c.text(), today.addDays(3).toString("dd/MM/yyyy"));
        QCOMPARE(p->display()->text(), c.text());
    }

    void datePickerOpensAtTheHoldersDate_data()
    {
        QTest::addColumn<QString>("holder");
        QTest::addColumn<QDate>("opening");
        QTest::newRow("a date") << "07/03/2025" << QDate(2025, 3, 7);
        QTest::newRow("short parts, read leniently") << "7/3/2025" << QDate(2025, 3, 7);
        // Text that cannot be read as a date counts like an empty holder: the calendar opens at
        // the initialDate option, 10/01/2025.
        QTest::newRow("not a date") << "σήμερα" << QDate(2025, 1, 10);
        QTest::newRow("empty") << "" << QDate(2025, 1, 10);
    }
    void datePickerOpensAtTheHoldersDate()
    {
        QFETCH(QString, holder);
        QFETCH(QDate, opening);
        TextController c(holder);
        widgets::OVDatePickerOptions o;
        // The default range starts at the pinned today in 2026 and would leave out the 2025 dates
        // of the rows, so the case sets its own limits.
        o.firstDate = QDate(2020, 1, 1);
        o.lastDate = QDate(2030, 1, 1);
        o.initialDate = QDate(2025, 1, 10);
        auto *p = place(new widgets::OVDatePicker(&c, QStringLiteral("Ημ/νία"), o));
        auto task = p->pick();
        auto *d = openDialog<OVDateDialog>(tw->window.get());
        QVERIFY(d);
        QCOMPARE(d->date(), opening);
        d->reject();
        QCoro::waitFor(std::move(task));
        QCOMPARE(c.text(), holder); // cancelled: unchanged
    }

    // The clear button shows only while there is a date to clear.
    void clearButtonOnlyWithADate()
    {
        TextController c;
        widgets::OVDatePickerOptions o;
        o.canClear = true;
        auto *p = place(new widgets::OVDatePicker(&c, QStringLiteral("Ημ/νία"), o));
        QVERIFY(p->clearButton());
        // canClear makes the button exist, while its visibility follows the holder's text. That is
        // why existence and visibility are checked apart.
        QVERIFY(!p->clearButton()->isVisible());
        auto task = p->pick();
        auto *d = openDialog<OVDateDialog>(tw->window.get());
        QVERIFY(d);
        // Accepting without a choice takes the day the calendar opened at, which is enough to fill
        // the holder.
        d->accept();
        QCoro::waitFor(std::move(task));
        QVERIFY(!c.text().isEmpty());
        QVERIFY(p->clearButton()->isVisible());
        QTest::mouseClick(p->clearButton(), Qt::LeftButton);
        QCOMPARE(c.text(), QString());
        QVERIFY(!p->clearButton()->isVisible());
    }

    // Typing on the month opens the date line. It takes only what a day, a
    // month and a year can hold; Return moves to a real date, Escape leaves
    // the calendar where it was (and the dialog open).
    void typedDate_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("shown"); // what the line holds before the key
        QTest::addColumn<QDate>("selected"); // the calendar's date after the key
        QTest::addColumn<bool>("lineOpen");
        const QDate initial(2025, 1, 10);
        QTest::newRow("a date, Return") << "07/03/2025" << int(Qt::Key_Return) << "07/03/2025" << QDate(2025, 3, 7) << false;
        QTest::newRow("a date, Escape") << "07/03/2025" << int(Qt::Key_Escape) << "07/03/2025" << initial << false;
        // Each part is possible by itself, so the line lets 31/02/2024 be typed. The check for a
        // real date comes with Return, which leaves the line open and the calendar at its old
        // date.
        QTest::newRow("no such day, Return") << "31/02/2024" << int(Qt::Key_Return) << "31/02/2024" << initial << true;
        QTest::newRow("no such day, Escape") << "31/02/2024" << int(Qt::Key_Escape) << "31/02/2024" << initial << false;
        // Digits that would overfill a part are dropped one by one: after 4 the 5 would make day
        // 45, after 1 the 3 would make month 13, and the last 1 would be a fifth digit of the
        // year. What remains is 4/1/2024.
        QTest::newRow("parts too large") << "45/13/20241" << int(Qt::Key_Escape) << "4/1/2024" << initial << false;
        // A real date, but one day after the last day the dialog below allows, 31/12/2030, so
        // Return refuses it as it does a day that does not exist.
        QTest::newRow("out of range") << "01/01/2031" << int(Qt::Key_Return) << "01/01/2031" << initial << true;
        QTest::newRow("separators typed") << "7/3/2025" << int(Qt::Key_Enter) << "7/3/2025" << QDate(2025, 3, 7) << false;
    }
    void typedDate()
    {
        QFETCH(QString, typed);
        QFETCH(int, key);
        QFETCH(QString, shown);
        QFETCH(QDate, selected);
        QFETCH(bool, lineOpen);
        const QDate initial(2025, 1, 10);
        // The dialog is opened without a picker, so there is no task to finish and its result can
        // be read directly.
        OVDateDialog d(initial, QDate(2020, 1, 1), QDate(2030, 12, 31), tw->window.get());
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        // Qt's own object name for the month grid inside QCalendarWidget. The grid has the focus
        // when the user starts typing, so the first key must go there.
        auto *view = d.calendar()->findChild<QAbstractItemView *>(QStringLiteral("qt_calendar_calendarview"));
        QVERIFY(view);
        view->setFocus();
        QTest::keyClicks(view, typed.left(1));
        // The first character opens the date line, which takes the focus. The rest must go to the
        // widget that has the focus now, as keyClicks keeps sending to the widget it was given.
        QTest::keyClicks(QApplication::focusWidget(), typed.mid(1));
        // The typed text shows as typed, never as impossible parts.
        QStringList texts;
        // Visible line edits and labels are both collected, so the check does not depend on which
        // kind of widget shows the typed text.
        for (auto *line : d.findChildren<QLineEdit *>())
            if (line->isVisible())
                texts << line->text();
        for (auto *label : d.findChildren<QLabel *>())
            if (label->isVisible())
                texts << label->text();
        QVERIFY2(texts.contains(shown), qPrintable(texts.join(QLatin1Char('|'))));
        // Typing alone must not move the calendar; the date changes with Return or Enter.
        QCOMPARE(d.date(), initial);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
        QCOMPARE(d.date(), selected);
        QCOMPARE(d.dateLine()->isVisible(), lineOpen);
        // The key is used up by the line: neither Return nor Escape in it may close the dialog
        // around it.
        QVERIFY(d.isVisible());
        // Escape on the month itself cancels the dialog, as before.
        if (lineOpen)
            QTest::keyClick(d.dateLine(), Qt::Key_Escape);
        QTest::keyClick(view, Qt::Key_Escape);
        QCOMPARE(d.result(), int(QDialog::Rejected));
        QVERIFY(!d.isVisible());
    }

    // A date typed in the calendar's own line and confirmed with OK (a mouse
    // press, which takes the focus off the line) is the date the field takes,
    // or it is refused there, said under the calendar, and the dialog stays.
    void typedDateTakenOnOk_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("taken");   // what the field reports; "" when refused
        QTest::addColumn<QString>("refusal"); // shown in the dialog when refused
        const QString format = QStringLiteral("Γράψτε την ημερομηνία ως ηη/μμ/εεεε (π.χ. 05/12/2018).");
        // The field offers the 7,200 days up to the pinned today, 15/06/2026.
        const QString range = QStringLiteral("Η ημερομηνία πρέπει να είναι από %1 έως 15/06/2026.")
                                  .arg(QDate(2026, 6, 15).addDays(-7200).toString(QStringLiteral("dd/MM/yyyy")));
        QTest::newRow("a date") << "01/02/2020" << "01/02/2020" << "";
        // The line keeps the text as typed, while the field reports it padded to two digits:
        // 1/2/2020 becomes 01/02/2020.
        QTest::newRow("one-digit day and month") << "1/2/2020" << "01/02/2020" << "";
        QTest::newRow("the last day offered") << "15/06/2026" << "15/06/2026" << "";
        QTest::newRow("no such day") << "31/02/2024" << "" << "Η ημερομηνία 31/02/2024 δεν υπάρχει.";
        // One day past the row that is accepted as the last day offered, so the two rows fix the
        // limit from both sides.
        QTest::newRow("after the last day") << "16/06/2026" << "" << range;
        // A two-digit year is not completed to 2020 nor read as the year 20; the dialog asks for
        // the full form instead.
        QTest::newRow("year unfinished") << "01/02/20" << "" << format;
    }
    void typedDateTakenOnOk()
    {
        QFETCH(QString, typed);
        QFETCH(QString, taken);
        QFETCH(QString, refusal);
        auto *p = place(new ui::OVDatePicker(QStringLiteral("Ημ/νία γέννησης"), QString()));
        QStringList changes;
        connect(p, &ui::OVDatePicker::changed, this, [&](const QString &t) { changes << t; });
        auto task = p->pick();
        // A QPointer, because the dialog's lifetime is not the test's to control; the refused rows
        // check that it still exists before they use it.
        QPointer<OVDateDialog> d = openDialog<OVDateDialog>(tw->window.get());
        QVERIFY(d);
        d->activateWindow();
        // QApplication::focusWidget gives null unless one of the application's windows is active,
        // so the focus check below depends on this wait.
        QVERIFY(QTest::qWaitForWindowActive(d));
        auto *view = d->calendar()->findChild<QAbstractItemView *>(QStringLiteral("qt_calendar_calendarview"));
        QVERIFY(view);
        view->setFocus();
        QTest::keyClicks(view, typed.left(1));
        QCOMPARE(QApplication::focusWidget(), d->dateLine());
        QTest::keyClicks(d->dateLine(), typed.mid(1));
        QCOMPARE(d->dateLine()->text(), typed);
        QPushButton *ok = d->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok);
        QTest::mouseClick(ok, Qt::LeftButton);
        if (!taken.isEmpty()) {
            // An accepted date closes the dialog, so the task can finish here. The list comparison
            // also proves that the field reported the date once.
            QCoro::waitFor(std::move(task));
            QCOMPARE(changes, QStringList{taken});
            QCOMPARE(p->display()->text(), taken);
            return;
        }
        // In the refused rows pick() is still suspended on the open dialog. Waiting for the task
        // is possible only after the reject below; done here, it would not return.
        QVERIFY(d && d->isVisible());
        QStringList shown;
        for (QLabel *label : d->findChildren<QLabel *>())
            if (label->isVisible())
                shown << label->text();
        QVERIFY2(shown.contains(refusal), qPrintable(shown.join(QLatin1Char('|'))));
        // The text stays to be put right; nothing reached the field.
        QCOMPARE(d->dateLine()->text(), typed);
        QVERIFY(d->dateLine()->isVisible());
        QVERIFY(changes.isEmpty());
        d->reject();
        QCoro::waitFor(std::move(task));
        // Checked again after the task has ended, since cancelling must not pass on the refused
        // text either.
        QVERIFY(changes.isEmpty());
        QCOMPARE(p->display()->text(), QString());
    }

    void clearButtonEmptiesWithoutOpening()
    {
        TextController c(QStringLiteral("07/03/2025"));
        widgets::OVDatePickerOptions o;
        o.canClear = true;
        auto *p = place(new widgets::OVDatePicker(&c, QStringLiteral("Ημ/νία"), o));
        QTest::mouseClick(p->clearButton(), Qt::LeftButton);
        QCOMPARE(c.text(), QString());
        // Lets queued events run first, so a calendar opened late by the click would be found.
        QCoreApplication::processEvents();
        QVERIFY(!tw->window->findChild<OVDateDialog *>());
    }

    void tapOnTheFieldOpensTheCalendar()
    {
        TextController c;
        auto *p = place(new widgets::OVDatePicker(&c, QStringLiteral("Ημ/νία")));
        // No task is held here: the click makes the picker start its own pick, and the test meets
        // it again through the open dialog.
        QTest::mouseClick(p->display(), Qt::LeftButton);
        auto *d = openDialog<OVDateDialog>(tw->window.get());
        QVERIFY(d);
        d->reject();
    }

    // The dial opens at the field's time, or at the clock's when the field has
    // none: read when it opens, not when the field was made.
    void timePickerOpensAtTheFieldOrNow_data()
    {
        QTest::addColumn<QString>("holder");
        QTest::addColumn<QTime>("opening");
        // The dial holds hours and minutes, so 23:59:59 opens as 23:59 with the seconds cut off,
        // not rounded up to midnight.
        QTest::newRow("the field's time") << "23:59:59" << QTime(23, 59);
        QTest::newRow("hours and minutes") << "07:05" << QTime(7, 5);
        QTest::newRow("empty: now") << "" << QTime(0, 20);
        QTest::newRow("unreadable: now") << "μεσημέρι" << QTime(0, 20);
    }
    void timePickerOpensAtTheFieldOrNow()
    {
        QFETCH(QString, holder);
        QFETCH(QTime, opening);
        TextController c(holder);
        Clock::setOverride([] { return QDateTime(QDate(2026, 3, 5), QTime(23, 50, 30)); });
        // A picker that read the clock when it was made would open the "now" rows at 23:50 instead
        // of 00:20.
        auto *p = place(new OVTimePicker(&c, QStringLiteral("Ώρα")));
        // Half an hour later, past midnight.
        Clock::setOverride([] { return QDateTime(QDate(2026, 3, 6), QTime(0, 20, 40)); });
        auto task = p->pick();
        auto *d = openDialog<OVTimeDialog>(tw->window.get());
        QVERIFY(d);
        QCOMPARE(d->time(), opening);
        d->reject();
        QCoro::waitFor(std::move(task));
        // Cancelling leaves the holder as it was, even when its text could not be read as a time.
        QCOMPARE(c.text(), holder);
    }

    void timePickerWritesSecondsZero()
    {
        TextController c(QStringLiteral("23:59:59"));
        auto *p = place(new OVTimePicker(&c, QStringLiteral("Ώρα")));
        auto task = p->pick();
        auto *d = openDialog<OVTimeDialog>(tw->window.get());
        QVERIFY(d);
        QCOMPARE(d->timeEdit()->displayFormat(), QStringLiteral("HH:mm"));
        d->timeEdit()->setTime(QTime(9, 30));
        d->accept();
        QCoro::waitFor(std::move(task));
        // The seconds are written as 00; the 59 of the old value is not carried over.
        QCOMPARE(c.text(), QStringLiteral("09:30:00"));
    }

    void dateTimePickerOpensAtTheHoldersMoment()
    {
        TextController c(QStringLiteral("15 Jan 2025 08:45:10"));
        auto *p = place(new OVDateTimePicker(&c, QDate(2024, 1, 1), QStringLiteral("Έξοδος")));
        // One pick() covers both steps: the calendar first and, once that is accepted, the clock.
        // The test therefore holds a single task through two dialogs.
        auto task = p->pick();
        auto *d = openDialog<OVDateDialog>(tw->window.get());
        QVERIFY(d);
        QCOMPARE(d->date(), QDate(2025, 1, 15));
        QCOMPARE(d->calendar()->minimumDate(), QDate(2024, 1, 1));
        d->calendar()->setSelectedDate(QDate(2025, 3, 2));
        d->accept();
        auto *t = openDialog<OVTimeDialog>(tw->window.get());
        QVERIFY(t);
        // The clock takes its time from the holder as well, 08:45:10 shown as 08:45, whatever day
        // was chosen in the calendar.
        QCOMPARE(t->time(), QTime(8, 45));
        t->timeEdit()->setTime(QTime(14, 5));
        t->accept();
        QCoro::waitFor(std::move(task));
        QCOMPARE(c.text(), QStringLiteral("02 Mar 2025 14:05:00"));
        // Reads the written text back, so the format used for writing and the one used for parsing
        // must agree on the English month name.
        QCOMPARE(p->parseSelectedDateTime(), QDateTime(QDate(2025, 3, 2), QTime(14, 5)));
    }

    void dateTimePickerCancelledClockKeepsTheHolder()
    {
        TextController c(QStringLiteral("15 Jan 2025 08:45:10"));
        OVDateTimePickerOptions o;
        o.initialTime = QTime(6, 0);
        auto *p = place(new OVDateTimePicker(&c, QDate(2024, 1, 1), QStringLiteral("Έξοδος"), o));
        auto task = p->pick();
        auto *d = openDialog<OVDateDialog>(tw->window.get());
        QVERIFY(d);
        // Accepting the calendar writes nothing yet. Date and time reach the holder together after
        // the clock is accepted, so cancelling the clock drops the chosen date too.
        d->accept();
        auto *t = openDialog<OVTimeDialog>(tw->window.get());
        QVERIFY(t);
        t->reject();
        QCoro::waitFor(std::move(task));
        QCOMPARE(c.text(), QStringLiteral("15 Jan 2025 08:45:10"));
    }

    void dateTimePickerUnreadableTextOpensAtTheDefaults()
    {
        // Text that cannot be parsed makes both dialogs fall back to the options, the calendar to
        // 05/05/2025 and the clock to 06:30.
        TextController c(QStringLiteral("κάποτε"));
        OVDateTimePickerOptions o;
        o.initialDate = QDate(2025, 5, 5);
        o.initialTime = QTime(6, 30);
        o.lastDate = QDate(2026, 1, 1);
        auto *p = place(new OVDateTimePicker(&c, QDate(2024, 1, 1), QStringLiteral("Έξοδος"), o));
        auto task = p->pick();
        auto *d = openDialog<OVDateDialog>(tw->window.get());
        QVERIFY(d);
        QCOMPARE(d->date(), QDate(2025, 5, 5));
        QCOMPARE(d->calendar()->maximumDate(), QDate(2026, 1, 1));
        d->accept();
        auto *t = openDialog<OVTimeDialog>(tw->window.get());
        QVERIFY(t);
        QCOMPARE(t->time(), QTime(6, 30));
        t->reject();
        QCoro::waitFor(std::move(task));
    }

    void dateTimePickerReadOnlyDoesNotOpen()
    {
        TextController c;
        OVDateTimePickerOptions o;
        o.readOnly = true;
        auto *p = place(new OVDateTimePicker(&c, std::nullopt, QStringLiteral("Έξοδος"), o));
        // A read-only picker must let pick() finish without a dialog, or this wait would not
        // return. The click after it tries the other way in.
        QCoro::waitFor(p->pick());
        QTest::mouseClick(p->display(), Qt::LeftButton);
        QCoreApplication::processEvents();
        QVERIFY(!tw->window->findChild<OVDateDialog *>());
    }

    void pickerGoneWhileTheCalendarIsOpen()
    {
        TextController c(QStringLiteral("x"));
        QPointer<OVDateTimePicker> p = place(new OVDateTimePicker(&c, std::nullopt, QStringLiteral("Έξοδος")));
        auto task = p->pick();
        auto *d = openDialog<OVDateDialog>(tw->window.get());
        QVERIFY(d);
        // The picker is destroyed while its coroutine waits for the calendar. When the dialog is
        // then accepted, the task must still end, without writing to the holder or going on to the
        // clock.
        delete p.data();
        d->accept();
        QCoro::waitFor(std::move(task));
        QCOMPARE(c.text(), QStringLiteral("x"));
        QVERIFY(!tw->window->findChild<OVTimeDialog *>());
    }

    // Typing a year in the calendar's year field and pressing Return (or
    // Enter) moves the calendar to that year; the picker stays open until a
    // day is chosen.
    void yearTypedWithReturnKeepsThePickerOpen_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Return") << int(Qt::Key_Return);
        QTest::newRow("Enter on the keypad") << int(Qt::Key_Enter);
    }
    void yearTypedWithReturnKeepsThePickerOpen()
    {
        QFETCH(int, key);
        auto *p = place(new ui::OVDatePicker(QStringLiteral("Ημ.γέννησης"), QString(), true));
        QStringList changes;
        connect(p, &ui::OVDatePicker::changed, this, [&](const QString &t) { changes << t; });
        const QDate today = Clock::now().date();
        // Ten years back is 2016, inside the days the field offers, which start in 2006.
        const int year = today.year() - 10;
        auto task = p->pick();
        auto *d = openDialog<OVDateDialog>(tw->window.get());
        QVERIFY(d);
        // Qt's object name for the year button in the calendar's header; the year field is hidden
        // until this button is clicked.
        auto *yearButton = d->calendar()->findChild<QToolButton *>(QStringLiteral("qt_calendar_yearbutton"));
        QVERIFY(yearButton);
        QTest::mouseClick(yearButton, Qt::LeftButton);
        QSpinBox *field = d->yearField();
        QVERIFY(field);
        QTRY_VERIFY(field->isVisible());
        // Selects the year already in the field, so the typed digits replace it instead of being
        // added to it.
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(field, QString::number(year));
        QTest::keyClick(field, Qt::Key(key));
        QCoreApplication::processEvents();

        // Return that passes through a spin box reaches the dialog and presses its default button.
        // Here the year field has to keep the key, or the picker would close with a date nobody
        // chose.
        QVERIFY(d->isVisible());
        QVERIFY(changes.isEmpty());
        QCOMPARE(d->calendar()->yearShown(), year);
        QVERIFY(!field->isVisible()); // the year is applied, the field closed
        saveForGallery(d, QStringLiteral("date_picker_year_typed"));

        // The user then picks a day of that year.
        const QDate day(year, 3, 14);
        d->calendar()->setSelectedDate(day);
        auto *view = d->calendar()->findChild<QAbstractItemView *>(QStringLiteral("qt_calendar_calendarview"));
        QVERIFY(view);
        view->setFocus();
        // On the month grid Return does confirm: it takes the selected day, 14/03/2016, and closes
        // the dialog, so the task can finish.
        QTest::keyClick(view, Qt::Key_Return);
        QCoro::waitFor(std::move(task));
        QCOMPARE(changes, QStringList{day.toString(QStringLiteral("dd/MM/yyyy"))});
    }

    void uiDatePicker_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("opensToday");
        QTest::newRow("empty") << "" << true;
        QTest::newRow("not a date") << "abc" << true;
        // Read with the day first, so this opens at 1 February 2020 and not at 2 January.
        QTest::newRow("a date") << "01/02/2020" << false;
    }
    void uiDatePicker()
    {
        QFETCH(QString, value);
        QFETCH(bool, opensToday);
        auto *p = place(new ui::OVDatePicker(QStringLiteral("Γέννηση"), value));
        QStringList changes;
        connect(p, &ui::OVDatePicker::changed, this, [&](const QString &t) { changes << t; });
        const QDate today = Clock::now().date();
        auto task = p->pick();
        auto *d = openDialog<OVDateDialog>(tw->window.get());
        QVERIFY(d);
        QCOMPARE(d->date(), opensToday ? today : QDate(2020, 2, 1));
        // The limits come from the clock and not from the value: 28/09/2006 to 15/06/2026 in all
        // three rows.
        QCOMPARE(d->calendar()->minimumDate(), today.addDays(-7200));
        QCOMPARE(d->calendar()->maximumDate(), today);
        d->calendar()->setSelectedDate(QDate(2021, 6, 9));
        d->accept();
        QCoro::waitFor(std::move(task));
        // The change is reported once, on accept; opening the calendar and selecting a day in it
        // report nothing.
        QCOMPARE(changes, QStringList{"09/06/2021"});
        QCOMPARE(p->display()->text(), QStringLiteral("09/06/2021"));
    }
};

QTEST_MAIN(TstOvDatePickers)
#include "tst_ov_date_pickers.moc"
