// A picture a clinic scans decodes, whatever format and depth its scanner
// wrote it in: an A4 page at 400 dpi in black and white, grey or colour as
// PNG, JPEG, BMP or GIF, at 600 dpi in black and white, grey or palette
// colour as PNG or BMP, and in colour as JPEG (decoded scaled), a 4200 × 4200
// GIF. It shows what the page holds, at the size asked, and the decode's
// memory stays within its bound. A picture whose decode would cost more (a
// colour PNG of 5000 × 5000 that its interlacing keeps from a scaled decode,
// 86 KB on disk) is refused for its size before any of it is decoded, and the
// refusal gives that size.
//
// What a reader spends besides the pixels counts as well, and a header is not
// taken at its word: compressed text chunks that inflate far, a GIF's first
// frame on a far larger screen, an icon around a large picture, comment
// segments by the megabyte are refused (or, for a format the client does not
// read, named) before they cost anything; each beside the ordinary file of
// its kind, which shows. These rows run in a child process: today's reader
// of such a file ends the process.
#include "support/child_row.h"
#include "support/peak_memory.h"
#include "support/picture_files.h"
#include "ui/screens/n32/view_model/n32_picked_image.h"
#include "utils/image_decode.h"
#include "utils/result.h"

#include <QBuffer>
#include <QElapsedTimer>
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

// The files of whatTheReaderSpends, made in the process that reads them.
enum class Made {
    PngSmallComment,
    PngLargeComment,
    PngZtxtBomb,
    PngItxtBomb,
    PngLargeBomb,
    JpegSmallComment,
    JpegLargeComments,
    JpegComments,
    GifSmallScreen,
    GifLargeScreen,
    LargePng,
    IcoAroundLargePng,
    ColourScanBmp,
    InterlacedPhoto,
    CutPng,
    Text,
};

QImage plainPicture(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(0x1B, 0x5B, 0xBB));
    return image;
}

// A 64 × 64 PNG with count compressed text chunks of type, each inflating to length.
QByteArray pngWithTexts(const char *type, int count, qint64 length)
{
    const QByteArray chunk = pictures::compressedTextChunk(type, length);
    QByteArray chunks;
    for (int i = 0; i < count; ++i)
        chunks += chunk;
    return pictures::withPngChunks(pictures::written(plainPicture(QSize(64, 64)), "png"), chunks);
}

QByteArray madeFile(Made made)
{
    switch (made) {
    case Made::PngSmallComment: return pngWithTexts("zTXt", 1, 20000);
    case Made::PngLargeComment: return pngWithTexts("zTXt", 1, 7500000);
    case Made::PngZtxtBomb: return pngWithTexts("zTXt", 10, 7900000);
    case Made::PngItxtBomb: return pngWithTexts("iTXt", 10, 7900000);
    case Made::PngLargeBomb: return pngWithTexts("zTXt", 140, 7900000);
    case Made::JpegSmallComment:
        return pictures::withJpegComments(pictures::written(plainPicture(QSize(1200, 900)), "jpeg"), 60000);
    case Made::JpegLargeComments:
        return pictures::withJpegComments(pictures::written(plainPicture(QSize(64, 64)), "jpeg"), 7500000);
    case Made::JpegComments:
        return pictures::withJpegComments(pictures::written(plainPicture(QSize(64, 64)), "jpeg"), qint64(30) << 20);
    case Made::GifSmallScreen: return pictures::gif(plainPicture(QSize(100, 100)), QSize(120, 120));
    case Made::GifLargeScreen: return pictures::gif(plainPicture(QSize(100, 100)), QSize(5600, 5600));
    case Made::LargePng: return pictures::written(plainPicture(QSize(5600, 5600)), "png");
    case Made::IcoAroundLargePng:
        return pictures::icoAround(pictures::written(plainPicture(QSize(5600, 5600)), "png"), QSize(16, 16));
    case Made::ColourScanBmp:
        return pictures::written(pictures::scannedPage(pictures::a4At(600), QImage::Format_RGB32, 600), "bmp");
    case Made::InterlacedPhoto:
        return pictures::interlacedPng(QSize(6000, 4500), [](int, int) { return qRgb(0x1B, 0x5B, 0xBB); });
    case Made::CutPng: {
        const QByteArray whole = pictures::written(pictures::scannedPage(pictures::a4At(400), QImage::Format_RGB32), "png");
        return whole.left(whole.size() / 2);
    }
    case Made::Text: return QByteArray("Γνωμάτευση: καμία εικόνα εδώ.\n");
    }
    return {};
}

