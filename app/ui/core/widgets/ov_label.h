#pragma once

#include <QWidget>

#include <optional>

class OVWholeTextButton;
class QLabel;
class QScrollArea;

// A read-only caption and value with a rule under it, red or blue by required.
// Both are plain text. The value shows whole up to the bounds of shownHead
// (past them its head, with "Όλο το κείμενο" under it); with maxLines a value taller than
// font size × line height × maxLines scrolls inside that height, and only then
// is there a scroll bar.
class OVLabel : public QWidget {
    Q_OBJECT
public:
    OVLabel(bool required, const QString &label, const QString &value, std::optional<int> maxLines = std::nullopt,
            QWidget *parent = nullptr);

    // The height limit of the value for a body style of fontPx and lineHeight.
    static int maxValueHeight(qreal fontPx, qreal lineHeight, int maxLines);
    // The line height of the theme's large body style (none is set, so 1.2).
    static constexpr qreal kLineHeight = 1.2;

    QLabel *valueLabel() const { return _value; }
    QScrollArea *scrollArea() const { return _scroll; }
    // Shown only when the value is longer than its head.
    OVWholeTextButton *wholeTextButton() const { return _whole; }
    // Whether the value is taller than its limit and scrolls.
    bool scrolls() const;

protected:
    void resizeEvent(QResizeEvent *) override;

private:
    void fitValue();

    int _limit = 0; // the value's height limit in pixels; 0 for none
    QLabel *_value;
    QScrollArea *_scroll;
    OVWholeTextButton *_whole;
};
