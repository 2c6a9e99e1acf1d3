/*
 * Checks PDF bytes and shows them with zoom tools, leaving loading and rendering to the backend
 * from ovPdfBackend(). The screen holds the bytes, the buffer reads them, the document reads the
 * buffer and the view shows the document, so they are set up in that order and the view and
 * document are released first. Document and view are made only when the backend is there and the
 * bytes are a whole PDF; otherwise a message takes the view's place and the zoom methods do
 * nothing.
 */
#include "ui/core/widgets/pdf_viewer_screen.h"

#include "ui/core/themes/ov_theme.h"
#include "ui/core/widgets/pdf_backend.h"
#include "ui/core/widgets/ov_field_frame.h"
#include "ui/core/widgets/ov_scaffold.h"
#include "utils/whole_pdf.h"

#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

namespace {

const QString kPdfNotReadableText = QStringLiteral("Το έγγραφο δεν είναι αναγνώσιμο PDF.");

// Why bytes that are not a whole PDF are not shown: a PDF cut short, or no PDF at all.
QString pdfNotWholeWhy(const QByteArray &bytes) { return bytes.startsWith("%PDF-") ? kNotWholePdfText : kPdfNotReadableText; }

} // namespace

// The tests run from cheap to costly: bytes that are not whole are turned down before the PDF
// library is loaded. why may be null, and it is left untouched when the answer is true.
bool PdfViewerScreen::isReadablePdf(const QByteArray &bytes, QString *why)
{
    if (!isWholePdf(bytes)) {
        if (why)
            *why = pdfNotWholeWhy(bytes);
        return false;
    }
    OVPdfBackend *pdf = ovPdfBackend();
    if (!pdf) {
        if (why)
            *why = QStringLiteral("Η προβολή PDF δεν είναι διαθέσιμη.");
        return false;
    }
    // Goes into the message only for PageTooLarge, where check gives the number of the page,
    // counted from 1.
    int page = 0;
    const OVPdfBackend::Readable readable = pdf->check(bytes, &page);
    if (why && readable == OVPdfBackend::Readable::No)
        *why = kPdfNotReadableText;
    if (why && readable == OVPdfBackend::Readable::PageTooLarge)
        *why = QStringLiteral("Η σελίδα %1 του εγγράφου είναι πολύ μεγάλη για να εμφανιστεί.").arg(page);
    return readable == OVPdfBackend::Readable::Yes;
}

// A file that cannot be opened leaves bytes empty; the caller still gets a screen, not null.
PdfViewerScreen *PdfViewerScreen::fromFile(const QString &path, QWidget *parent)
{
    QFile f(path);
    QByteArray bytes;
    if (f.open(QIODevice::ReadOnly))
        bytes = f.readAll();
    return new PdfViewerScreen(bytes, parent);
}

PdfViewerScreen::PdfViewerScreen(QByteArray pdf, QWidget *parent)
    : QWidget(parent), _bytes(std::move(pdf))
{
    // The buffer has to be filled and open before load, since the document reads through it.
    _buffer.setData(_bytes);
    _buffer.open(QIODevice::ReadOnly);
    // The reader shows what it can make of a cut document: only a whole one is loaded.
    const bool whole = isWholePdf(_bytes);
    OVPdfBackend *backend = ovPdfBackend();
    if (backend && whole)
        _doc = backend->load(&_buffer, this);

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
    // Runs only with a backend, as both uses are in the branch that tested for one. currentPage
    // counts from 0, so index 0 of 5 pages reads "1 / 5"; with no pages or no view yet the label
    // is empty.
    auto updatePages = [this, backend] {
        const int n = backend->pageCount(_doc);
        _pages->setText(n > 0 && _view ? QStringLiteral("%1 / %2").arg(backend->currentPage(_view) + 1).arg(n) : QString());
    };
    if (backend && whole) {
        _view = backend->createView(_doc, body, updatePages);
        col->addWidget(_view, 1);
        // While createView runs, _view is still null and a callback would leave the label empty,
        // so the first text is set here.
        updatePages();
    } else {
        // Keeps a missing library apart from bad bytes, so that the document is not blamed for the
        // former.
        auto *missing = new QLabel(backend ? pdfNotWholeWhy(_bytes) : QStringLiteral("Η προβολή PDF δεν είναι διαθέσιμη."), body);
        missing->setTextFormat(Qt::PlainText);
        missing->setAlignment(Qt::AlignCenter);
        col->addWidget(missing, 1);
    }
    connect(in, &QToolButton::clicked, this, &PdfViewerScreen::zoomIn);
    connect(out, &QToolButton::clicked, this, &PdfViewerScreen::zoomOut);
    connect(fit, &QToolButton::clicked, this, &PdfViewerScreen::fitWidth);

    auto *scaffold = new OVScaffold(QStringLiteral("PDF Viewer"), body, this);
    QFont f = scaffold->barTitle()->font();
    f.setPixelSize(16);
    scaffold->barTitle()->setFont(f);
    auto *own = new QVBoxLayout(this);
    own->setContentsMargins(0, 0, 0, 0);
    own->addWidget(scaffold);
}

// Members are destroyed before child objects, so a document left to its parent would lose _buffer
// while still reading from it.
PdfViewerScreen::~PdfViewerScreen()
{
    // The document reads from the buffer until it is closed: it goes first.
    if (_doc)
        ovPdfBackend()->release(_view, std::exchange(_doc, nullptr));
}

void PdfViewerScreen::zoomIn()
{
    if (_view)
        ovPdfBackend()->setZoom(_view, std::min(ovPdfBackend()->zoom(_view) * 1.25, 8.0));
}

// The same factor downwards, so one step in and one step out cancel between the limits; 0.3 would
// become 0.24 and stops at 0.25.
void PdfViewerScreen::zoomOut()
{
    if (_view)
        ovPdfBackend()->setZoom(_view, std::max(ovPdfBackend()->zoom(_view) / 1.25, 0.25));
}

void PdfViewerScreen::fitWidth()
{
    if (_view)
        ovPdfBackend()->fitWidth(_view);
}

#include "moc_pdf_viewer_screen.cpp"
