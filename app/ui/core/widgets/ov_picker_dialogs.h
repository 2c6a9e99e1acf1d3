#pragma once

#include <QDate>
#include <QDialog>
#include <QTime>
#include <qcorotask.h>

#include <optional>

class QCalendarWidget;
class QSpinBox;
class QTimeEdit;

// The kit's one calendar: a month view limited to [first, last]. Return in
// its year field applies the year and leaves the dialog open.
class OVDateDialog : public QDialog {
    Q_OBJECT
public:
    OVDateDialog(QDate initial, QDate first, QDate last, QWidget *parent = nullptr);
    QCalendarWidget *calendar() const { return _calendar; }
    // The calendar's field for typing a year (shown after a click on the year).
    QSpinBox *yearField() const { return _yearField; }
    QDate date() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QCalendarWidget *_calendar;
    QSpinBox *_yearField;
};

// The kit's one clock: hours and minutes on the 24-hour clock, whatever the
// system's setting.
class OVTimeDialog : public QDialog {
    Q_OBJECT
public:
    explicit OVTimeDialog(QTime initial, QWidget *parent = nullptr);
    QTimeEdit *timeEdit() const { return _edit; }
    QTime time() const;

private:
    QTimeEdit *_edit;
};

// Open a dialog over parent's window and wait for it without blocking; nothing
// when it is cancelled or its window goes away.
namespace OVPickers {
QCoro::Task<std::optional<QDate>> pickDate(QWidget *parent, QDate initial, QDate first, QDate last);
QCoro::Task<std::optional<QTime>> pickTime(QWidget *parent, QTime initial);
} // namespace OVPickers
