#pragma once

#include "ui/core/widgets/ov_date_pickers.h"

#include <QDateTime>
#include <QPointer>
#include <QWidget>

#include <optional>

class QLabel;
class QPlainTextEdit;
class QToolButton;

// The mail log's date ("dd/MM/yyyy") or date-and-time ("dd/MM/yyyy HH:mm:ss")
// field: a read-only text with a calendar or clock button. A tap opens the
// kit's calendar (1 January 2000 to 1 January 2100) at the field's value, or
// today, then for a date and time the kit's clock; a pick is reported through
// changed(), a cancel reports nothing.
class W57DateField : public OVPickerField {
    Q_OBJECT
public:
    enum class Kind { Date, DateTime };

    W57DateField(Kind kind, const QString &label, bool required, QWidget *parent = nullptr);

    void setValue(const QString &value);
    QString value() const { return _value; }
    QToolButton *button() const { return _button; }
    QCoro::Task<> pick() override;
    QString validationError() const override;

    // The first 10 characters read strictly as "dd/MM/yyyy".
    static std::optional<QDate> parseDate(const QString &text);
    // "dd/MM/yyyy HH:mm:ss", or (with "-") an ISO text with its first "T" as
    // a space, its first 19 characters as "yyyy-MM-dd HH:mm:ss".
    static std::optional<QDateTime> parseDateTime(const QString &text);

Q_SIGNALS:
    void changed(const QString &text);

private:
    Kind _kind;
    QString _value;
    QToolButton *_button;
};

// The body of a mail-log entry: an outlined text area 8 lines high that grows
// to 12 before it scrolls. A value from outside is applied after the current
// frame, and only while it still differs from what the field holds, with the
// caret kept where it was (limited to the new length).
class W57BodyArea : public QWidget {
    Q_OBJECT
public:
    W57BodyArea(const QString &label, const QString &value, QWidget *parent = nullptr);

    void setValue(const QString &value);
    QString text() const;
    QPlainTextEdit *editor() const { return _edit; }

Q_SIGNALS:
    void changed(const QString &text);

private:
    void fitHeight();
    void applyPending();

    QPlainTextEdit *_edit;
    QString _last;
    bool _pending = false;
};
