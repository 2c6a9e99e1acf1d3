// A picture a clinic scans decodes, whatever format and depth its scanner
// wrote it in: an A4 page at 400 dpi in black and white, grey or colour as
// PNG, JPEG, BMP or GIF, a 600 dpi JPEG (decoded scaled), a 4200 × 4200 GIF.
// It shows what the page holds, at the size asked, and the decode's memory
// stays within its bound. A picture whose decode would cost more (a colour
// PNG of 5000 × 5000 that its interlacing keeps from a scaled decode, 86 KB
// on disk) is refused for its size before any of it is decoded, and the
// refusal gives that size.
#include "support/peak_memory.h"
#include "support/picture_files.h"
#include "ui/screens/n32/view_model/n32_picked_image.h"
#include "utils/image_decode.h"
#include "utils/result.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The room a picture is shown in: a preview of a form or a document.
const QSize kShownIn(1200, 1200);

enum class PictureFile { Png, InterlacedPng, Jpeg, ProgressiveJpeg, TurnedJpeg, Bmp, Gif };

// The page written as file; a page that is not there (the hostile one) is one
// colour, written without ever being held whole.
QByteArray pictureFileOf(const QImage &page, QSize size, PictureFile file)
{
    switch (file) {
    case PictureFile::Png:
        return pictures::written(page, "png");
    case PictureFile::InterlacedPng:
        if (page.isNull())
            return pictures::interlacedPng(size, [](int, int) { return qRgb(0x1B, 0x5B, 0xBB); });
        return pictures::interlacedPng(size, [&page](int x, int y) { return page.pixel(x, y); });
    case PictureFile::Jpeg:
        return pictures::written(page, "jpeg");
    case PictureFile::ProgressiveJpeg:
        return pictures::written(page, "jpeg", true);
    case PictureFile::TurnedJpeg:
        return pictures::withExifOrientation(pictures::written(page, "jpeg"), 6);
    case PictureFile::Bmp:
        return pictures::written(page, "bmp");
    case PictureFile::Gif:
        return pictures::gif(page);
    }
    return {};
}

} // namespace

