/*
 * Shows data set rows as a scrolling column of cards, building each card only when the view comes
 * near it. appendRows() stores the rows; buildVisible() then makes cards in row order until they
 * reach far enough below the view, and scrolling or resizing continues from there. _cards is thus
 * a prefix of _rows, _built is its length, and one index serves both. checkEnd() emits
 * endReached() when the last card is built and the bar is at its end, and an event filter on the
 * cards turns left clicks into rowTapped().
 */
#include "ui/screens/data_set_card_list.h"

#include <QEvent>
#include <QFrame>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace legacy {

DataSetCardList::DataSetCardList(CardContent content, bool tappable, QWidget *parent)
    : QScrollArea(parent), _content(content), _tappable(tappable), _column(new QWidget), _layout(new QVBoxLayout(_column))
{
    setObjectName(QStringLiteral("DataSetCardList"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _layout->setContentsMargins(8, 4, 8, 4);
    _layout->setSpacing(6);
    // Stays the last item for good: cards are inserted before it, and it keeps a short list at the
    // top.
    _layout->addStretch(1);
    setWidget(_column);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        buildVisible();
        checkEnd();
    });
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { checkEnd(); });
}

// Three translucent tints in turn, so position 4 gets the second one. The position must not be
// negative, as it becomes an array index.
QColor DataSetCardList::tint(int position)
{
    static const QColor tints[3] = {QColor::fromRgba(0x5074B9FF), QColor::fromRgba(0x50FAB1A0), QColor::fromRgba(0x50A29BFE)};
    return tints[position % 3];
}

void DataSetCardList::clearRows()
{
    for (QWidget *card : std::as_const(_cards))
        delete card;
    _cards.clear();
    _rows.clear();
    ++_generation;
    _rowsScope = SessionScope();
    _built = 0;
    _builtHeight = 0;
    // Moving the bar can run buildVisible() through valueChanged, so this comes after the rows and
    // counters are cleared and finds nothing to build.
    verticalScrollBar()->setValue(0);
}

void DataSetCardList::appendRows(const QList<DataSetRow> &rows)
{
    _rows.append(rows);
    buildVisible();
    checkEnd();
}

// Null also for a stored row whose card has not been built yet.
QWidget *DataSetCardList::card(int index) const
{
    return index < _cards.size() ? _cards.at(index) : nullptr;
}

// Changes the stored row and leaves a card already built as it is; a card built later gets the new
// text. An index out of range is ignored.
void DataSetCardList::setRowText(int index, const QString &field, const QString &text)
{
    if (index >= 0 && index < _rows.size())
        _rows[index].setText(field, text);
}

QWidget *DataSetCardList::makeCard(int index)
{
    auto *card = new QFrame;
    card->setObjectName(QStringLiteral("DataSetCard"));
    card->setAutoFillBackground(true);
    QPalette p = card->palette();
    p.setColor(QPalette::Window, tint(index));
    card->setPalette(p);
    card->setProperty("row", index);
    if (_tappable)
        card->setCursor(Qt::PointingHandCursor);
    auto *inner = new QVBoxLayout(card);
    inner->setContentsMargins(10, 8, 10, 8);
    inner->addWidget(_content(_rows.at(index)));
    card->installEventFilter(this);
    return card;
}

// Cards up to a screen below the view's bottom.
void DataSetCardList::buildVisible()
{
    // Heights by size hints: the layout places the cards only later.
    const int wanted = verticalScrollBar()->value() + 2 * std::max(viewport()->height(), 100);
    while (_built < _rows.size() && _builtHeight < wanted) {
        QWidget *card = makeCard(_built);
        _layout->insertWidget(_layout->count() - 1, card);
        _cards << card;
        ++_built;
        _builtHeight += card->sizeHint().height() + _layout->spacing();
    }
}

void DataSetCardList::checkEnd()
{
    // Calls made before the timer fires share one check.
    if (_checkQueued)
        return;
    _checkQueued = true;
    // After the layout settles: the range and value are then final.
    QTimer::singleShot(0, this, [this] {
        _checkQueued = false;
        if (_rows.isEmpty() || _built < _rows.size())
            return;
        const QScrollBar *bar = verticalScrollBar();
        // A list that fits the view has value and maximum both 0 and counts as at its end, so a
        // short first page asks for more. Nothing notes that the signal was sent: later checks at
        // the bottom send it again.
        if (bar->value() >= bar->maximum())
            Q_EMIT endReached();
    });
}

bool DataSetCardList::eventFilter(QObject *watched, QEvent *event)
{
    // The column the cards stand in is filtered too (the scroll area watches
    // the widget it holds), and a release a card leaves unhandled goes on up
    // to it: only the cards themselves are taps.
    if (_tappable && event->type() == QEvent::MouseButtonRelease) {
        const auto index = _cards.indexOf(qobject_cast<QWidget *>(watched));
        auto *mouse = static_cast<QMouseEvent *>(event);
        // A release goes to the card that was pressed even when the pointer has left it; the
        // rectangle test drops those.
        if (index >= 0 && mouse->button() == Qt::LeftButton && _cards.at(index)->rect().contains(mouse->position().toPoint()))
            Q_EMIT rowTapped(int(index));
    }
    return QScrollArea::eventFilter(watched, event);
}

void DataSetCardList::resizeEvent(QResizeEvent *event)
{
    // The base class goes first, so that cards are then built for the updated scroll area.
    QScrollArea::resizeEvent(event);
    buildVisible();
    checkEnd();
}

} // namespace legacy

#include "moc_data_set_card_list.cpp"
