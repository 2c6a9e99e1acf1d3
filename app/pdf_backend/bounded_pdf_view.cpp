#include "bounded_pdf_view.h"

#include "orv_page_bound.h"
#include "ui/core/widgets/pdf_backend.h"

#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfPageRenderer>
#include <QScreen>
#include <QScrollBar>
#include <QScroller>

#include <algorithm>

namespace {

constexpr int kPageSpacing = 3;
constexpr QMargins kDocumentMargins(6, 6, 6, 6);

// Pixels per point at zoom 1.
double screenResolution()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return (screen ? screen->logicalDotsPerInch() : 96.0) / 72.0;
}

qint64 bytesOf(QSize image) { return qint64(image.width()) * image.height() * 4; }

} // namespace

BoundedPdfView::BoundedPdfView(QWidget *parent) : QAbstractScrollArea(parent), _renderer(new QPdfPageRenderer(this))
{
    _renderer->setRenderMode(QPdfPageRenderer::RenderMode::MultiThreaded);
    connect(_renderer, &QPdfPageRenderer::pageRendered, this,
            [this](int page, QSize size, const QImage &image, QPdfDocumentRenderOptions, quint64) { rendered(page, size, image); });
    verticalScrollBar()->setSingleStep(20);
    horizontalScrollBar()->setSingleStep(20);
    QScroller::grabGesture(this);
}

void BoundedPdfView::showDocument(QPdfDocument *document)
{
    for (const auto &c : std::as_const(_docConnections))
        disconnect(c);
    _docConnections.clear();
    _doc = document;
    _renderer->setDocument(document);
    // What was rendered of another document, or is still being rendered, is
    // not shown.
    _kept.clear();
    _rendering.reset();
    if (document) {
        _docConnections << connect(document, &QPdfDocument::statusChanged, this, [this] { refit(); })
                        << connect(document, &QPdfDocument::pageCountChanged, this, [this] { refit(); });
    }
    refit();
}

void BoundedPdfView::fitToWidth()
{
    _fit = true;
    refit();
}

void BoundedPdfView::zoomTo(double factor)
{
    _fit = false;
    _zoom = bounded(factor);
    layoutPages();
}

// The image a page gets at a zoom: the page as laid out, at the device's
// pixel ratio.
QSize BoundedPdfView::imageAt(const QSizeF &points, double zoom) const
{
    return QSizeF(points * screenResolution() * zoom).toSize() * devicePixelRatioF();
}

// The largest zoom up to factor at which every page's image stays within the
// bound.
double BoundedPdfView::bounded(double factor) const
{
    double zoom = factor;
    for (int i = 0; _doc && i < _doc->pageCount(); ++i) {
        const QSizeF points = _doc->pagePointSize(i);
        if (points.isEmpty())
            continue; // nothing to render
        zoom = std::min(zoom, orv::maxPixelsPerPoint(points) / (screenResolution() * devicePixelRatioF()));
        // The layout rounds each side: step under the bound.
        for (QSize image = imageAt(points, zoom); qint64(image.width()) * image.height() > orv::kMaxPagePixels;
             image = imageAt(points, zoom))
            zoom *= 0.999;
    }
    return zoom;
}

// The widest page across the viewport, within the bound; a zoom of the
// user's is bounded again for a document that has changed.
void BoundedPdfView::refit()
{
    if (_doc && _doc->status() == QPdfDocument::Status::Ready) {
        double widest = 0;
        for (int i = 0; i < _doc->pageCount(); ++i)
            widest = std::max(widest, _doc->pagePointSize(i).width());
        const double width =
            std::max(1, viewport()->width() - kDocumentMargins.left() - kDocumentMargins.right());
        if (!_fit)
            _zoom = bounded(_zoom);
        else if (widest > 0)
            _zoom = bounded(width / (widest * screenResolution()));
    }
    layoutPages();
}

// Pages one under another, each centred across the wider of the document and
// the viewport.
void BoundedPdfView::layoutPages()
{
    _pages.clear();
    const int count = _doc && _doc->status() == QPdfDocument::Status::Ready ? _doc->pageCount() : 0;
    int widest = 0;
    for (int i = 0; i < count; ++i) {
        const QSize size = QSizeF(_doc->pagePointSize(i) * screenResolution() * _zoom).toSize();
        _pages.emplace_back(QPoint(), size);
        widest = std::max(widest, size.width());
    }
    const int width = widest + kDocumentMargins.left() + kDocumentMargins.right();
    int y = kDocumentMargins.top();
    for (QRect &page : _pages) {
        page.moveTopLeft(QPoint((std::max(width, viewport()->width()) - page.width()) / 2, y));
        y += page.height() + kPageSpacing;
    }
    _size = count ? QSize(width, y - kPageSpacing + kDocumentMargins.bottom()) : QSize();
    const QSize port = viewport()->size();
    horizontalScrollBar()->setRange(0, std::max(0, _size.width() - port.width()));
    horizontalScrollBar()->setPageStep(port.width());
    verticalScrollBar()->setRange(0, std::max(0, _size.height() - port.height()));
    verticalScrollBar()->setPageStep(port.height());
    dropStale();
    _failed.clear();
    updateCurrent();
    viewport()->update();
}

