/*
 * Paints the rounded tile box and places tiles in a grid by arithmetic, without a Qt layout. The
 * column count and the ratio are functions of the window's size, not the grid's, so relayout()
 * runs on the grid's own resize and show, when a tile is added, and on a resize of the window,
 * which an event filter reports. relayout() sets each tile's geometry and then fixes the grid's
 * height to what heightForWidth() gives for the same figures, so the two must use the same
 * formula.
 */
#include "ui/screens/dashboard/tile_grid.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

RoundedBox::RoundedBox(QWidget *parent, QColor fill, int radius) : QFrame(parent), _fill(fill), _radius(radius) {}

void RoundedBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // A pen one pixel wide is centred on its path. Half a pixel of inset keeps the whole outline
    // inside the widget instead of clipping its outer half.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), _radius, _radius);
    p.fillPath(path, _fill);
    p.setPen(QPen(QColor(0xDF, 0xE2, 0xEB), 1));
    p.drawPath(path);
}

TileGrid::TileGrid(Columns columns, Ratio ratio, QMargins margins, int spacing, QWidget *parent)
    : QWidget(parent), _columns(std::move(columns)), _ratio(std::move(ratio)), _margins(margins), _spacing(spacing)
{
    QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Fixed);
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
}

void TileGrid::addTile(QWidget *tile)
{
    tile->setParent(this);
    _tiles.append(tile);
    tile->show();
    relayout();
}

QList<QWidget *> TileGrid::tiles() const
{
    QList<QWidget *> out;
    // A tile deleted elsewhere leaves a null pointer behind; it is skipped, and the later tiles
    // move up at the next relayout.
    for (const auto &t : _tiles)
        if (t)
            out.append(t);
    return out;
}

QSize TileGrid::windowSize() const
{
    return window() ? window()->size() : size();
}

int TileGrid::columnCount() const
{
    // Never zero columns, however narrow the window.
    return std::max(1, _columns(windowSize()));
}

double TileGrid::ratio() const
{
    const double r = _ratio(windowSize());
    // The ratio is a divisor for the tile height, so a zero or negative answer becomes a square
    // tile.
    return r > 0 ? r : 1.0;
}

int TileGrid::heightForWidth(int width) const
{
    const int n = int(tiles().size());
    if (n == 0)
        return _margins.top() + _margins.bottom();
    const int cols = columnCount();
    // Rounds up: 5 tiles in 4 columns give (5 + 3) / 4 = 2 rows.
    const int rows = (n + cols - 1) / cols;
    // For a width of 424, no margins, spacing 8 and 4 columns: (424 - 24) / 4 = 100 per tile, and
    // a ratio of 2.5 makes it 40 high.
    const double tileW = std::max(0.0, double(width - _margins.left() - _margins.right() - _spacing * (cols - 1)) / cols);
    const double tileH = tileW / ratio();
    return _margins.top() + _margins.bottom() + int(std::ceil(rows * tileH)) + _spacing * (rows - 1);
}

QSize TileGrid::sizeHint() const
{
    const int w = std::max(width(), 100);
    return QSize(w, heightForWidth(w));
}

QSize TileGrid::minimumSizeHint() const
{
    return QSize(0, heightForWidth(width()));
}

void TileGrid::relayout()
{
    const QList<QWidget *> list = tiles();
    const int cols = columnCount();
    const double tileW = std::max(0.0, double(width() - _margins.left() - _margins.right() - _spacing * (cols - 1)) / cols);
    const double tileH = tileW / ratio();
    for (int i = 0; i < list.size(); ++i) {
        const int r = i / cols, c = i % cols;
        const int x = _margins.left() + int(std::round(c * (tileW + _spacing)));
        const int y = _margins.top() + int(std::round(r * (tileH + _spacing)));
        // Both edges are rounded from exact positions and the size is their difference, so
        // rounding errors do not add up along a row.
        const int x2 = _margins.left() + int(std::round(c * (tileW + _spacing) + tileW));
        const int y2 = _margins.top() + int(std::round(r * (tileH + _spacing) + tileH));
        list[i]->setGeometry(x, y, x2 - x, y2 - y);
    }
    const int h = heightForWidth(width());
    // Fixing the height resizes the grid, which calls relayout() again; the test ends that round
    // once the height is right.
    if (minimumHeight() != h || maximumHeight() != h)
        setFixedHeight(h);
}

void TileGrid::resizeEvent(QResizeEvent *)
{
    relayout();
}

void TileGrid::showEvent(QShowEvent *)
{
    QWidget *w = window();
    // The grid may be shown in another window than before, so the filter moves to the new one. A
    // grid that is its own window needs none, as resizeEvent() covers it.
    if (w != _watched) {
        if (_watched)
            _watched->removeEventFilter(this);
        _watched = w;
        if (w && w != this)
            w->installEventFilter(this);
    }
    relayout();
}

bool TileGrid::eventFilter(QObject *watched, QEvent *event)
{
    // The window can change shape while the grid keeps its width, for example when only its height
    // grows, and that may change the columns or the ratio.
    if (watched == _watched && event->type() == QEvent::Resize)
        relayout();
    return QWidget::eventFilter(watched, event);
}

#include "moc_tile_grid.cpp"
