#pragma once

#include "ui/core/widgets/ov_field_frame.h"

#include <QString>
#include <qcorotask.h>

#include <functional>
#include <optional>

class QLineEdit;
class QValidator;
class OVLoadingIcon;

// The text field of the detail editors. The page passes the current value with
// setValue whenever its state changes and hears every edit through changed().
// An optional check runs when the field loses focus: while it runs the note
// reads "Έλεγχος..." and a small ring shows; a different text it answers
// replaces the field's text and is reported through changed(), and what it
// says against the text shows under the field until the next check or the
// user's next edit. An answer is taken only for the text the field still
// holds, from the latest check, while the field's page is shown: leaving the
// field with a newer text checks that one.
class OVTextFormField : public OVFieldFrame {
    Q_OBJECT
public:
    // Answers a corrected text, or nothing to keep the text as it is.
    using Sanitizer = std::function<QCoro::Task<std::optional<QString>>(QString)>;
    // What a check answered: the text to put in place of the checked one, or
    // nothing; and what is wrong with the checked text ("" for nothing).
    struct Check {
        std::optional<QString> replacement;
        QString message;
    };
    using Checker = std::function<QCoro::Task<Check>(QString)>;

    // An empty title turns the caption, hint, note and underline off.
    explicit OVTextFormField(const QString &title, const QString &value = {}, bool required = false, QWidget *parent = nullptr);

    // The caller's current value. A value equal to the previous one, or to what
    // the field already holds (also with the field's outer blanks trimmed: the
    // text stays as typed), changes nothing; otherwise the field takes it
    // after the current event, keeping the caret where it was (clamped).
    void setValue(const QString &value);
    QString text() const;

    void setSanitizer(Sanitizer sanitizer);
    void setChecker(Checker checker) { _checker = std::move(checker); }
    // Applied to every edit (the field takes ownership).
    void setInputFilter(QValidator *validator);
    void setMaxLength(int maxLength);

    bool isChecking() const { return _checking; }
    QLineEdit *lineEdit() const { return _edit; }

    QString validationError() const override;

Q_SIGNALS:
    void changed(const QString &text);
    void checkingChanged(bool checking);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setChecking(bool on);
    bool holdsAsTyped(const QString &value) const;
    void startCheck();
    static QCoro::Task<> check(QPointer<OVTextFormField> self, QString text, int round);

    QLineEdit *_edit;
    OVLoadingIcon *_ring;
    QString _title;
    QString _value;
    bool _checking = false;
    Checker _checker;
    QString _checkedText; // what the latest check was asked about
    int _checkRound = 0;
};
