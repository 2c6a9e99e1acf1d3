#pragma once

#include <QColor>
#include <QWidget>

#include <optional>

class OVWholeTextButton;
class QLabel;

// A read-only caption and value. Inline: grey caption, 8 pixels, then the
// value in color (the kit's blue when none). Otherwise the value in the kit's
// blue under the caption, and color is not used. A value longer than the
// bounds of shownHead shows its head, with "Όλο το κείμενο" beside it.
class OVDisplayField : public QWidget {
    Q_OBJECT
public:
    OVDisplayField(const QString &title, const QString &value, std::optional<QColor> color = std::nullopt,
                   bool inlineLayout = false, QWidget *parent = nullptr);

    void setValue(const QString &value);
    QLabel *valueLabel() const { return _value; }
    QLabel *captionLabel() const { return _caption; }
    OVWholeTextButton *wholeTextButton() const { return _whole; }

private:
    QLabel *_caption;
    QLabel *_value;
    OVWholeTextButton *_whole;
};
