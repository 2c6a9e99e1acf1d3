/*
 * Sets the editor's slant once when called, for text already there, then again at each textChanged
 * as the editor fills or empties.
 */
#include "ui/core/widgets/ov_hint_font.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextDocument>

namespace {

void ovHintItalic(QWidget *editor, bool empty)
{
    QFont f = editor->font();
    // Typing a second character leaves the slant right, so no font is set again.
    if (f.italic() == empty)
        return;
    f.setItalic(empty);
    editor->setFont(f);
}

} // namespace

void ovItalicHint(QLineEdit *edit)
{
    ovHintItalic(edit, edit->text().isEmpty());
    QObject::connect(edit, &QLineEdit::textChanged, edit, [edit](const QString &text) { ovHintItalic(edit, text.isEmpty()); });
}

void ovItalicHint(QPlainTextEdit *edit)
{
    ovHintItalic(edit, edit->document()->isEmpty());
    QObject::connect(edit, &QPlainTextEdit::textChanged, edit, [edit] { ovHintItalic(edit, edit->document()->isEmpty()); });
}
