#include "ui/core/ui/ov_section_heading.h"

#include "utils/shown_text.h"

#include <QLabel>

QLabel *ovTextLabel(const QString &text, int pixelSize, std::optional<QFont::Weight> weight, QWidget *parent)
{
    // Card texts are the backend's values: a long one gives its head.
    auto *label = new QLabel(shownHead(text), parent);
    label->setTextFormat(Qt::PlainText);
    QFont f = label->font();
    if (pixelSize > 0)
        f.setPixelSize(pixelSize);
    if (weight)
        f.setWeight(*weight);
    label->setFont(f);
    return label;
}

QLabel *ovSectionHeading(const QString &text, QWidget *parent, const OVHeadingStyle &style)
{
    QLabel *label = ovTextLabel(text, style.pixelSize, style.weight, parent);
    label->setContentsMargins(style.margins);
    return label;
}
