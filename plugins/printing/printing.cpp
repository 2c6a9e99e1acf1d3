#include "printing.h"

#include "method_channel.h"

#include <QApplication>
#include <QBuffer>
#include <QEventLoop>
#include <QImage>
#include <QJsonObject>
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

extern "C" void OrvPrintingPluginRegisterWithRegistrar(OrvPluginRegistrarRef registrar)
{
    auto *channel = orv::plugin::openChannel(registrar, QStringLiteral("orvanta/printing"));
    if (!channel)
        return;
    channel->setHandler([](const orv::channel::MethodCall &call, std::shared_ptr<orv::plugin::MethodResult> result) {
        if (call.method != QLatin1String("printPdf")) {
            result->notImplemented();
            return;
        }
        const QJsonObject args = call.args.toObject();
        const auto decoded = QByteArray::fromBase64Encoding(args.value(QStringLiteral("data")).toString().toLatin1(),
                                                            QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded) {
            result->error(QStringLiteral("bad_document"), QStringLiteral("The document is not valid base64"));
            return;
        }
        const auto outcome = orv::printing::printPdfWithDialog(*decoded, args.value(QStringLiteral("name")).toString());
        if (!outcome.error.isEmpty())
            result->error(QStringLiteral("print_failed"), outcome.error);
        else
            result->success(outcome.printed);
    });
}
