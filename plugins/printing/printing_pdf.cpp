#include "printing_pdf.h"

#include "orv_page_bound.h"

#include <QApplication>
#include <QBuffer>
#include <QEventLoop>
#include <QImage>
#include <QPainter>
#include <QPdfDocument>
#include <QPrintDialog>
#include <QPrinter>
#include <QTimer>

namespace orv::printing {
namespace {

// Beyond this the page images only cost memory: printers rarely resolve more.
constexpr int kMaxRenderDpi = 300;

bool loadDocument(QPdfDocument &doc, QBuffer &buffer)
{
    doc.load(&buffer);
    if (doc.status() == QPdfDocument::Status::Loading) {
        QEventLoop loop;
        QObject::connect(&doc, &QPdfDocument::statusChanged, &loop, [&](QPdfDocument::Status s) {
            if (s != QPdfDocument::Status::Loading)
                loop.quit();
        });
        QTimer::singleShot(30000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return doc.status() == QPdfDocument::Status::Ready && doc.pageCount() > 0;
}

} // namespace

QSize pageRenderSize(const QSizeF &points, int printerDpi)
{
    // A page's image is bounded as on screen (orv_page_bound.h); a larger
    // page renders at a lower resolution, scaled down to the paper anyway.
    return orv::pageImageSize(points, qMin(printerDpi, kMaxRenderDpi) / 72.0);
}

Outcome printPdf(const QByteArray &pdf, QPrinter &printer)
{
    QByteArray bytes = pdf;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument doc;
    if (!loadDocument(doc, buffer))
        return {false, QStringLiteral("The document is not a readable PDF")};

    // Every page is measured before the first is printed: a document refused
    // half-way would leave half a job in the printer.
    QList<QSize> sizes;
    for (int i = 0; i < doc.pageCount(); ++i) {
        sizes << pageRenderSize(doc.pagePointSize(i), printer.resolution());
        if (!sizes.last().isValid())
            return {false, QStringLiteral("Η σελίδα %1 του εγγράφου είναι πολύ μεγάλη για να εκτυπωθεί.").arg(i + 1)};
    }
    QPainter painter;
    if (!painter.begin(&printer))
        return {false, QStringLiteral("The printer could not be started")};
    for (int i = 0; i < doc.pageCount(); ++i) {
        if (i > 0 && !printer.newPage()) {
            painter.end();
            return {false, QStringLiteral("The printer refused a page")};
        }
        const QImage image = doc.render(i, sizes[i]);
        const QRect target = painter.viewport();
        QSize fitted = image.size().scaled(target.size(), Qt::KeepAspectRatio);
        const QRect rect(target.x() + (target.width() - fitted.width()) / 2, target.y(), fitted.width(), fitted.height());
        painter.drawImage(rect, image);
    }
    painter.end();
    return {true, {}};
}

Outcome printPdfWithDialog(const QByteArray &pdf, const QString &jobName)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(jobName);
    QPrintDialog dialog(&printer, QApplication::activeWindow());
    if (dialog.exec() != QDialog::Accepted)
        return {false, {}};
    return printPdf(pdf, printer);
}

} // namespace orv::printing

extern "C" void OrvPrintingPrintPdfWithDialog(const QByteArray *pdf, const QString *jobName, orv::printing::Outcome *outcome)
{
    *outcome = orv::printing::printPdfWithDialog(*pdf, *jobName);
}