// The size the documents' picker takes a wide picture at.
QSize atTheLimit(QSize full)
{
    return QSize(n32::kPickedImageMaxWidth, qRound(double(n32::kPickedImageMaxWidth) * full.height() / full.width()));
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
        // Decoded whole at their own depth: 4 MB at one bit, 35 MB at eight.
        QTest::newRow("A4 at 600 dpi, black and white PNG")
            << pictures::a4At(600) << QImage::Format_Mono << PictureFile::Png << true;
        QTest::newRow("A4 at 600 dpi, black and white BMP")
            << pictures::a4At(600) << QImage::Format_Mono << PictureFile::Bmp << true;
        QTest::newRow("A4 at 600 dpi, grey PNG") << pictures::a4At(600) << QImage::Format_Grayscale8 << PictureFile::Png << true;
        QTest::newRow("A4 at 600 dpi, grey BMP") << pictures::a4At(600) << QImage::Format_Grayscale8 << PictureFile::Bmp << true;
        QTest::newRow("A4 at 600 dpi, palette PNG") << pictures::a4At(600) << QImage::Format_Indexed8 << PictureFile::Png << true;
        QTest::newRow("GIF of 4200 × 4200") << QSize(4200, 4200) << QImage::Format_RGB32 << PictureFile::Gif << true;
        QTest::newRow("camera JPEG turned by its EXIF tag")
            << QSize(4000, 3000) << QImage::Format_RGB32 << PictureFile::TurnedJpeg << true;
        // 100 MB whole: Qt's PNG decoder does not scale an interlaced one.
        QTest::newRow("colour PNG of 5000 × 5000, interlaced, 86 KB")
            << QSize(5000, 5000) << QImage::Format_Invalid << PictureFile::InterlacedPng << false;
        // libjpeg holds every coefficient of a progressive JPEG, 104 MB here.
        QTest::newRow("A4 at 600 dpi, colour JPEG, progressive")
            << pictures::a4At(600) << QImage::Format_RGB32 << PictureFile::ProgressiveJpeg << false;
        // No BMP decoder scales: 139 MB whole.
        QTest::newRow("A4 at 600 dpi, colour BMP") << pictures::a4At(600) << QImage::Format_RGB32 << PictureFile::Bmp << false;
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
        PictureRefusal refusal;
        const QImage decoded = decodeImageAtSize(bytes, kShownIn, Qt::KeepAspectRatio, &refusal);
        const qint64 rise = peak.rise();
        const QString memory = QStringLiteral("memory rose by %1 MB for a file of %2 KB").arg(rise >> 20).arg(bytes.size() >> 10);
        if (shows) {
            QVERIFY2(!decoded.isNull(), qPrintable(QStringLiteral("not decoded: %1").arg(refusal.text)));
            QCOMPARE(decoded.size(), target);
            QVERIFY(!refusal);
            const int difference = pictures::coarseDifference(decoded, expected);
            QVERIFY2(difference <= 8, qPrintable(QStringLiteral("the page shows %1 levels away from itself").arg(difference)));
            QVERIFY2(rise < kDecodeBytes, qPrintable(memory));
        } else {
            QVERIFY(decoded.isNull());
            QCOMPARE(refusal.why, PictureRefusal::Why::TooCostly);
            QCOMPARE(refusal.size, full);
            QVERIFY2(refusal.text.contains(QStringLiteral("%1 × %2 pixel").arg(full.width()).arg(full.height())),
                     qPrintable(refusal.text));
            QVERIFY2(rise < (8 << 20), qPrintable(memory));
        }
    }

    // What a reader inflates and allocates besides what a header claims:
    // each hostile file beside the ordinary one of its kind. Every row runs
    // in a child process (see childRow).
    void whatTheReaderSpends_data()
    {
        QTest::addColumn<Made>("made");
        QTest::addColumn<QSize>("shown");                // the picture decoded: its size; invalid when refused
        QTest::addColumn<PictureRefusal::Why>("why");    // the refusal
        QTest::addColumn<QStringList>("said");           // what its text says
        QTest::addColumn<QStringList>("notSaid");        // and does not
        const QStringList none;
        const auto refused = PictureRefusal::Why::TooCostly;
        QTest::newRow("64 × 64 PNG with a compressed comment of 20 KB")
            << Made::PngSmallComment << QSize(64, 64) << PictureRefusal::Why::None << none << none;
        // Ten chunks of 7.9 MB each (under libpng's limit on one), 77 KB on disk.
        // Just within the bound: what the plan lets through costs no more than it counted.
        QTest::newRow("64 × 64 PNG with a compressed comment of 7.5 MB")
            << Made::PngLargeComment << QSize(64, 64) << PictureRefusal::Why::None << none << none;
        QTest::newRow("64 × 64 PNG with zTXt chunks of 77 KB inflating to 79 MB")
            << Made::PngZtxtBomb << QSize() << refused << QStringList{QStringLiteral("64 × 64 pixel"), QStringLiteral("κείμενα")} << none;
        QTest::newRow("64 × 64 PNG with iTXt chunks of 77 KB inflating to 79 MB")
            << Made::PngItxtBomb << QSize() << refused << QStringList{QStringLiteral("κείμενα")} << none;
        QTest::newRow("64 × 64 PNG with zTXt chunks of 1.1 MB inflating to 1.1 GB")
            << Made::PngLargeBomb << QSize() << refused << QStringList{QStringLiteral("κείμενα")} << none;
        QTest::newRow("camera JPEG with a comment of 60 KB") << Made::JpegSmallComment << QSize(1200, 900)
                                                             << PictureRefusal::Why::None << none << none;
        QTest::newRow("JPEG with comment segments of 7.5 MB") << Made::JpegLargeComments << QSize(64, 64)
                                                              << PictureRefusal::Why::None << none << none;
        QTest::newRow("JPEG with comment segments of 30 MB")
            << Made::JpegComments << QSize() << refused << QStringList{QStringLiteral("κείμενα")} << none;
        QTest::newRow("GIF, its first frame of 100 × 100 on a screen of 120 × 120")
            << Made::GifSmallScreen << QSize(120, 120) << PictureRefusal::Why::None << none << none;
        // Qt builds the whole screen, 125 MB, though its size says 100 × 100.
        QTest::newRow("GIF, its first frame of 100 × 100 on a screen of 5600 × 5600")
            << Made::GifLargeScreen << QSize() << refused << QStringList{QStringLiteral("5600 × 5600 pixel")} << none;
        QTest::newRow("colour PNG of 5600 × 5600") << Made::LargePng << QSize(1200, 1200) << PictureRefusal::Why::None << none << none;
        QTest::newRow("icon saying 16 × 16 around a colour PNG of 5600 × 5600")
            << Made::IcoAroundLargePng << QSize() << PictureRefusal::Why::OtherFormat << QStringList{QStringLiteral("ICO")} << none;
        // The advice fits what was picked: a scanner's resolution, or a size.
        QTest::newRow("colour A4 scan at 600 dpi, BMP")
            << Made::ColourScanBmp << QSize() << refused
            << QStringList{QStringLiteral("4961 × 7016 pixel"), QStringLiteral("600 dpi"), QStringLiteral("στα 400 dpi")} << none;
        QTest::newRow("camera photo of 6000 × 4500, interlaced PNG")
            << Made::InterlacedPhoto << QSize() << refused
            << QStringList{QStringLiteral("6000 × 4500 pixel"), QStringLiteral("μικρότερες διαστάσεις")} << QStringList{QStringLiteral("dpi")};
        // A picture whose decode fails once its plan was taken is said with
        // its size, never as no picture.
        QTest::newRow("colour A4 scan at 400 dpi, PNG, cut short")
            << Made::CutPng << QSize() << PictureRefusal::Why::Unreadable
            << QStringList{QStringLiteral("3307 × 4677 pixel"), QStringLiteral("κατεστραμμένο")} << none;
        QTest::newRow("a text file") << Made::Text << QSize() << PictureRefusal::Why::NotAPicture << none << none;
    }
    void whatTheReaderSpends()
    {
        QFETCH(Made, made);
        QFETCH(QSize, shown);
        QFETCH(PictureRefusal::Why, why);
        QFETCH(QStringList, said);
        QFETCH(QStringList, notSaid);
        if (!childRow::runsHere())
            return;
        const QByteArray bytes = madeFile(made);
        QVERIFY(!bytes.isEmpty());
        PeakMemory peak(3 * kDecodeBytes, nullptr);
        QElapsedTimer clock;
        clock.start();
        PictureRefusal refusal;
        const QImage decoded = decodeImageAtSize(bytes, kShownIn, Qt::KeepAspectRatio, &refusal);
        const qint64 rise = peak.rise();
        const QString memory = QStringLiteral("memory rose by %1 MB in %2 ms for a file of %3 KB")
                                   .arg(rise >> 20)
                                   .arg(clock.elapsed())
                                   .arg(bytes.size() >> 10);
        QCOMPARE(refusal.why, why);
        QCOMPARE(decoded.isNull() ? QSize() : decoded.size(), shown);
        for (const QString &words : said)
            QVERIFY2(refusal.text.contains(words), qPrintable(refusal.text));
        for (const QString &words : notSaid)
            QVERIFY2(!refusal.text.contains(words), qPrintable(refusal.text));
        // A refusal costs next to nothing; a picture shown, no more than its bound.
        QVERIFY2(rise < (shown.isValid() ? kDecodeBytes : qint64(8) << 20), qPrintable(memory));
    }

    // The documents' picker takes a black-and-white A4 scan (at the width it
    // sends) and says why it refuses a picture, with its size where that is
    // the reason; a file that is no picture is still "not a picture".
    void theDocumentsTakeAScanAndSayTheSize_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QSize>("taken");      // invalid: nothing taken
        QTest::addColumn<QStringList>("said"); // what the refusal says; empty: none thrown
        QTest::newRow("black and white A4 scan at 400 dpi, BMP")
            << pictures::written(pictures::scannedPage(pictures::a4At(400), QImage::Format_Mono), "bmp")
            << atTheLimit(pictures::a4At(400)) << QStringList();
        QTest::newRow("black and white A4 scan at 600 dpi, PNG")
            << pictures::written(pictures::scannedPage(pictures::a4At(600), QImage::Format_Mono), "png")
            << atTheLimit(pictures::a4At(600)) << QStringList();
        QTest::newRow("colour PNG of 5000 × 5000, interlaced")
            << pictures::interlacedPng(QSize(5000, 5000), [](int, int) { return qRgb(0xE0, 0xA0, 0x20); }) << QSize()
            << QStringList{QStringLiteral("5000 × 5000 pixel")};
        QTest::newRow("an icon around a PNG, under a PNG's name")
            << pictures::icoAround(pictures::written(plainPicture(QSize(64, 64)), "png"), QSize(64, 64)) << QSize()
            << QStringList{QStringLiteral("ICO")};
        QTest::newRow("not a picture") << QByteArray("%PDF-1.4 not a picture") << QSize() << QStringList();
    }
    void theDocumentsTakeAScanAndSayTheSize()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QSize, taken);
        QFETCH(QStringList, said);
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
        QCOMPARE(refused.isEmpty(), said.isEmpty());
        for (const QString &words : said)
            QVERIFY2(refused.contains(words), qPrintable(refused));
        QCOMPARE(picked.has_value(), taken.isValid());
        if (picked)
            QCOMPARE(QImage::fromData(picked->bytes).size(), taken);
    }
};

QTEST_MAIN(TestPictureDecodeBounds)
#include "tst_picture_decode_bounds.moc"
