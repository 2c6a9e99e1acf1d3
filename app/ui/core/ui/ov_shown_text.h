#pragma once

#include <QPlainTextEdit>
#include <QTextDocument>
#include <QPushButton>

class OVModal;
class QLabel;

// A text from outside shown whole and read-only: plain text that wraps
// anywhere within the area. A text area lays out each block it shows whole,
// and a line of a megabyte is one block, so a long line is kept in blocks of
// at most kBlockChars characters; only the blocks on screen are laid out. A
// copy gives the text as it was, without those breaks.
class OVTextArea : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit OVTextArea(QWidget *parent = nullptr);

    static constexpr qsizetype kBlockChars = 1000;

    void setText(const QString &text);
    const QString &text() const { return _text; }
    // What the area shows, read back from its blocks: its lines joined by "\n".
    QString shownText() const { return shownBetween(0, document()->characterCount() - 1); }

protected:
    QMimeData *createMimeDataFromSelection() const override;

private:
    QString shownBetween(int start, int end) const;

    QString _text;
    // Per block: whether it goes on the line of the block before.
    QList<bool> _continues;
};

// Opens text whole in a read-only area over from's window, under title;
// "Κλείσιμο", Escape or a tap outside closes it.
OVModal *ovShowWholeText(QWidget *from, const QString &title, const QString &text);

// "Όλο το κείμενο": shown only while its text is longer than the head a label
// shows of it (shownHead), and opens the text whole (ovShowWholeText).
class OVWholeTextButton : public QPushButton {
    Q_OBJECT
public:
    explicit OVWholeTextButton(QWidget *parent = nullptr);

    void setWholeText(const QString &text, const QString &title = QString());
    const QString &wholeText() const { return _text; }
    static const QString kText;

private:
    QString _text;
    QString _title;
};

// Shows a text from outside in label: its head, breakable anywhere when the
// label wraps (wrappable), and copied from it as written, without the
// breaks. With a button, the whole text is offered there when the head is cut.
void ovShowText(QLabel *label, const QString &text, OVWholeTextButton *button = nullptr);
