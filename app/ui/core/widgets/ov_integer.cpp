/*
 * Joins a digit-filtering line editor to a text holder both ways: edits pass the validator and go
 * to the holder, whose own changes come back to the editor.
 */
#include "ui/core/widgets/ov_integer.h"

#include <QLineEdit>
#include <QValidator>

namespace {
// Keeps the digits of whatever is entered.
class DigitsOnly : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString &input, int &pos) const override
    {
        QString kept;
        int newPos = pos;
        for (int i = 0; i < input.size(); ++i) {
            // isDigit also accepts other scripts' digits; the limit of 128 leaves 0 to 9. With
            // "1a2" and the cursor at 2, the text becomes "12" and the cursor 1.
            if (input.at(i).isDigit() && input.at(i).unicode() < 128)
                kept.append(input.at(i));
            else if (i < pos)
                --newPos;
        }
        input = kept;
        pos = std::max(0, newPos);
        return Acceptable;
    }
};
} // namespace

OVInteger::OVInteger(const QString &label, TextController *controller, QWidget *parent)
    : OVFieldFrame(parent), _controller(controller), _edit(new QLineEdit(this))
{
    setCaption(label);
    setDecoration(Decoration::PlainUnderline);
    _edit->setFrame(false);
    _edit->setInputMethodHints(Qt::ImhDigitsOnly);
    _edit->setValidator(new DigitsOnly(_edit));
    if (controller)
        _edit->setText(controller->text());
    setEditor(_edit);
    connect(_edit, &QLineEdit::textEdited, this, [this](const QString &t) {
        if (_controller)
            _controller->setText(t);
    });
    if (controller)
        connect(controller, &TextController::textChanged, this, [this](const QString &t) {
            // The holder may echo what was just typed; setting the same text again would move the
            // cursor to the end.
            if (_edit->text() != t)
                _edit->setText(t);
        });
}

#include "moc_ov_integer.cpp"
