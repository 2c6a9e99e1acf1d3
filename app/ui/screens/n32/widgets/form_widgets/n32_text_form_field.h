#pragma once

#include "ui/core/ui/ov_text_form_field.h"

#include <QPointer>

class TextController;
class QAbstractButton;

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
    };

    OVTextFormField(const QString &label, TextController *controller, const Options &options, QWidget *parent = nullptr);

    TextController *controller() const { return _controller; }
    QAbstractButton *button() const { return _button; }
    QString validationError() const override;

private:
    QPointer<TextController> _controller;
    QAbstractButton *_button = nullptr;
};

} // namespace n32
