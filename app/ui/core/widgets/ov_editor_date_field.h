#pragma once

#include "ui/core/widgets/ov_date_pickers.h"

#include <QDate>
#include <qcorotask.h>

#include <optional>

class QToolButton;

// The date field of the record editors: a read-only text showing the stored
// text unchanged, with a calendar button ("Επιλογή ημερομηνίας"). A tap on
// either opens the kit's calendar (Greek, [first, last]) on the text read
// strictly as "dd/MM/yyyy", else on today; a date outside the range opens it
// at the nearer end. A pick is reported as "dd/MM/yyyy" through picked(), and
// a cancelled calendar reports nothing.
class OVEditorDateField : public OVPickerField {
    Q_OBJECT
public:
    explicit OVEditorDateField(const QString &label, QDate last = QDate(2100, 1, 1), QWidget *parent = nullptr);

    void setValue(const QString &text);
    QString text() const;
    QToolButton *calendarButton() const { return _button; }
    QDate firstDate() const { return kFirst; }
    QDate lastDate() const { return _last; }
    // The day the calendar opens on for a text.
    QDate openingDate(const QString &text) const;

    QCoro::Task<> pick() override;

    // Strict "dd/MM/yyyy", or nothing.
    static std::optional<QDate> parseDate(const QString &text);

    static inline const QDate kFirst = QDate(2000, 1, 1);

Q_SIGNALS:
    void picked(const QString &text);

private:
    QDate _last;
    QToolButton *_button;
};
