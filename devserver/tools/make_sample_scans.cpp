// Writes the development backend's sample scans: an A5-like page of text with
// a Code 128 barcode written by ZXing, and the same page without one.
//
//   orvanta-sample-scans <folder> [code]

#include <QGuiApplication>
#include <QFont>
#include <QImage>
#include <QPainter>

#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

#include <cstdio>

namespace {

// Draws the same ruled page with or without a barcode and its caption, and main saves both
// variants as PNG files. The code text is used only for the page that carries the barcode.
QImage samplePage(bool withCode, const std::string &code)
{
    QImage page(900, 1200, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter p(&page);
    p.setPen(Qt::black);
    QFont f = p.font();
    f.setPixelSize(28);
    p.setFont(f);
    p.drawText(QRect(60, 60, 780, 60), Qt::AlignLeft, QStringLiteral("Παιδιατρική Κλινική — Φύλλο ΤΕΠ"));
    f.setPixelSize(20);
    p.setFont(f);
    // Fourteen rules, from y = 420 to 420 + 13 * 48 = 1044, all below the caption's box, which
    // ends at 370.
    for (int i = 0; i < 14; ++i)
        p.drawLine(60, 420 + i * 48, 840, 420 + i * 48);
    if (withCode) {
        const ZXing::BitMatrix bits = ZXing::MultiFormatWriter(ZXing::BarcodeFormat::Code128).setMargin(10).encode(code, 520, 140);
        for (int y = 0; y < bits.height(); ++y)
            for (int x = 0; x < bits.width(); ++x)
                if (bits.get(x, y))
                    p.fillRect(60 + x, 180 + y, 1, 1, Qt::black);
        p.drawText(QRect(60, 330, 520, 40), Qt::AlignHCenter, QString::fromStdString(code));
    }
    return page;
}

} // namespace

int main(int argc, char **argv)
{
    // Qt needs the application object before fonts are used, so it precedes samplePage.
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <folder> [code]\n", argv[0]);
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);
    const std::string code = argc > 2 ? argv[2] : "TEP2026120503";
    // A failed first save skips the second and gives exit code 1. QImage::save does not create the
    // folder.
    const bool ok = samplePage(true, code).save(dir + QStringLiteral("/sample_scan_code128.png")) &&
                    samplePage(false, code).save(dir + QStringLiteral("/sample_scan_blank.png"));
    return ok ? 0 : 1;
}
