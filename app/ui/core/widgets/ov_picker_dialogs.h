#pragma once

#include <QDate>
#include <QDialog>
#include <QTime>
#include <qcorotask.h>

#include <optional>

class QCalendarWidget;
class QLabel;
class QLineEdit;
class QSpinBox;
class QTimeEdit;

// The kit's one calendar: a month view limited to [first, last]. Return in
// its year field applies the year and leaves the dialog open. A digit typed
// on the month opens a date line ("dd/MM/yyyy", one-digit day and month too)
// that takes only what its day, month and year can hold; Return moves the
// calendar to a real date in range, Escape closes the line and leaves the
// calendar where it was, a click on a day closes it and takes that day. OK
// with a date in the line takes that date; one that is no day or out of
// range is refused there, with its reason under the calendar, and the dialog
// stays open.
class OVDateDialog : public QDialog {
    Q_OBJECT
public:
    OVDateDialog(QDate initial, QDate first, QDate last, QWidget *parent = nullptr);
    QCalendarWidget *calendar() const { return _calendar; }
    // The calendar's field for typing a year (shown after a click on the year).
    QSpinBox *yearField() const { return _yearField; }
    // The typed-date line, hidden until a digit is typed on the month.
    QLineEdit *dateLine() const { return _dateLine; }
    // Why the typed date was refused; hidden while there is nothing to say.
    QLabel *message() const { return _message; }
    QDate date() const;

    void accept() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void closeDateLine();
    bool applyDateLine();

    QCalendarWidget *_calendar;
    QSpinBox *_yearField;
    QLineEdit *_dateLine;
    QLabel *_message;
};

// The kit's one clock: hours and minutes on the 24-hour clock, whatever the
// system's setting.
class OVTimeDialog : public QDialog {
    Q_OBJECT
public:
    explicit OVTimeDialog(QTime initial, QWidget *parent = nullptr);
    QTimeEdit *timeEdit() const { return _edit; }
    // Limits the clock to [earliest, latest]; the initial time moves inside.
    void setRange(QTime earliest, QTime latest);
    QTime time() const;

private:
    QTimeEdit *_edit;
};

// Open a dialog over parent's window and wait for it without blocking; nothing
// when it is cancelled or its window goes away.
namespace OVPickers {
QCoro::Task<std::optional<QDate>> pickDate(QWidget *parent, QDate initial, QDate first, QDate last);
// The clock offers the minutes from earliest to latest (the whole day unless given).
QCoro::Task<std::optional<QTime>> pickTime(QWidget *parent, QTime initial, QTime earliest = QTime(0, 0),
                                           QTime latest = QTime(23, 59));
} // namespace OVPickers
