#include "ui/core/ui/ov_section_heading.h"

#include <QLabel>

QLabel *ovSectionHeading(const QString &text, QWidget *parent, const OVHeadingStyle &style)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    QFont f = label->font();
    f.setPixelSize(style.pixelSize);
    f.setWeight(style.weight);
    label->setFont(f);
    label->setContentsMargins(style.margins);
    return label;
}
