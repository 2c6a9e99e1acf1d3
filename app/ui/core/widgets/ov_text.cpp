/*
 * Ties a one-line editor or a multi-line box to a TextController in both directions. Typed text
 * goes to the controller, whose textChanged comes back through fromController(), and comparing
 * before each write there ends the round trip and spares the cursor. Validation reads the
 * controller, not the editor.
 */
#include "ui/core/widgets/ov_text.h"

#include "ui/core/ui/ov_shown_text.h"

#include <QLineEdit>
#include <QPlainTextEdit>

namespace widgets {

OVText::OVText(TextController *controller, const QString &label, bool readOnly, bool required, int minLines,
               int maxLines, QWidget *parent)
    : OVFieldFrame(parent), _controller(controller)
{
    setCaption(label);
    setRequired(required);
    setDecoration(Decoration::RoundedUnderline);
    const QString initial = controller ? controller->text() : QString();
    if (maxLines <= 1) {
        _line = new QLineEdit(initial, this);
        _line->setFrame(false);
        _line->setReadOnly(readOnly);
        setEditor(_line);
        // textEdited fires for the user's edits but not for setText, so what fromController writes
        // does not come back here.
        connect(_line, &QLineEdit::textEdited, this, [this](const QString &t) {
            if (_controller)
                _controller->setText(t);
        });
    } else {
        // A read-only box shows what the backend keeps (a history that
        // grows): a text area that lays out only what is on screen.
        if (readOnly) {
            auto *area = new OVTextArea(this);
            area->setText(initial);
            _box = area;
        } else {
            _box = new QPlainTextEdit(initial, this);
        }
        _box->setFrameShape(QFrame::NoFrame);
        _box->setBackgroundVisible(false);
        QPalette pal = _box->palette();
        pal.setColor(QPalette::Base, Qt::transparent);
        _box->setPalette(pal);
        const int line = _box->fontMetrics().lineSpacing();
        const int extra = 2 * int(_box->document()->documentMargin()) + 4;
        _box->setMinimumHeight(std::max(1, minLines) * line + extra);
        _box->setMaximumHeight(std::max(minLines, maxLines) * line + extra);
        setEditor(_box);
        if (!readOnly)
            connect(_box, &QPlainTextEdit::textChanged, this, [this] {
                // textChanged also fires after setPlainText, so text that came from the controller
                // stops here.
                if (_controller && _controller->text() != _box->toPlainText())
                    _controller->setText(_box->toPlainText());
            });
    }
    if (controller)
        connect(controller, &TextController::textChanged, this, &OVText::fromController);
}

void OVText::fromController(const QString &text)
{
    if (_line && _line->text() != text)
        _line->setText(text);
    // The cast is null for a plain box and for a one-line field, where _box is null too and
    // neither branch runs.
    if (auto *area = qobject_cast<OVTextArea *>(_box); area && area->text() != text)
        area->setText(text);
    else if (_box && !area && _box->toPlainText() != text)
        _box->setPlainText(text);
    // Typing gets here as well, by way of the controller's signal.
    valueChanged();
}

QString OVText::validationError() const
{
    // Without a controller, or once it is deleted, the text counts as empty and a required field
    // fails.
    const QString t = _controller ? _controller->text() : QString();
    if (isRequired() && t.isEmpty())
        return QStringLiteral("Υποχρεωτικό πεδίο");
    return numberError(t);
}

} // namespace widgets

#include "moc_ov_text.cpp"
