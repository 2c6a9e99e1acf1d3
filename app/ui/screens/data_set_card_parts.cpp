/*
 * Builds parentless widgets for the dataset cards from plain Qt layouts. Each widget function
 * returns a new object that the caller has to place in a layout or under a parent, which then owns
 * it; no state is kept between calls.
 */
#include "ui/screens/data_set_card_parts.h"

#include "ui/core/themes/ov_icons.h"
#include "ui/core/widgets/ov_elided_label.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace legacy {

QWidget *cardHalves(QWidget *left, QWidget *right)
{
    auto *line = new QWidget;
    auto *row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    // Ignored drops each widget's own width hint, so the equal stretches decide: in a line of 208
    // pixels the gap takes 8 and each half gets 100, however long its text.
    left->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    right->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(left, 1);
    row->addWidget(right, 1);
    return line;
}

QWidget *cardIconText(const QString &icon, const QColor &color, int iconSize, const QString &text, int pixelSize,
                      int maxLines, bool bold)
{
    auto *line = new QWidget;
    auto *row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    // Top alignment keeps the icon beside the first line when the text takes several.
    row->addWidget(OVIcons::label(icon, color, iconSize), 0, Qt::AlignTop);
    auto *label = new OVElidedLabel(text, maxLines);
    label->setObjectName(QStringLiteral("DataSetCardText"));
    QFont f = label->font();
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    label->setFont(f);
    row->addWidget(label, 1);
    return line;
}

QWidget *cardDivider()
{
    auto *rule = new QFrame;
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Plain);
    rule->setStyleSheet(QStringLiteral("color: #BDBDBD;"));
    return rule;
}

QString cardOrNa(const QString &text)
{
    return text.isEmpty() ? QStringLiteral("N/A") : text;
}

} // namespace legacy
