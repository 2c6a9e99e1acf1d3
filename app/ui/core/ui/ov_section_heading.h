#pragma once

#include <QFont>
#include <QMargins>
#include <QString>

class QLabel;
class QWidget;

// A section's heading in an editor: the title style, its size given in
// pixels (the application font is pixel-sized, so a point size derived from
// it would be invalid and the heading would stay at body size).
struct OVHeadingStyle {
    int pixelSize = 16;
    QFont::Weight weight = QFont::Medium;
    QMargins margins{8, 16, 8, 4};
};

QLabel *ovSectionHeading(const QString &text, QWidget *parent = nullptr, const OVHeadingStyle &style = {});
