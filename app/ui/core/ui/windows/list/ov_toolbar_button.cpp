/*
 * Makes the flat icon buttons of command bars and the row or wrapping layouts that hold them, both
 * with the same margins.
 */
#include "ui/core/ui/windows/list/ov_toolbar_button.h"

#include "ui/core/themes/ov_icons.h"
#include "ui/core/themes/ov_theme.h"
#include "ui/core/ui/windows/list/ov_flow_layout.h"

#include <QHBoxLayout>
#include <QPushButton>

QPushButton *ovToolbarButton(const QString &icon, const QString &text, QWidget *parent)
{
    auto *b = new QPushButton(OVIcons::icon(icon, OVColors::primary(), 20), text, parent);
    b->setFlat(true);
    b->setCursor(Qt::PointingHandCursor);
    // A QIcon does not give back the name it was made from, so the button carries it as a
    // property.
    b->setProperty("ovIcon", icon);
    return b;
}

QHBoxLayout *ovToolbarRow(QWidget *owner)
{
    auto *row = new QHBoxLayout(owner);
    row->setContentsMargins(4, 4, 4, 4);
    row->setSpacing(4);
    return row;
}

OVFlowLayout *ovToolbarFlow(QWidget *owner, int spacing)
{
    auto *flow = new OVFlowLayout(owner, spacing);
    flow->setContentsMargins(4, 4, 4, 4);
    return flow;
}

QPushButton *ovAddToolbarButton(QLayout *row, const char *icon, const char *text)
{
    // The text is read as UTF-8, so labels may hold non-Latin letters; the icon name is taken as
    // Latin-1.
    QPushButton *b = ovToolbarButton(QString::fromLatin1(icon), QString::fromUtf8(text), row->parentWidget());
    row->addWidget(b);
    return b;
}
