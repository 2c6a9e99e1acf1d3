#include "ui/core/widgets/pdf_viewer_screen.h"

#include "ui/core/themes/ov_theme.h"
#include "ui/core/widgets/ov_field_frame.h"
#include "ui/core/widgets/ov_scaffold.h"

#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPdfDocument>
#include <QPdfPageNavigator>
#include <QPdfPageRenderer>
#include <QPdfView>
#include <QToolButton>
#include <QVBoxLayout>

bool PdfViewerScreen::isReadablePdf(const QByteArray &bytes, QString *why)
{
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument doc;
    doc.load(&buffer);
    const bool ok = doc.status() == QPdfDocument::Status::Ready && doc.pageCount() > 0;
    if (!ok && why)
        *why = QStringLiteral("The document is not a readable PDF.");
    return ok;
}

PdfViewerScreen *PdfViewerScreen::fromFile(const QString &path, QWidget *parent)
{
    QFile f(path);
    QByteArray bytes;
    if (f.open(QIODevice::ReadOnly))
        bytes = f.readAll();
    return new PdfViewerScreen(bytes, parent);
}

PdfViewerScreen::PdfViewerScreen(QByteArray pdf, QWidget *parent)
    : QWidget(parent), _bytes(std::move(pdf)), _doc(new QPdfDocument(this))
{
    _buffer.setData(_bytes);
    _buffer.open(QIODevice::ReadOnly);
    _doc->load(&_buffer);

    auto *body = new QWidget;
    auto *col = new QVBoxLayout(body);
    col->setContentsMargins(0, 0, 0, 0);
    auto *tools = new QHBoxLayout;
    auto *out = ovIconButton(QStringLiteral("zoom_out"), OVColors::onSurface(), 24, body);
    out->setToolTip(QStringLiteral("Σμίκρυνση"));
    auto *in = ovIconButton(QStringLiteral("zoom_in"), OVColors::onSurface(), 24, body);
    in->setToolTip(QStringLiteral("Μεγέθυνση"));
    auto *fit = ovIconButton(QStringLiteral("fit_screen"), OVColors::onSurface(), 24, body);
    fit->setToolTip(QStringLiteral("Προσαρμογή στο πλάτος"));
    _pages = new QLabel(body);
    _pages->setTextFormat(Qt::PlainText);
    tools->addWidget(out);
    tools->addWidget(in);
    tools->addWidget(fit);
    tools->addStretch(1);
    tools->addWidget(_pages);
    col->addLayout(tools);
    _view = new QPdfView(body);
    _view->setPageMode(QPdfView::PageMode::MultiPage);
    _view->setZoomMode(QPdfView::ZoomMode::FitToWidth);
    _view->setDocument(_doc);
    col->addWidget(_view, 1);
    connect(in, &QToolButton::clicked, this, &PdfViewerScreen::zoomIn);
    connect(out, &QToolButton::clicked, this, &PdfViewerScreen::zoomOut);
    connect(fit, &QToolButton::clicked, this, &PdfViewerScreen::fitWidth);
    auto updatePages = [this] {
        const int n = _doc->pageCount();
        _pages->setText(n > 0 ? QStringLiteral("%1 / %2").arg(_view->pageNavigator()->currentPage() + 1).arg(n) : QString());
    };
    connect(_view->pageNavigator(), &QPdfPageNavigator::currentPageChanged, this, updatePages);
    connect(_doc, &QPdfDocument::pageCountChanged, this, updatePages);
    updatePages();

    auto *scaffold = new OVScaffold(QStringLiteral("PDF Viewer"), body, this);
    QFont f = scaffold->barTitle()->font();
    f.setPixelSize(16);
    scaffold->barTitle()->setFont(f);
    auto *own = new QVBoxLayout(this);
    own->setContentsMargins(0, 0, 0, 0);
    own->addWidget(scaffold);
}

PdfViewerScreen::~PdfViewerScreen()
{
    // The document reads from the buffer until it is closed: it goes first.
    _view->setDocument(nullptr);
    // The view renders on a thread of its own that QtPdf does not free with
    // the view; back on this thread, the thread is stopped and freed.
    if (auto *renderer = _view->findChild<QPdfPageRenderer *>())
        renderer->setRenderMode(QPdfPageRenderer::RenderMode::SingleThreaded);
    delete _doc;
    _doc = nullptr;
}

void PdfViewerScreen::zoomIn()
{
    const qreal z = _view->zoomMode() == QPdfView::ZoomMode::Custom ? _view->zoomFactor() : 1.0;
    _view->setZoomMode(QPdfView::ZoomMode::Custom);
    _view->setZoomFactor(std::min(z * 1.25, 8.0));
}

void PdfViewerScreen::zoomOut()
{
    const qreal z = _view->zoomMode() == QPdfView::ZoomMode::Custom ? _view->zoomFactor() : 1.0;
    _view->setZoomMode(QPdfView::ZoomMode::Custom);
    _view->setZoomFactor(std::max(z / 1.25, 0.25));
}

void PdfViewerScreen::fitWidth() { _view->setZoomMode(QPdfView::ZoomMode::FitToWidth); }

#include "moc_pdf_viewer_screen.cpp"
