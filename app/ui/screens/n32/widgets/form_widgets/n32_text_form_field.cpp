/*
 * Keeps one form field and its TextController in step, with an optional input mask, multi-line box
 * and content check. An edit in either editor is written to the controller, whose textChanged
 * signal brings the text back to the field and runs the check again. The check reads the
 * controller's text, so it judges the same value for both editors. Its message appears while
 * typing, on leaving the field or when the enabled state changes, and validation asks the same
 * function again.
 */
#include "ui/screens/n32/widgets/form_widgets/n32_text_form_field.h"

#include "ui/core/widgets/text_controller.h"
#include "ui/screens/n32/widgets/form_widgets/n32_mask_formatter.h"

#include <QAbstractButton>
#include <QEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextDocument>

namespace n32 {

OVTextFormField::OVTextFormField(const QString &label, TextController *controller, const Options &options, QWidget *parent)
    : ::OVTextFormField(label, controller->text(), options.required, parent),
      _controller(controller),
      _button(options.button),
      _mask(options.mask),
      _check(options.check)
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
    // Without a hint of its own, the box takes over the placeholder already standing in the
    // one-line editor.
    if (options.lines > 1)
        makeTextBox(options.lines, options.hint.isEmpty() ? edit->placeholderText() : options.hint);
    setEnabled(options.enabled);
    connect(controller, &TextController::textChanged, this, [this](const QString &text) {
        // setPlainText moves the caret to the start and clears the undo history, so text that came
        // from the box itself must not be written back into it.
        if (_box && _box->toPlainText() != text)
            _box->setPlainText(text);
        setValue(text);
        refreshCheck(false);
    });
    connect(this, &::OVTextFormField::changed, this, [this](const QString &text) {
        if (_controller)
            _controller->setText(text);
    });
    refreshCheck(false);
}

// A notes box of that many lines takes the one-line editor's place; the
// controller stays the one source of the text.
void OVTextFormField::makeTextBox(int lines, const QString &hint)
{
    QLineEdit *edit = lineEdit();
    edit->hide();
    _box = new QPlainTextEdit(_controller ? _controller->text() : QString(), this);
    _box->setFrameShape(QFrame::NoFrame);
    _box->setBackgroundVisible(false);
    _box->setPlaceholderText(hint);
    _box->setFont(edit->font());
    _box->setPalette(edit->palette());
    const int line = _box->fontMetrics().lineSpacing();
    // Four lines at a spacing of 16 with a document margin of 4 give 4 * 16 + 2 * 4 + 4 = 76
    // pixels.
    _box->setFixedHeight(lines * line + 2 * int(_box->document()->documentMargin()) + 4);
    setEditor(_box);
    connect(_box, &QPlainTextEdit::textChanged, this, [this] {
        if (_controller && _controller->text() != _box->toPlainText())
            _controller->setText(_box->toPlainText());
    });
}

QString OVTextFormField::currentText() const { return _box ? _box->toPlainText() : text(); }

QString OVTextFormField::validationError() const
{
    if (!isEnabled())
        return {};
    if (_box)
        return isRequired() && _box->toPlainText().isEmpty() ? requiredText() : QString();
    const QString required = ::OVTextFormField::validationError();
    if (!required.isEmpty() || !refusesItsText())
        return required;
    // refusesItsText has already established that _check is set; calling an empty std::function
    // would throw.
    return _check(held());
}

bool OVTextFormField::refusesItsText() const
{
    return isEnabled() && _check && !_check(held()).isEmpty();
}

QString OVTextFormField::held() const { return _controller ? _controller->text() : text(); }

// With the mask "##/##/####" a refused text of 4 characters changes nothing while typing, and a
// message already up stays. At 10 characters, or when leaving is true, the message is set. An
// accepted text clears it at any length.
void OVTextFormField::refreshCheck(bool leaving)
{
    if (!_check)
        return;
    const QString now = held();
    // A locked field's text is not the user's to mend.
    const QString said = isEnabled() ? _check(now) : QString();
    // A masked text is judged once it is whole; half a date is still being typed.
    if (said.isEmpty())
        setCheckMessage(QString());
    else if (leaving || _mask.isEmpty() || now.size() >= _mask.size())
        setCheckMessage(said);
}

void OVTextFormField::changeEvent(QEvent *event)
{
    ::OVTextFormField::changeEvent(event);
    if (event->type() == QEvent::EnabledChange)
        refreshCheck(false);
}

bool OVTextFormField::eventFilter(QObject *watched, QEvent *event)
{
    // Leaving the editor ends the wait for a full mask, so half a date is judged here.
    if (watched == lineEdit() && event->type() == QEvent::FocusOut)
        refreshCheck(true);
    return ::OVTextFormField::eventFilter(watched, event);
}

} // namespace n32

#include "moc_n32_text_form_field.cpp"
