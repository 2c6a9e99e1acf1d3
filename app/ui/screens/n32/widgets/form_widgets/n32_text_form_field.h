#pragma once

#include "ui/core/ui/ov_text_form_field.h"

#include <QPointer>

#include <functional>

class TextController;
class QAbstractButton;
class QPlainTextEdit;

namespace n32 {

// The wizard's text field: the kit's frame and italic hint, bound both ways to
// a view-model controller (the caret stays where it was when the controller
// changes from elsewhere). A disabled required field never fails validation.
class OVTextFormField : public ::OVTextFormField {
    Q_OBJECT
public:
    enum class Keyboard { normal, numeric };
    struct Options {
        bool enabled = true;
        bool required = false;
        Keyboard keyboard = Keyboard::normal;
        // "##/##/####" or "##/##/#### ##:##:##"; empty for none.
        QString mask = {};
        // Empty for the kit's "Δεν έχει καταχωρηθεί".
        QString hint = {};
        int lines = 1;
        // An event filter for the editor, such as the AMKA field's focus node.
        QObject *focusNode = nullptr;
        // A button at the field's right end (the field takes it).
        QAbstractButton *button = nullptr;
        // What the field says against a text it holds, empty when the text is
        // fine. It shows under the field once a masked text is complete, or
        // when the field is left, and fails validation, so a save is refused.
        std::function<QString(const QString &)> check = {};
    };

    OVTextFormField(const QString &label, TextController *controller, const Options &options, QWidget *parent = nullptr);

    TextController *controller() const { return _controller; }
    QAbstractButton *button() const { return _button; }
    // The editor of a field of more than one line; null for one line.
    QPlainTextEdit *textBox() const { return _box; }
    // What the field holds, in either editor.
    QString currentText() const;
    QString validationError() const override;
    // Whether the field's check speaks against what it holds (while enabled).
    bool refusesItsText() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void makeTextBox(int lines, const QString &hint);
    // Shows or clears the check's text for what the field holds now.
    void refreshCheck(bool leaving);
    // The text the field holds: its controller's.
    QString held() const;

    QPointer<TextController> _controller;
    QAbstractButton *_button = nullptr;
    QPlainTextEdit *_box = nullptr;
    QString _mask;
    std::function<QString(const QString &)> _check;
};

} // namespace n32
