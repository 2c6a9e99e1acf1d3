#pragma once

#include "ui/core/widgets/ov_field_frame.h"
#include "ui/core/widgets/text_controller.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QTime>
#include <qcorotask.h>

#include <functional>
#include <optional>
#include <utility>

class QLineEdit;
class QToolButton;

// A field that cannot be typed into: a tap opens a dialog (the subclass's
// pick), and the result is written back as text.
class OVPickerField : public OVFieldFrame {
    Q_OBJECT
public:
    QLineEdit *display() const { return _display; }
    // Starts the pick, as a tap does. The returned task ends with the pick.
    virtual QCoro::Task<> pick() = 0;

protected:
    explicit OVPickerField(QWidget *parent);
    bool eventFilter(QObject *watched, QEvent *event) override;
    void setShownText(const QString &text);
    QLineEdit *_display;
};

// Bound to the caller's holder, the pickers keep the default underline.
class OVControllerPickerField : public OVPickerField {
    Q_OBJECT
public:
    QString validationError() const override;

protected:
    OVControllerPickerField(TextController *controller, const QString &label, bool required, QWidget *parent);
    void write(const QString &text);
    QString holderText() const { return _controller ? _controller->text() : QString(); }
    QPointer<TextController> _controller;
};

namespace widgets {

struct OVDatePickerOptions {
    bool canClear = false;
    std::optional<QDate> firstDate;   // today when not given
    std::optional<QDate> initialDate; // today when not given
    std::optional<QDate> lastDate;    // today + 365 days when not given
    bool required = false;
};

// A date in "dd/MM/yyyy". Defaults are fixed when the element is made. The
// clear button shows only while there is a date to clear.
class OVDatePicker : public OVControllerPickerField {
    Q_OBJECT
public:
    OVDatePicker(TextController *controller, const QString &label, OVDatePickerOptions options = OVDatePickerOptions(),
                 QWidget *parent = nullptr);
    QCoro::Task<> pick() override;
    QDate firstDate() const { return _first; }
    QDate lastDate() const { return _last; }
    QDate initialDate() const { return _initial; }
    QToolButton *clearButton() const { return _clear; }

private:
    QDate _first, _initial, _last;
    QToolButton *_clear = nullptr;
};

} // namespace widgets

// A time of day written "HH:mm:00"; the clock opens at the field's time, or
// at the current time when the field holds none.
class OVTimePicker : public OVControllerPickerField {
    Q_OBJECT
public:
    OVTimePicker(TextController *controller, const QString &label, bool required = false, QWidget *parent = nullptr);
    QCoro::Task<> pick() override;
    QTime openingTime() const;
};

struct OVDateTimePickerOptions {
    QString dateFormat = QStringLiteral("dd MMM yyyy HH:mm:ss");
    std::optional<QDate> initialDate;
    std::optional<QTime> initialTime;
    std::optional<QDate> lastDate;
    bool readOnly = false;
    bool required = false;
    // The month names of dateFormat, written and read back: English unless set.
    QLocale locale = QLocale::c();
    // When set, the first and last moments offered, worked out at each pick
    // (a range that follows the clock); it replaces firstDate and lastDate.
    std::function<std::pair<QDateTime, QDateTime>()> range = {};
};

// A day, then a time; written in dateFormat with 0 seconds (month names of the options' locale).
class OVDateTimePicker : public OVControllerPickerField {
    Q_OBJECT
public:
    OVDateTimePicker(TextController *controller, std::optional<QDate> firstDate, const QString &label,
                     OVDateTimePickerOptions options = OVDateTimePickerOptions(), QWidget *parent = nullptr);
    QCoro::Task<> pick() override;
    // The holder's text read in dateFormat, or nothing.
    std::optional<QDateTime> parseSelectedDateTime() const;
    QDate firstDate() const { return _first; }
    QDate lastDate() const { return _last; }

private:
    QDate _first, _initial, _last;
    QTime _initialTime;
    OVDateTimePickerOptions _options;
};

namespace ui {

// The detail editors' date: shows the page's value ("dd/MM/yyyy" or empty)
// and reports a pick through changed(). It offers the last 7,200 days.
class OVDatePicker : public OVPickerField {
    Q_OBJECT
public:
    OVDatePicker(const QString &title, const QString &value, bool required = false, QWidget *parent = nullptr);
    void setValue(const QString &value);
    QString value() const { return _value; }
    QCoro::Task<> pick() override;
    QString validationError() const override;

Q_SIGNALS:
    void changed(const QString &text);

private:
    QString _value;
};

} // namespace ui
