#pragma once

#include "ui/core/widgets/ov_field_frame.h"

#include <QTime>
#include <qcorotask.h>

#include <optional>

class QLineEdit;
class QToolButton;

// The time field of the record editors: a read-only text showing the stored
// text unchanged, with a clock button ("Επιλογή ώρας"). A tap on either opens
// the 24-hour clock at the stored time when it reads strictly as "HH:mm:ss",
// else at the current time; a pick is reported as "HH:mm:00" through
// picked(), and a cancelled clock reports nothing.
class OVEditorTimeField : public OVFieldFrame {
    Q_OBJECT
public:
    explicit OVEditorTimeField(const QString &label, QWidget *parent = nullptr);

    void setValue(const QString &text);
    QString text() const;
    QLineEdit *lineEdit() const { return _edit; }
    QToolButton *clockButton() const { return _button; }

    // Opens the clock, as a tap does.
    QCoro::Task<> pick();

    // Strict "HH:mm:ss", or nothing.
    static std::optional<QTime> parseTime(const QString &text);

Q_SIGNALS:
    void picked(const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLineEdit *_edit;
    QToolButton *_button;
};
