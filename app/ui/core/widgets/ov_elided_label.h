#pragma once

#include <QLabel>

// Plain text on at most maxLines lines, wrapped at word boundaries, whose last
// line ends with an ellipsis when the rest does not fit. text() stays whole;
// the widget is never clipped mid-line, since its height is whole lines.
class OVElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit OVElidedLabel(const QString &text = {}, int maxLines = 1, QWidget *parent = nullptr);

    int maxLines() const { return _maxLines; }
    // The lines as drawn at a width (the widget's own by default), joined by
    // "\n": what the user reads.
    QStringList shownLines(int width = -1) const;
    QString shownText() const { return shownLines().join(QLatin1Char('\n')); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return _maxLines > 1; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    int _maxLines;
};
