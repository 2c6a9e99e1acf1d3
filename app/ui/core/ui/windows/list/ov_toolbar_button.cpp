#include "ui/core/ui/windows/list/ov_toolbar_button.h"

#include "ui/core/themes/ov_icons.h"
#include "ui/core/themes/ov_theme.h"

#include <QPushButton>

QPushButton *ovToolbarButton(const QString &icon, const QString &text, QWidget *parent)
{
    auto *b = new QPushButton(OVIcons::icon(icon, OVColors::primary(), 20), text, parent);
    b->setFlat(true);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}
