#include "ui/screens/n32/widgets/form_widgets/n32_text_form_field.h"

#include "ui/core/widgets/text_controller.h"
#include "ui/screens/n32/widgets/form_widgets/n32_mask_formatter.h"

#include <QAbstractButton>
#include <QLineEdit>

namespace n32 {

OVTextFormField::OVTextFormField(const QString &label, TextController *controller, const Options &options, QWidget *parent)
    : ::OVTextFormField(label, controller->text(), options.required, parent), _controller(controller), _button(options.button)
{
    QLineEdit *edit = lineEdit();
    if (!options.hint.isEmpty())
        edit->setPlaceholderText(options.hint);
    if (options.keyboard == Keyboard::numeric)
        edit->setInputMethodHints(Qt::ImhDigitsOnly);
    if (!options.mask.isEmpty())
        setInputFilter(new N32MaskFormatter(options.mask));
    if (options.focusNode)
        edit->installEventFilter(options.focusNode);
    if (_button)
        addSuffix(_button);
    setEnabled(options.enabled);
    connect(controller, &TextController::textChanged, this, [this](const QString &text) { setValue(text); });
    connect(this, &::OVTextFormField::changed, this, [this](const QString &text) {
        if (_controller)
            _controller->setText(text);
    });
}

QString OVTextFormField::validationError() const
{
    return isEnabled() ? ::OVTextFormField::validationError() : QString();
}

} // namespace n32

#include "moc_n32_text_form_field.cpp"
