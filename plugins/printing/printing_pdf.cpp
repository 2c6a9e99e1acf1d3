#include "printing_pdf.h"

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

Outcome printPdf(const QByteArray &pdf, QPrinter &printer)
{
    QByteArray bytes = pdf;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument doc;
    if (!loadDocument(doc, buffer))
        return {false, QStringLiteral("The document is not a readable PDF")};

    const int dpi = qMin(printer.resolution(), kMaxRenderDpi);
    QPainter painter;
    if (!painter.begin(&printer))
        return {false, QStringLiteral("The printer could not be started")};
    for (int i = 0; i < doc.pageCount(); ++i) {
        if (i > 0 && !printer.newPage()) {
            painter.end();
            return {false, QStringLiteral("The printer refused a page")};
        }
        const QSizeF points = doc.pagePointSize(i);
        const QSize pixels(qMax(1, qRound(points.width() * dpi / 72.0)), qMax(1, qRound(points.height() * dpi / 72.0)));
        const QImage image = doc.render(i, pixels);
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
