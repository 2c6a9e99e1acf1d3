#pragma once

#include <QLabel>
#include <QStringList>

// One line of text elided at the right to width (whole when width is not
// known yet, below 2); only a long text's head is measured.
QString ovElidedLine(const QFontMetrics &fm, const QString &text, int width);

// A plain-text label that ends with an ellipsis where its text does not fit:
// on one line, or wrapped on at most maxLines lines (a line break in the text
// starts a new line). text() stays whole, for a tool tip or a test, and the
// cut is worked out again at every width, so it follows each resize.
class OVElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit OVElidedLabel(const QString &text = QString(), int maxLines = 1, QWidget *parent = nullptr);

    int maxLines() const { return _maxLines; }
    void setMaxLines(int lines);
    // The lines as drawn at a width (the present one by default); the last
    // ends with "…" when the text goes on past it.
    QStringList shownLines(int width = -1) const { return linesFor(width < 0 ? contentsRect().width() : width); }
    // What the user reads: the shown lines joined by "\n".
    QString shownText() const { return shownLines().join(QLatin1Char('\n')); }

    // One line is one line high at any width: only a label of more lines
    // asks its layout for a height at a width (which lays the text out).
    bool hasHeightForWidth() const override { return _maxLines > 1; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QStringList linesFor(int width) const;
    QStringList layOutLines(int width) const;
    int _maxLines;
    // The last cut: a layout asks for the same width many times over.
    mutable QString _cutText;
    mutable int _cutWidth = -1;
    mutable QStringList _cutLines;
};
