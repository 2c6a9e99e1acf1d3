#include "ui/core/ui/ov_section_heading.h"

#include "ui/core/ui/ov_plain_text.h"
#include "ui/core/ui/ov_shown_text.h"
#include "utils/shown_text.h"

#include <QLabel>

QLabel *ovTextLabel(const QString &text, int pixelSize, std::optional<QFont::Weight> weight, QWidget *parent)
{
    // Card texts are the backend's values: a long one gives its head, and
    // wraps rather than widen the window past the screen.
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    const QString head = shownHead(text);
    const bool wraps = head.size() > ovplain::kPlainTipChars;
    label->setWordWrap(wraps);
    ovShowText(label, head);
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
