#pragma once

#include <QFont>
#include <QMargins>
#include <QString>

#include <optional>

class QLabel;
class QWidget;

// A plain-text label in the application's pixel-sized font: a pixel size of
// 0 keeps the font's, and the weight is set only when one is given.
QLabel *ovTextLabel(const QString &text, int pixelSize, std::optional<QFont::Weight> weight = std::nullopt,
                    QWidget *parent = nullptr);

// A section's heading in an editor: the title style, its size given in
// pixels (the application font is pixel-sized, so a point size derived from
// it would be invalid and the heading would stay at body size).
struct OVHeadingStyle {
    int pixelSize = 16;
    QFont::Weight weight = QFont::Medium;
    QMargins margins{8, 16, 8, 4};
};

QLabel *ovSectionHeading(const QString &text, QWidget *parent = nullptr, const OVHeadingStyle &style = {});
