#pragma once

#include <QWidget>

class QLabel;
class QPlainTextEdit;

namespace w12::detail {

// A labelled multi-line text that grows with its text from a minimum number
// of lines. It keeps its own buffer: a new value from the page replaces it
// only when the value changed and differs from what the buffer holds, and the
// caret stays at its offset (cut to the new length).
class MultilineTextField : public QWidget {
    Q_OBJECT
public:
    MultilineTextField(const QString &label, int minLines, QWidget *parent = nullptr);

    void setValue(const QString &value);
    QString text() const;
    QPlainTextEdit *editor() const { return _edit; }
    int minLines() const { return _minLines; }

Q_SIGNALS:
    void changed(const QString &text);

private:
    void fitHeight();

    QLabel *_caption;
    QPlainTextEdit *_edit;
    int _minLines;
    QString _lastValue;
};

} // namespace w12::detail
