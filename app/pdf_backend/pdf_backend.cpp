// Qt's PDF modules behind the application's PDF page, in a library loaded
// when a PDF is first checked or shown.
#include "ui/core/widgets/pdf_backend.h"

#include <QBuffer>
#include <QPdfDocument>
#include <QPdfPageNavigator>
#include <QPdfPageRenderer>
#include <QPdfView>

namespace {

QPdfView *asView(QWidget *view) { return static_cast<QPdfView *>(view); }

class QtPdfBackend final : public OVPdfBackend {
public:
    bool isReadable(const QByteArray &bytes) override
    {
        QByteArray copy = bytes;
        QBuffer buffer(&copy);
        buffer.open(QIODevice::ReadOnly);
        QPdfDocument doc;
        doc.load(&buffer);
        return doc.status() == QPdfDocument::Status::Ready && doc.pageCount() > 0;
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
        auto *view = new QPdfView(parent);
        view->setPageMode(QPdfView::PageMode::MultiPage);
        view->setZoomMode(QPdfView::ZoomMode::FitToWidth);
        view->setDocument(document);
        QObject::connect(view->pageNavigator(), &QPdfPageNavigator::currentPageChanged, view,
                         [pagesChanged] { pagesChanged(); });
        if (document)
            QObject::connect(document, &QPdfDocument::pageCountChanged, view, [pagesChanged] { pagesChanged(); });
        return view;
    }

    int currentPage(QWidget *view) override { return asView(view)->pageNavigator()->currentPage(); }

    double zoom(QWidget *view) override
    {
        QPdfView *v = asView(view);
        return v->zoomMode() == QPdfView::ZoomMode::Custom ? v->zoomFactor() : 1.0;
    }

    void setZoom(QWidget *view, double factor) override
    {
        asView(view)->setZoomMode(QPdfView::ZoomMode::Custom);
        asView(view)->setZoomFactor(factor);
    }

    void fitWidth(QWidget *view) override { asView(view)->setZoomMode(QPdfView::ZoomMode::FitToWidth); }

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