class TestPictureDecodeBounds : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void scansDecodeAndAHostileOneStaysBounded_data()
    {
        QTest::addColumn<QSize>("stored");
        QTest::addColumn<QImage::Format>("depth"); // Format_Invalid: no page, one colour
        QTest::addColumn<PictureFile>("file");
        QTest::addColumn<bool>("shows");
        const QSize a4 = pictures::a4At(400);
        const std::pair<const char *, QImage::Format> depths[] = {
            {"black and white", QImage::Format_Mono}, {"grey", QImage::Format_Grayscale8}, {"colour", QImage::Format_RGB32}};
        const std::pair<const char *, PictureFile> files[] = {
            {"PNG", PictureFile::Png}, {"JPEG", PictureFile::Jpeg}, {"BMP", PictureFile::Bmp}, {"GIF", PictureFile::Gif}};
        for (const auto &[depthName, depth] : depths)
            for (const auto &[fileName, file] : files)
                QTest::addRow("A4 at 400 dpi, %s %s", depthName, fileName) << a4 << depth << file << true;
        QTest::newRow("A4 at 400 dpi, colour PNG, interlaced")
            << a4 << QImage::Format_RGB32 << PictureFile::InterlacedPng << true;
        QTest::newRow("A4 at 400 dpi, colour JPEG, progressive")
            << a4 << QImage::Format_RGB32 << PictureFile::ProgressiveJpeg << true;
        QTest::newRow("A4 at 600 dpi, colour JPEG, decoded scaled")
            << pictures::a4At(600) << QImage::Format_RGB32 << PictureFile::Jpeg << true;
        QTest::newRow("A4 at 600 dpi, grey JPEG, decoded scaled")
            << pictures::a4At(600) << QImage::Format_Grayscale8 << PictureFile::Jpeg << true;
        QTest::newRow("GIF of 4200 × 4200") << QSize(4200, 4200) << QImage::Format_RGB32 << PictureFile::Gif << true;
        QTest::newRow("camera JPEG turned by its EXIF tag")
            << QSize(4000, 3000) << QImage::Format_RGB32 << PictureFile::TurnedJpeg << true;
        // 100 MB whole: Qt's PNG decoder does not scale an interlaced one.
        QTest::newRow("colour PNG of 5000 × 5000, interlaced, 86 KB")
            << QSize(5000, 5000) << QImage::Format_Invalid << PictureFile::InterlacedPng << false;
        // libjpeg holds every coefficient of a progressive JPEG, 104 MB here.
        QTest::newRow("A4 at 600 dpi, colour JPEG, progressive")
            << pictures::a4At(600) << QImage::Format_RGB32 << PictureFile::ProgressiveJpeg << false;
    }
    void scansDecodeAndAHostileOneStaysBounded()
    {
        QFETCH(QSize, stored);
        QFETCH(QImage::Format, depth);
        QFETCH(PictureFile, file);
        QFETCH(bool, shows);
        const QSize full = file == PictureFile::TurnedJpeg ? stored.transposed() : stored;
        const QSize target = full.scaled(kShownIn, Qt::KeepAspectRatio);
        QByteArray bytes;
        QImage expected; // the page as it should show
        {
            const QImage page = depth == QImage::Format_Invalid ? QImage() : pictures::scannedPage(stored, depth);
            bytes = pictureFileOf(page, stored, file);
            QVERIFY(!bytes.isEmpty());
            if (!page.isNull()) {
                const QImage upright = file == PictureFile::TurnedJpeg ? page.transformed(QTransform().rotate(90)) : page;
                expected = upright.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            }
        }

        PeakMemory peak(3 * kDecodeBytes, nullptr);
        QSize tooLarge;
        const QImage decoded = decodeImageAtSize(bytes, kShownIn, Qt::KeepAspectRatio, &tooLarge);
        const qint64 rise = peak.rise();
        const QString memory = QStringLiteral("memory rose by %1 MB for a file of %2 KB").arg(rise >> 20).arg(bytes.size() >> 10);
        if (shows) {
            QVERIFY2(!decoded.isNull(), qPrintable(QStringLiteral("not decoded; refused for a size of %1 × %2")
                                                        .arg(tooLarge.width())
                                                        .arg(tooLarge.height())));
            QCOMPARE(decoded.size(), target);
            QVERIFY(!tooLarge.isValid());
            const int difference = pictures::coarseDifference(decoded, expected);
            QVERIFY2(difference <= 8, qPrintable(QStringLiteral("the page shows %1 levels away from itself").arg(difference)));
            QVERIFY2(rise < kDecodeBytes, qPrintable(memory));
        } else {
            QVERIFY(decoded.isNull());
            QCOMPARE(tooLarge, full);
            QVERIFY2(rise < (8 << 20), qPrintable(memory));
        }
    }

    // The documents' picker takes a black-and-white A4 scan (at the width it
    // sends) and names the size of one it refuses; a file that is no picture
    // is still "not a picture".
    void theDocumentsTakeAScanAndSayTheSize_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QSize>("taken");   // invalid: nothing taken
        QTest::addColumn<QString>("refusal"); // empty: none thrown
        const QSize a4 = pictures::a4At(400);
        QTest::newRow("black and white A4 scan at 400 dpi, BMP")
            << pictures::written(pictures::scannedPage(a4, QImage::Format_Mono), "bmp")
            << QSize(n32::kPickedImageMaxWidth, qRound(1024.0 * a4.height() / a4.width())) << QString();
        QTest::newRow("colour PNG of 5000 × 5000, interlaced")
            << pictures::interlacedPng(QSize(5000, 5000), [](int, int) { return qRgb(0xE0, 0xA0, 0x20); }) << QSize()
            << imageTooLargeText(QSize(5000, 5000));
        QTest::newRow("not a picture") << QByteArray("%PDF-1.4 not a picture") << QSize() << QString();
    }
    void theDocumentsTakeAScanAndSayTheSize()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QSize, taken);
        QFETCH(QString, refusal);
        QTemporaryDir dir;
        // The picker offers PNG and JPEG names; a scanner's BMP may carry one.
        const QString path = dir.filePath(QStringLiteral("σάρωση.png"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        std::optional<N32PickedFile> picked;
        QString refused;
        try {
            picked = n32::readPickedImage(path);
        } catch (const OVFailure &failure) {
            refused = failure.message();
        }
        QCOMPARE(refused, refusal);
        QCOMPARE(picked.has_value(), taken.isValid());
        if (picked)
            QCOMPARE(QImage::fromData(picked->bytes).size(), taken);
    }
};

QTEST_MAIN(TestPictureDecodeBounds)
#include "tst_picture_decode_bounds.moc"
