// Qt's PDF modules behind the application's PDF page, in a library loaded
// when a PDF is first checked or shown.
#include "ui/core/widgets/pdf_backend.h"

#include "bounded_pdf_view.h"
#include "orv_page_bound.h"

#include <QBuffer>
#include <QPdfDocument>
#include <QPdfPageRenderer>

namespace {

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
        view->onCurrentPageChanged(pagesChanged);
        if (document)
            QObject::connect(document, &QPdfDocument::pageCountChanged, view, [pagesChanged] { pagesChanged(); });
        return view;
    }

    int currentPage(QWidget *view) override { return asView(view)->currentPage(); }

    double zoom(QWidget *view) override { return asView(view)->zoomFactor(); }

    void setZoom(QWidget *view, double factor) override { asView(view)->zoomTo(factor); }

    void fitWidth(QWidget *view) override { asView(view)->fitToWidth(); }

    void release(QWidget *view, QPdfDocument *document) override
    {
        if (BoundedPdfView *v = asView(view)) {
            v->showDocument(nullptr);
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
