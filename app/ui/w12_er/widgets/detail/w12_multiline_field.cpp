/*
 * A captioned plain-text box that grows with its text instead of scrolling. Typing emits changed
 * with the whole text, while setValue writes from outside without emitting it. Both paths end in
 * fitHeight, which sizes the box from the wrapped line count.
 */
#include "ui/w12_er/widgets/detail/w12_multiline_field.h"

#include "ui/core/themes/ov_theme.h"

#include <QAbstractTextDocumentLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QVBoxLayout>

#include <algorithm>

namespace w12::detail {

MultilineTextField::MultilineTextField(const QString &label, int minLines, QWidget *parent)
    : QWidget(parent), _caption(new QLabel(label, this)), _edit(new QPlainTextEdit(this)), _minLines(minLines)
{
    _caption->setTextFormat(Qt::PlainText);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(8, 8, 8, 8);
    col->setSpacing(2);
    QPalette p = _caption->palette();
    p.setColor(QPalette::WindowText, OVColors::kitBlue());
    _caption->setPalette(p);
    col->addWidget(_caption);
    _edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _edit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    col->addWidget(_edit);
    connect(_edit, &QPlainTextEdit::textChanged, this, [this] {
        fitHeight();
        Q_EMIT changed(_edit->toPlainText());
    });
    // A new width can rewrap the text without any textChanged, so the layout's size signal refits
    // the height as well.
    connect(_edit->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            &MultilineTextField::fitHeight);
    fitHeight();
}

QString MultilineTextField::text() const { return _edit->toPlainText(); }

void MultilineTextField::setValue(const QString &value)
{
    // Compares with the last value handed in, not the text shown: after setValue("a") and typing
    // "ab", another setValue("a") keeps "ab".
    if (value == _lastValue)
        return;
    _lastValue = value;
    if (value == _edit->toPlainText())
        return;
    // Read before setPlainText resets the cursor, and clamped: caret 12 in a new text of 5
    // characters becomes 5.
    const int caret = std::min(_edit->textCursor().position(), int(value.size()));
    {
        // Also silences the textChanged handler, hence the explicit fitHeight below.
        const QSignalBlocker quiet(_edit);
        _edit->setPlainText(value);
    }
    QTextCursor c = _edit->textCursor();
    c.setPosition(caret);
    _edit->setTextCursor(c);
    fitHeight();
}

void MultilineTextField::fitHeight()
{
    // A plain text document counts its height in lines.
    const int lineHeight = _edit->fontMetrics().lineSpacing();
    int lines = 0;
    for (QTextBlock b = _edit->document()->begin(); b.isValid(); b = b.next())
        lines += std::max(1, b.layout() ? b.layout()->lineCount() : 1);
    const int frame = 2 * _edit->frameWidth() + int(2 * _edit->document()->documentMargin());
    // With 2 lines, a minimum of 3, line height 16 and frame 10, the height is 48 + 10 + 4 = 62.
    _edit->setFixedHeight(std::max(lines, _minLines) * lineHeight + frame + 4);
}

} // namespace w12::detail

#include "moc_w12_multiline_field.cpp"
