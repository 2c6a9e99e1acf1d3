// Printing ready PDF bytes: a real two-page PDF printed to a PDF file.
#include "printing.h"

#include <QBuffer>
#include <QEventLoop>
#include <QImage>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Page 1 is filled black in its top half, page 2 in its bottom half, so a page
// that is lost, doubled or swapped shows.
QByteArray twoPagePdf()
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setResolution(72);
    QPainter p(&writer);
    const QRect page = p.viewport();
    p.fillRect(QRect(page.x(), page.y(), page.width(), page.height() / 2), Qt::black);
    writer.newPage();
    p.fillRect(QRect(page.x(), page.y() + page.height() / 2, page.width(), page.height() / 2), Qt::black);
    p.end();
    return bytes;
}

bool load(QPdfDocument &doc, const QString &file)
{
    doc.load(file);
    return doc.status() == QPdfDocument::Status::Ready;
}

double darkness(const QImage &image, const QRect &area)
{
    qint64 dark = 0, all = 0;
    for (int y = area.top(); y <= area.bottom(); y += 4)
        for (int x = area.left(); x <= area.right(); x += 4, ++all)
            if (qGray(image.pixel(x, y)) < 64)
                ++dark;
    return all ? double(dark) / all : 0;
}

} // namespace

class TestPrinting : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void printsEveryPageInOrder()
    {
        QTemporaryDir dir;
        const QString out = dir.filePath(QStringLiteral("printed.pdf"));
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(out);
        printer.setPageSize(QPageSize(QPageSize::A4));
        printer.setFullPage(true);

        const auto outcome = orv::printing::printPdf(twoPagePdf(), printer);
        QVERIFY2(outcome.printed, qPrintable(outcome.error));
        QVERIFY(outcome.error.isEmpty());

        QPdfDocument printed;
        QVERIFY(load(printed, out));
        QCOMPARE(printed.pageCount(), 2);
        for (int i = 0; i < 2; ++i) {
            // Pages render on a transparent ground: put them on paper first.
            QImage page(210, 297, QImage::Format_RGB32);
            page.fill(Qt::white);
            QPainter(&page).drawImage(0, 0, printed.render(i, page.size()));
            const QRect top(0, 10, page.width(), page.height() / 2 - 20);
            const QRect bottom(0, page.height() / 2 + 10, page.width(), page.height() / 2 - 20);
            const double expectedDarkTop = i == 0 ? 1.0 : 0.0;
            QVERIFY2(qAbs(darkness(page, top) - expectedDarkTop) < 0.1, qPrintable(QStringLiteral("page %1 top").arg(i + 1)));
            QVERIFY2(qAbs(darkness(page, bottom) - (1.0 - expectedDarkTop)) < 0.1,
                     qPrintable(QStringLiteral("page %1 bottom").arg(i + 1)));
        }
    }

    void refusesBytesThatAreNoPdf_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("text") << QByteArray("hello, printer");
        QTest::newRow("cut short") << twoPagePdf().left(60);
    }
    void refusesBytesThatAreNoPdf()
    {
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        const QString out = dir.filePath(QStringLiteral("printed.pdf"));
        QPrinter printer;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(out);
        const auto outcome = orv::printing::printPdf(bytes, printer);
        QVERIFY(!outcome.printed);
        QVERIFY(!outcome.error.isEmpty());
        // Nothing half-printed is left behind.
        QVERIFY(!QFile::exists(out));
    }
};

QTEST_MAIN(TestPrinting)
#include "tst_printing.moc"
