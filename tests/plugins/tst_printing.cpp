// Printing ready PDF bytes: a real two-page PDF printed to a PDF file.
#include "printing.h"
#include "printing_pdf.h"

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

// A PDF written by hand: one page per MediaBox given, each "W H" in points.
QByteArray pdfWithPages(const QList<QByteArray> &sizes)
{
    QByteArray out = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    const auto object = [&](const QByteArray &body) {
        offsets << out.size();
        out += QByteArray::number(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
    };
    QByteArray kids;
    for (int i = 0; i < sizes.size(); ++i)
        kids += QByteArray::number(3 + i) + " 0 R ";
    object("<< /Type /Catalog /Pages 2 0 R >>");
    object("<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(sizes.size()) + " >>");
    for (const QByteArray &size : sizes)
        object("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + size + "] >>");
    const qsizetype xref = out.size();
    out += "xref\n0 " + QByteArray::number(offsets.size() + 1) + "\n0000000000 65535 f \n";
    for (const qsizetype at : offsets)
        out += QByteArray::number(at).rightJustified(10, '0') + " 00000 n \n";
    out += "trailer\n<< /Size " + QByteArray::number(offsets.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           QByteArray::number(xref) + "\n%%EOF\n";
    return out;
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

    // Each page renders at up to 300 dpi into at most the pixels of an A3 page
    // at 300 dpi, its proportions kept: a page of any size the format allows
    // costs no more memory than that. Past the largest page a PDF may have
    // (200 inches a side) there is no size to print.
    void pageRenderSize_data()
    {
        QTest::addColumn<QSizeF>("points");
        QTest::addColumn<int>("printerDpi");
        QTest::addColumn<QSize>("exactly"); // empty: only bounded, proportions kept; invalid: refused
        QTest::newRow("A4, printer at 300 dpi") << QSizeF(595.28, 841.89) << 300 << QSize(2480, 3508);
        QTest::newRow("A4, printer at 1200 dpi") << QSizeF(595.28, 841.89) << 1200 << QSize(2480, 3508);
        QTest::newRow("A4, printer at 150 dpi") << QSizeF(595.28, 841.89) << 150 << QSize(1240, 1754);
        QTest::newRow("A3, the bound itself") << QSizeF(841.89, 1190.55) << 600 << QSize(3508, 4961);
        QTest::newRow("A0") << QSizeF(2383.94, 3370.39) << 1200 << QSize(0, 0);
        QTest::newRow("largest page, square") << QSizeF(14400, 14400) << 1200 << QSize(0, 0);
        QTest::newRow("largest page, a strip") << QSizeF(14400, 3) << 1200 << QSize(0, 0);
        QTest::newRow("wider than any page") << QSizeF(14401, 100) << 300 << QSize();
        QTest::newRow("a million points") << QSizeF(1e6, 1e6) << 300 << QSize();
        QTest::newRow("no width") << QSizeF(0, 100) << 300 << QSize();
        QTest::newRow("negative") << QSizeF(-10, 100) << 300 << QSize();
    }
    void pageRenderSize()
    {
        QFETCH(QSizeF, points);
        QFETCH(int, printerDpi);
        QFETCH(QSize, exactly);
        const QSize pixels = orv::printing::pageRenderSize(points, printerDpi);
        if (!exactly.isValid()) {
            QVERIFY(!pixels.isValid());
            return;
        }
        if (!exactly.isEmpty()) {
            QCOMPARE(pixels, exactly);
            return;
        }
        QVERIFY(pixels.width() >= 1 && pixels.height() >= 1);
        QVERIFY2(qint64(pixels.width()) * pixels.height() <= qint64(3508) * 4961,
                 qPrintable(QStringLiteral("%1 x %2").arg(pixels.width()).arg(pixels.height())));
        // Proportions kept, to the pixel of rounding.
        QVERIFY(qAbs(pixels.width() * points.height() / points.width() - pixels.height()) <= 1.0 + points.height() / points.width());
    }

    // A document with a page no PDF page can be is refused before anything is
    // printed, with a message that names the page.
    void refusesAPageTooLarge_data()
    {
        QTest::addColumn<QList<QByteArray>>("pages");
        QTest::addColumn<bool>("printed");
        QTest::newRow("one huge page") << QList<QByteArray>{"1000000 1000000"} << false;
        QTest::newRow("huge second page") << QList<QByteArray>{"595 842", "595 1000000"} << false;
        QTest::newRow("a poster") << QList<QByteArray>{"2384 3370"} << true;
    }
    void refusesAPageTooLarge()
    {
        QFETCH(QList<QByteArray>, pages);
        QFETCH(bool, printed);
        QTemporaryDir dir;
        const QString out = dir.filePath(QStringLiteral("printed.pdf"));
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(out);
        const auto outcome = orv::printing::printPdf(pdfWithPages(pages), printer);
        QCOMPARE(outcome.printed, printed);
        QCOMPARE(QFile::exists(out), printed);
        if (printed)
            return;
        QCOMPARE(outcome.error, QStringLiteral("Η σελίδα %1 του εγγράφου είναι πολύ μεγάλη για να εκτυπωθεί.").arg(pages.size()));
    }
};

QTEST_MAIN(TestPrinting)
#include "tst_printing.moc"
