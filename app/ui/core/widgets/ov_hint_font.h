#pragma once

class QLineEdit;
class QPlainTextEdit;

// An italic hint over typed text that is not: Qt draws an editor's hint in
// the editor's own font, so the font is italic exactly while the editor is
// empty.
void ovItalicHint(QLineEdit *edit);
void ovItalicHint(QPlainTextEdit *edit);
