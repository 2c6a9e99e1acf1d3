// Qt's PDF modules behind the application's PDF page, in a library loaded
// when a PDF is first checked or shown.
#include "ui/core/widgets/pdf_backend.h"

#include "orv_page_bound.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QPdfDocument>
#include <QPdfPageNavigator>
#include <QPdfPageRenderer>
#include <QPdfView>
#include <QScreen>

#include <algorithm>

namespace {

// A view whose zoom is its own: fitting the width is worked out here rather
// than by QPdfView (which fits each page alone, however tall that makes it),
// and no zoom renders a page's image past the page bound's pixels.
class BoundedPdfView final : public QPdfView {
public:
    explicit BoundedPdfView(QWidget *parent) : QPdfView(parent)
    {
        setPageMode(PageMode::MultiPage);
        setZoomMode(ZoomMode::Custom);
    }

    void showDocument(QPdfDocument *document)
    {
        setDocument(document);
        if (document) {
            QObject::connect(document, &QPdfDocument::statusChanged, this, [this] { refit(); });
            QObject::connect(document, &QPdfDocument::pageCountChanged, this, [this] { refit(); });
        }
        refit();
    }

    void fitToWidth()
    {
        _fit = true;
        refit();
    }

    void zoomTo(double factor)
    {
        _fit = false;
        setZoomFactor(bounded(factor));
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QPdfView::resizeEvent(event);
        if (_fit)
            refit();
    }

private:
    // Pixels per point at zoom 1, as QPdfView lays the pages out.
    static double screenResolution()
    {
        const QScreen *screen = QGuiApplication::primaryScreen();
        return (screen ? screen->logicalDotsPerInch() : 96.0) / 72.0;
    }

    // The image QPdfView asks for a page at a zoom: the page as laid out, at
    // the device's pixel ratio.
    QSize imageAt(const QSizeF &points, double zoom) const
    {
        return QSizeF(points * screenResolution() * zoom).toSize() * devicePixelRatioF();
    }

    // The largest zoom up to factor at which every page's image stays within
    // the bound.
    double bounded(double factor) const
    {
        const QPdfDocument *doc = document();
        double zoom = factor;
        for (int i = 0; doc && i < doc->pageCount(); ++i) {
            const QSizeF points = doc->pagePointSize(i);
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
    void refit()
    {
        const QPdfDocument *doc = document();
        if (!doc || doc->status() != QPdfDocument::Status::Ready)
            return;
        if (!_fit) {
            setZoomFactor(bounded(zoomFactor()));
            return;
        }
        double widest = 0;
        for (int i = 0; i < doc->pageCount(); ++i)
            widest = std::max(widest, doc->pagePointSize(i).width());
        if (widest <= 0)
            return;
        const QMargins margins = documentMargins();
        const double width = std::max(1, viewport()->width() - margins.left() - margins.right());
        setZoomFactor(bounded(width / (widest * screenResolution())));
    }

    bool _fit = true;
};

BoundedPdfView *asView(QWidget *view) { return static_cast<BoundedPdfView *>(view); }

class QtPdfBackend final : public OVPdfBackend {
public:
    Readable check(const QByteArray &bytes, int *page) override
    {
        QByteArray copy = bytes;
        QBuffer buffer(&copy);
        buffer.open(QIODevice::ReadOnly);
        QPdfDocument doc;
        doc.load(&buffer);
        if (doc.status() != QPdfDocument::Status::Ready || doc.pageCount() <= 0)
            return Readable::No;
        // The bound printing applies to a page holds when it is shown.
        for (int i = 0; i < doc.pageCount(); ++i)
            if (!orv::pageWithinBound(doc.pagePointSize(i))) {
                if (page)
                    *page = i + 1;
                return Readable::PageTooLarge;
            }
        return Readable::Yes;
    }

    QPdfDocument *load(QIODevice *source, QObject *parent) override
    {
        auto *doc = new QPdfDocument(parent);
        doc->load(source);
        return doc;
    }

    int pageCount(QPdfDocument *document) override { return document ? document->pageCount() : 0; }

    QWidget *createView(QPdfDocument *document, QWidget *parent, std::function<void()> pagesChanged) override
    {
        auto *view = new BoundedPdfView(parent);
        view->showDocument(document);
        QObject::connect(view->pageNavigator(), &QPdfPageNavigator::currentPageChanged, view,
                         [pagesChanged] { pagesChanged(); });
        if (document)
            QObject::connect(document, &QPdfDocument::pageCountChanged, view, [pagesChanged] { pagesChanged(); });
        return view;
    }

    int currentPage(QWidget *view) override { return asView(view)->pageNavigator()->currentPage(); }

    double zoom(QWidget *view) override { return asView(view)->zoomFactor(); }

    void setZoom(QWidget *view, double factor) override { asView(view)->zoomTo(factor); }

    void fitWidth(QWidget *view) override { asView(view)->fitToWidth(); }

    void release(QWidget *view, QPdfDocument *document) override
    {
        if (QPdfView *v = asView(view)) {
            v->setDocument(nullptr);
            // The view renders on a thread of its own that QtPdf does not free
            // with the view; back on this thread, the thread is stopped and freed.
            if (auto *renderer = v->findChild<QPdfPageRenderer *>())
                renderer->setRenderMode(QPdfPageRenderer::RenderMode::SingleThreaded);
        }
        delete document;
    }
};

} // namespace

extern "C" __attribute__((visibility("default"))) OVPdfBackend *OrvPdfBackend()
{
    static QtPdfBackend backend;
    return &backend;
}
