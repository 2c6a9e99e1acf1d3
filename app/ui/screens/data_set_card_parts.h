#pragma once

// Small pieces the dataset cards share beside the kit's BuildRow: two parts
// of a line in equal halves, an icon with a plain text that ends in an
// ellipsis, a divider, and a text made "N/A" when empty.

#include <QColor>
#include <QString>

class QWidget;

namespace legacy {

// The two widgets side by side, each in half of the line.
QWidget *cardHalves(QWidget *left, QWidget *right);
// An icon and a text at a pixel size; a text that does not fit in maxLines
// lines is cut (one line: with an ellipsis). The label keeps the whole text.
QWidget *cardIconText(const QString &icon, const QColor &color, int iconSize, const QString &text, int pixelSize,
                      int maxLines = 1, bool bold = false);
// A thin horizontal rule.
QWidget *cardDivider();
// The text, or "N/A" when it is empty.
QString cardOrNa(const QString &text);

} // namespace legacy