// The part of the document in the viewport, in the document's coordinates.
QRect BoundedPdfView::shownRect() const
{
    return QRect(QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value()), viewport()->size());
}

// What is rendered ahead: half a viewport above and below what is shown.
QRect BoundedPdfView::nearRect() const
{
    const QRect shown = shownRect();
    return shown.adjusted(0, -shown.height() / 2, 0, shown.height() / 2);
}

QSize BoundedPdfView::imageOf(int page) const { return _pages[size_t(page)].size() * devicePixelRatioF(); }

BoundedPdfView::Kept *BoundedPdfView::kept(int page)
{
    const auto it = std::find_if(_kept.begin(), _kept.end(), [page](const Kept &k) { return k.page == page; });
    return it == _kept.end() ? nullptr : &*it;
}

qint64 BoundedPdfView::keptBytes() const
{
    qint64 bytes = 0;
    for (const Kept &k : _kept)
        bytes += bytesOf(k.image.size());
    return bytes;
}

// Lets go of the least recently shown images outside spare until bytes more
// fit the budget; whether they do.
bool BoundedPdfView::makeRoom(qint64 bytes, const QRect &spare)
{
    while (keptBytes() + bytes > kPdfViewKeptBytes) {
        auto oldest = _kept.end();
        for (auto it = _kept.begin(); it != _kept.end(); ++it)
            if (!_pages[size_t(it->page)].intersects(spare) && (oldest == _kept.end() || it->shown < oldest->shown))
                oldest = it;
        if (oldest == _kept.end())
            return false;
        _kept.erase(oldest);
    }
    return true;
}

// Images of another zoom, pixel ratio or page count are rendered anew.
void BoundedPdfView::dropStale()
{
    std::erase_if(_kept, [this](const Kept &k) {
        return size_t(k.page) >= _pages.size() || k.image.size() != imageOf(k.page);
    });
}

// The next page to render: first those in view, then those near it. One at a
// time, so that a page scrolled past is not rendered for nothing. A page near
// the view is rendered only into room left by pages farther away: two pages
// near it never push each other out in turn.
void BoundedPdfView::renderNext()
{
    if (_rendering || _pages.empty())
        return;
    const QRect shown = shownRect();
    const QRect near = nearRect();
    for (const bool inView : {true, false}) {
        for (size_t i = 0; i < _pages.size(); ++i) {
            if (!_pages[i].intersects(inView ? shown : near) || kept(int(i)) ||
                std::find(_failed.begin(), _failed.end(), int(i)) != _failed.end())
                continue;
            const QSize size = imageOf(int(i));
            if (size.isEmpty())
                continue;
            if (!makeRoom(bytesOf(size), inView ? shown : near) && !inView)
                continue;
            _rendering = Request{int(i), size};
            if (_renderer->requestPage(int(i), size) == 0)
                _rendering.reset();
            return;
        }
    }
}

void BoundedPdfView::rendered(int page, QSize size, const QImage &image)
{
    if (!_rendering || _rendering->page != page || _rendering->size != size)
        return; // asked before the document or the zoom changed
    _rendering.reset();
    if (image.isNull())
        _failed.push_back(page);
    const bool current = size_t(page) < _pages.size() && size == imageOf(page) && !image.isNull();
    const bool inView = current && _pages[size_t(page)].intersects(shownRect());
    const bool near = current && _pages[size_t(page)].intersects(nearRect());
    if (near && (makeRoom(bytesOf(size), inView ? shownRect() : nearRect()) || inView)) {
        _kept.push_back(Kept{page, image, ++_draws});
        viewport()->update();
    }
    renderNext();
}

// The page under a line two fifths down the viewport, as QPdfView tells it.
void BoundedPdfView::updateCurrent()
{
    const int line = verticalScrollBar()->value() + viewport()->height() * 2 / 5;
    int current = 0;
    for (size_t i = 0; i < _pages.size() && _pages[i].top() <= line; ++i)
        current = int(i);
    if (current == _current)
        return;
    _current = current;
    if (_currentChanged)
        _currentChanged();
}

void BoundedPdfView::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    painter.fillRect(event->rect(), palette().brush(QPalette::Dark));
    const QRect shown = shownRect();
    painter.translate(-shown.topLeft());
    for (size_t i = 0; i < _pages.size(); ++i) {
        if (!_pages[i].intersects(shown))
            continue;
        painter.fillRect(_pages[i], Qt::white);
        if (Kept *k = kept(int(i))) {
            k->shown = ++_draws;
            painter.drawImage(_pages[i], k->image);
        }
    }
    renderNext();
}

void BoundedPdfView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    refit();
}

void BoundedPdfView::scrollContentsBy(int, int)
{
    updateCurrent();
    viewport()->update();
}
