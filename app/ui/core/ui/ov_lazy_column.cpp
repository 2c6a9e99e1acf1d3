/*
 * Inserts entries in batches, driven by the scroll bar's value and range. New widgets can change
 * the range, which runs the check again.
 */
#include "ui/core/ui/ov_lazy_column.h"

#include <QBoxLayout>
#include <QScrollArea>
#include <QScrollBar>

OVLazyColumn::OVLazyColumn(QScrollArea *scroll, QBoxLayout *column, int at, qsizetype count, Maker make)
    : QObject(column->parentWidget()), _scroll(scroll), _column(column), _at(at), _count(count), _make(std::move(make))
{
    QScrollBar *bar = scroll->verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, &OVLazyColumn::fillNearTheEnd);
    connect(bar, &QScrollBar::rangeChanged, this, &OVLazyColumn::fillNearTheEnd);
    showMore();
}

void OVLazyColumn::showMore()
{
    // With 250 entries the batches end at 100, 200 and 250.
    const qsizetype end = std::min(_count, _shown + kBatch);
    for (; _shown < end; ++_shown)
        for (QWidget *w : _make(_shown))
            if (w)
                _column->insertWidget(_at++, w);
}

void OVLazyColumn::fillNearTheEnd()
{
    // With a maximum of 5000 and a page step of 600, filling starts at 4400.
    const QScrollBar *bar = _scroll->verticalScrollBar();
    if (_shown < _count && bar->value() >= bar->maximum() - bar->pageStep())
        showMore();
}
