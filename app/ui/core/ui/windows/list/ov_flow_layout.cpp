/*
 * Positions items in wrapped rows and tells how tall they get. One routine, arrange, serves both
 * measuring and placing, so heightForWidth and setGeometry agree on the breaks. The layout owns
 * its items until takeAt hands one over.
 */
#include "ui/core/ui/windows/list/ov_flow_layout.h"

#include <QWidget>

#include <algorithm>

OVFlowLayout::OVFlowLayout(QWidget *parent, int spacing) : QLayout(parent), _gap(spacing)
{
    setContentsMargins(0, 0, 0, 0);
}

OVFlowLayout::~OVFlowLayout()
{
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void OVFlowLayout::addItem(QLayoutItem *item) { _items.append(item); }

QLayoutItem *OVFlowLayout::takeAt(int index)
{
    return index >= 0 && index < _items.size() ? _items.takeAt(index) : nullptr;
}

QSize OVFlowLayout::minimumSize() const
{
    QSize size;
    for (const QLayoutItem *item : _items)
        size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

void OVFlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int OVFlowLayout::arrange(const QRect &rect, bool apply) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    int x = area.x();
    int y = area.y();
    int lineHeight = 0;
    for (QLayoutItem *item : _items) {
        if (item->widget() && item->widget()->isHidden())
            continue;
        const QSize hint = item->sizeHint();
        // The first item of a row is placed even if too wide. With a gap of 4 and width 100, items
        // of 60, 30 and 20 start at 0, 64 and 98; 98 + 20 passes 100, so the third wraps.
        if (x > area.x() && x + hint.width() > area.right() + 1) {
            x = area.x();
            y += lineHeight + _gap;
            lineHeight = 0;
        }
        if (apply)
            item->setGeometry(QRect(QPoint(x, y), hint));
        x += hint.width() + _gap;
        lineHeight = std::max(lineHeight, hint.height());
    }
    const QMargins m = contentsMargins();
    return y + lineHeight - rect.y() + m.bottom();
}
