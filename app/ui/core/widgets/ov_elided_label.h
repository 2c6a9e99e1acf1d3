#pragma once

#include <QLabel>
#include <QStringList>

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
    // The lines as drawn at the present width; the last ends with "…" when
    // the text goes on past it.
    QStringList shownLines() const { return linesFor(contentsRect().width()); }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QStringList linesFor(int width) const;
    int _maxLines;
};
