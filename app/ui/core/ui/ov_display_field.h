#pragma once

#include <QColor>
#include <QWidget>

#include <optional>

class QLabel;

// A read-only caption and value. Inline: grey caption, 8 pixels, then the
// value in color (the kit's blue when none). Otherwise the value in the kit's
// blue under the caption, and color is not used.
class OVDisplayField : public QWidget {
    Q_OBJECT
public:
    OVDisplayField(const QString &title, const QString &value, std::optional<QColor> color = std::nullopt,
                   bool inlineLayout = false, QWidget *parent = nullptr);

    void setValue(const QString &value);
    QLabel *valueLabel() const { return _value; }
    QLabel *captionLabel() const { return _caption; }

private:
    QLabel *_caption;
    QLabel *_value;
};
