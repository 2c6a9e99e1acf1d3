// A picture a clinic scans decodes, whatever format and depth its scanner
// wrote it in: an A4 page at 400 dpi in black and white, grey or colour as
// PNG or JPEG, in black and white or grey as BMP, at 300 dpi in colour as
// BMP or an interlaced PNG, at 250 dpi as GIF, at 600 dpi in black and white
// or grey as PNG or BMP, and in colour as JPEG (decoded scaled). It shows
// what the page holds, at the size asked, and the decode's memory stays
// within its bound. A picture whose decode would cost more (a colour PNG of
// 5000 × 5000 that its interlacing keeps from a scaled decode, 86 KB on
// disk), or take longer (the same page at 400 dpi as a GIF, a colour BMP or
// an interlaced PNG, whose readers walk it slowly), is refused for its size
// before any of it is decoded, and the refusal gives that size.
//
// What a reader spends besides the pixels counts as well, and a header is not
// taken at its word: compressed text chunks that inflate far, a GIF's first
// frame on a far larger screen, an icon around a large picture, comment
// segments by the megabyte are refused (or, for a format the client does not
// read, named) before they cost anything; each beside the ordinary file of
// its kind, which shows. These rows run in a child process: today's reader
// of such a file ends the process. Nor is a file taken for more than its
// bytes can hold: a chunk that says it is longer than the file, a header
// claiming a picture its data are far too few for, is a damaged file.
//
// What a decode takes in time is bounded as its memory is: nothing accepted
// takes more than a few times what an ordinary camera photo takes, and a
// file that would (a PNG of 20000 × 20000 in a megabyte, a JPEG of a
// thousand scans) is refused with its size and why, at once. A photo of
// 12 MP shows wherever it is shown, baseline or progressive, 4:2:0 or 4:4:4,
// and so does a picture of 16 bits a channel that its memory allows.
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

#include <algorithm>
#include <ctime>
#include <functional>
#include <limits>
#include <vector>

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
    SlowPng,
    IcoAroundLargePng,
    ColourScanBmp,
    InterlacedPhoto,
    CutPng,
    PngTextLongerThanTheFile,
    PngClaimingAHugePicture,
    JpegClaimingAHugePicture,
    BmpClaimingAHugePicture,
    BmpClaimingRowsPastAnyInteger,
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
    case Made::LargePng: return pictures::written(plainPicture(QSize(4000, 4000)), "png");
    case Made::SlowPng: return pictures::written(plainPicture(QSize(5600, 5600)), "png");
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
    case Made::PngTextLongerThanTheFile: {
        // Its compressed text says 1,112,342,580 bytes; the file has 7.5 KB.
        const QByteArray text = pictures::compressedTextChunk("zTXt", 7500000);
        return pictures::withPngChunks(pictures::written(plainPicture(QSize(64, 64)), "png"),
                                       pictures::pngChunkClaiming("zTXt", 1112342580u, text.mid(8, text.size() - 12)));
    }
    case Made::PngClaimingAHugePicture: {
        // A header of 60000 × 60000 before the rows of a picture of 64 × 64.
        const QByteArray png = pictures::written(plainPicture(QSize(64, 64)), "png");
        QByteArray header = png.mid(16, 13);
        header.replace(0, 8, QByteArray("\0\0\xEA\x60\0\0\xEA\x60", 8));
        return png.left(8) + pictures::pngChunk("IHDR", header) + png.mid(33);
    }
    case Made::JpegClaimingAHugePicture: return pictures::jpegHeaderAlone(QSize(60000, 60000));
    case Made::BmpClaimingAHugePicture: return pictures::bmpHeaderAlone(QSize(30000, 30000));
    // Its rows' bytes, multiplied out, pass the largest integer.
    case Made::BmpClaimingRowsPastAnyInteger:
        return pictures::bmpHeaderAlone(QSize(std::numeric_limits<int>::max(), std::numeric_limits<int>::max()), 32);
    case Made::Text: return QByteArray("Γνωμάτευση: καμία εικόνα εδώ.\n");
    }
    return {};
}

// What a row of decodeTimeStaysNearAnOrdinaryPhoto expects.
enum class Outcome { Shows, Refused, Either };
struct TimedPicture {
    std::function<QByteArray()> make;
    Outcome outcome = Outcome::Either;
    QStringList said; // what a refusal says
};

// A few times what an ordinary photo takes: the bound's five photos, and
// room for the measure.
constexpr double kFewTimes = 6;
// The times are judged in an optimised build only: under AddressSanitizer the
// client's own decoding is instrumented and the photo's decoder (Qt's JPEG
// plug-in) is not, so a ratio there weighs the sanitizer, not the bound.
#ifdef __SANITIZE_ADDRESS__
constexpr bool kTimesJudged = false;
#else
constexpr bool kTimesJudged = true;
#endif

// The seconds of this thread's CPU time work takes.
double threadSeconds(const std::function<void()> &work)
{
    timespec from{};
    timespec to{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &from);
    work();
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &to);
    return double(to.tv_sec - from.tv_sec) + double(to.tv_nsec - from.tv_nsec) / 1e9;
}

// A camera's photo of 12 MP as its JPEG: 4:2:0, 4:2:0 progressive, 4:4:4,
// 4:4:4 progressive, of quality 90; made once.
const QByteArray &cameraPhotoFile(int kind)
{
    static QByteArray made[4];
    if (made[kind].isEmpty()) {
        const QImage photo = pictures::cameraPhoto(QSize(4000, 3000));
        made[kind] = kind < 2 ? pictures::written(photo, "jpeg", kind == 1, 90)
                              : pictures::jpegOf(photo, pictures::JpegSampling::S444, kind == 3);
    }
    return made[kind];
}

// The ordinary camera photo the time of a decode is measured against.
const QByteArray &ordinaryPhoto() { return cameraPhotoFile(0); }

// The size the documents' picker takes a wide picture at.
QSize atTheLimit(QSize full)
{
    return QSize(n32::kPickedImageMaxWidth, qRound(double(n32::kPickedImageMaxWidth) * full.height() / full.width()));
}

} // namespace

class TestPictureDecodeBounds : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A PNG of 16 bits a channel, of every colour type, shows each pixel as
    // stored, rounded to 8 bits, its transparency kept; one whose rows do
    // not inflate is said to be damaged.
    void widePngsShowAsStored_data()
    {
        QTest::addColumn<int>("colour");
        QTest::addColumn<bool>("interlaced");
        QTest::addColumn<bool>("transparentKey");
        QTest::addColumn<bool>("damaged");
        QTest::newRow("grey") << 0 << false << false << false;
        QTest::newRow("grey, interlaced") << 0 << true << false << false;
        QTest::newRow("grey with a transparent grey") << 0 << false << true << false;
        QTest::newRow("grey and alpha") << 4 << false << false << false;
        QTest::newRow("colour") << 2 << false << false << false;
        QTest::newRow("colour with a transparent colour") << 2 << false << true << false;
        QTest::newRow("colour and alpha") << 6 << false << false << false;
        QTest::newRow("colour and alpha, interlaced") << 6 << true << false << false;
        QTest::newRow("colour, rows that do not inflate") << 2 << false << false << true;
    }
    void widePngsShowAsStored()
    {
        QFETCH(int, colour);
        QFETCH(bool, interlaced);
        QFETCH(bool, transparentKey);
        QFETCH(bool, damaged);
        const QSize size(37, 23);
        const bool grey = !(colour & 2);
        const bool alpha = colour & 4;
        const QRgba64 key = QRgba64::fromRgba64(0x1234, grey ? 0x1234 : 0xABCD, grey ? 0x1234 : 0x5678, 0xFFFF);
        // Every level apart in its low byte, so a read of the high byte alone
        // or of the wrong byte of two is seen.
        const auto stored = [&](int x, int y) {
            if (transparentKey && (x + y) % 5 == 0)
                return key;
            const quint16 r = quint16(x * 1789 + y * 977 + 0x80);
            const quint16 g = grey ? r : quint16(x * 521 + y * 2711 + 0x7F);
            const quint16 b = grey ? r : quint16(0xFFFF - x * 1301 - y * 131);
            return QRgba64::fromRgba64(r, g, b, alpha ? quint16(x * y * 389 + 0x3F) : quint16(0xFFFF));
        };
        QByteArray key16;
        for (const quint16 v : grey ? std::vector<quint16>{key.red()} : std::vector<quint16>{key.red(), key.green(), key.blue()}) {
            key16.append(char(v >> 8));
            key16.append(char(v & 0xFF));
        }
        QByteArray bytes = pictures::widePng(size, colour, interlaced, stored,
                                             transparentKey ? pictures::pngChunk("tRNS", key16) : QByteArray());
        if (damaged) {
            // The rows replaced by a zlib stream of noise.
            QByteArray noise("\x78\x9C", 2);
            for (int i = 0; i < 2048; ++i)
                noise.append(char((i * 151 + 7) & 0xFF));
            bytes = bytes.left(bytes.indexOf("IDAT") - 4) + pictures::pngChunk("IDAT", noise) + pictures::pngChunk("IEND", {});
        }
        PictureRefusal refusal;
        const QImage shown = decodeImageAtSize(bytes, size, Qt::KeepAspectRatio, &refusal);
        if (damaged) {
            QVERIFY(shown.isNull());
            QCOMPARE(refusal.why, PictureRefusal::Why::Unreadable);
            QVERIFY2(refusal.text.contains(QStringLiteral("κατεστραμμένο")), qPrintable(refusal.text));
            return;
        }
        QVERIFY2(!shown.isNull(), qPrintable(refusal.text));
        QCOMPARE(shown.size(), size);
        QCOMPARE(shown.hasAlphaChannel(), alpha || transparentKey);
        const QImage argb = shown.convertToFormat(QImage::Format_ARGB32);
        const auto eight = [](quint16 v) { return (int(v) * 255 + 32767) / 65535; };
        for (int y = 0; y < size.height(); ++y) {
            for (int x = 0; x < size.width(); ++x) {
                const QRgba64 s = stored(x, y);
                const int a = transparentKey && s == key ? 0 : eight(s.alpha());
                const QRgb got = argb.pixel(x, y);
                const QString at = QStringLiteral("at %1, %2: got %3, stored %4 %5 %6 %7")
                                       .arg(x).arg(y).arg(got, 8, 16, QLatin1Char('0'))
                                       .arg(s.red(), 4, 16).arg(s.green(), 4, 16).arg(s.blue(), 4, 16).arg(s.alpha(), 4, 16);
                QVERIFY2(qAbs(qAlpha(got) - a) <= 1, qPrintable(at));
                // A pixel nearly transparent keeps little of its colour through Qt's conversion.
                if (a < 32)
                    continue;
                QVERIFY2(qAbs(qRed(got) - eight(s.red())) <= 1 + 255 / a, qPrintable(at));
                QVERIFY2(qAbs(qGreen(got) - eight(s.green())) <= 1 + 255 / a, qPrintable(at));
                QVERIFY2(qAbs(qBlue(got) - eight(s.blue())) <= 1 + 255 / a, qPrintable(at));
            }
        }
    }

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
        // Qt's readers of GIF and of a colour BMP take several times a JPEG's
        // pixel: a page of 400 dpi in either would take more than five
        // ordinary photos do, and is refused with its size.
        for (const auto &[depthName, depth] : depths)
            for (const auto &[fileName, file] : files) {
                const bool slow = file == PictureFile::Gif || (file == PictureFile::Bmp && depth == QImage::Format_RGB32);
                QTest::addRow("A4 at 400 dpi, %s %s", depthName, fileName) << a4 << depth << file << !slow;
            }
        QTest::newRow("A4 at 300 dpi, colour BMP") << pictures::a4At(300) << QImage::Format_RGB32 << PictureFile::Bmp << true;
        QTest::newRow("A4 at 250 dpi, colour GIF") << pictures::a4At(250) << QImage::Format_RGB32 << PictureFile::Gif << true;
        QTest::newRow("A4 at 250 dpi, black and white GIF") << pictures::a4At(250) << QImage::Format_Mono << PictureFile::Gif << true;
        // So does an interlaced PNG, which Qt reads whole in seven passes.
        QTest::newRow("A4 at 300 dpi, colour PNG, interlaced")
            << pictures::a4At(300) << QImage::Format_RGB32 << PictureFile::InterlacedPng << true;
        QTest::newRow("A4 at 400 dpi, colour PNG, interlaced")
            << a4 << QImage::Format_RGB32 << PictureFile::InterlacedPng << false;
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
        QTest::newRow("A4 at 500 dpi, palette PNG") << pictures::a4At(500) << QImage::Format_Indexed8 << PictureFile::Png << true;
        QTest::newRow("A4 at 600 dpi, palette PNG") << pictures::a4At(600) << QImage::Format_Indexed8 << PictureFile::Png << true;
        QTest::newRow("GIF of 2400 × 2400") << QSize(2400, 2400) << QImage::Format_RGB32 << PictureFile::Gif << true;
        QTest::newRow("GIF of 4200 × 4200") << QSize(4200, 4200) << QImage::Format_RGB32 << PictureFile::Gif << false;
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
        // 16 bits a channel beside 8: each opens as its twin does, read at 8
        // bits a channel; one too large for memory is refused with its size,
        // never said to be damaged.
        const std::pair<const char *, QSize> wide[] = {
            {"screenshot of 1920 × 1080", QSize(1920, 1080)}, {"picture of 3840 × 2160", QSize(3840, 2160)}, {"A4 at 300 dpi", pictures::a4At(300)}};
        for (const auto &[name, size] : wide) {
            QTest::addRow("%s, 16-bit colour PNG", name) << size << QImage::Format_RGBX64 << PictureFile::Png << true;
            QTest::addRow("%s, colour PNG", name) << size << QImage::Format_RGB32 << PictureFile::Png << true;
        }
        QTest::newRow("A4 at 300 dpi, 16-bit grey PNG") << pictures::a4At(300) << QImage::Format_Grayscale16 << PictureFile::Png << true;
        QTest::newRow("A4 at 300 dpi, grey PNG") << pictures::a4At(300) << QImage::Format_Grayscale8 << PictureFile::Png << true;
        QTest::newRow("screenshot of 1920 × 1080, RGBA64 PNG") << QSize(1920, 1080) << QImage::Format_RGBA64 << PictureFile::Png << true;
        QTest::newRow("screenshot of 1920 × 1080, RGBA PNG") << QSize(1920, 1080) << QImage::Format_ARGB32 << PictureFile::Png << true;
        QTest::newRow("picture of 3840 × 2160, RGBA64 PNG") << QSize(3840, 2160) << QImage::Format_RGBA64 << PictureFile::Png << true;
        QTest::newRow("picture of 3840 × 2160, RGBA PNG") << QSize(3840, 2160) << QImage::Format_ARGB32 << PictureFile::Png << true;
        // libpng's reading of 16 bits a channel takes several times a JPEG's
        // pixel: a picture of 12 MP is refused for the time, one of 36 MP
        // for memory too, each with its size.
        QTest::newRow("camera photo of 4000 × 3000, 16-bit colour PNG")
            << QSize(4000, 3000) << QImage::Format_RGBX64 << PictureFile::Png << false;
        QTest::newRow("picture of 6000 × 6000, 16-bit colour PNG") << QSize(6000, 6000) << QImage::Format_RGBX64 << PictureFile::Png << false;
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
        QTest::newRow("colour PNG of 4000 × 4000") << Made::LargePng << QSize(1200, 1200) << PictureRefusal::Why::None << none << none;
        // Shown shrunk within its memory, but libpng's rows of 31 MP summed
        // take more than four ordinary photos' time.
        QTest::newRow("colour PNG of 5600 × 5600")
            << Made::SlowPng << QSize() << refused << QStringList{QStringLiteral("5600 × 5600 pixel"), QStringLiteral("αργούσε")} << none;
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
        // Bytes that cannot be what they say are a damaged file, said with
        // the size claimed, before any decoder allocates what they say.
        const QString damaged = QStringLiteral("κατεστραμμένο");
        QTest::newRow("64 × 64 PNG whose compressed text says it is 1.1 GB, in 7.5 KB")
            << Made::PngTextLongerThanTheFile << QSize() << PictureRefusal::Why::Unreadable
            << QStringList{QStringLiteral("64 × 64 pixel"), damaged} << none;
        QTest::newRow("PNG saying 60000 × 60000 over the rows of 64 × 64")
            << Made::PngClaimingAHugePicture << QSize() << PictureRefusal::Why::Unreadable
            << QStringList{QStringLiteral("60000 × 60000 pixel"), damaged} << QStringList{QStringLiteral("μικρότερες")};
        QTest::newRow("JPEG saying 60000 × 60000 in 619 bytes")
            << Made::JpegClaimingAHugePicture << QSize() << PictureRefusal::Why::Unreadable
            << QStringList{QStringLiteral("60000 × 60000 pixel"), damaged} << QStringList{QStringLiteral("μικρότερες")};
        QTest::newRow("BMP saying 30000 × 30000 in 118 bytes")
            << Made::BmpClaimingAHugePicture << QSize() << PictureRefusal::Why::Unreadable
            << QStringList{QStringLiteral("30000 × 30000 pixel"), damaged} << QStringList{QStringLiteral("μικρότερες")};
        QTest::newRow("BMP saying 2147483647 × 2147483647 at 32 bits in 118 bytes")
            << Made::BmpClaimingRowsPastAnyInteger << QSize() << PictureRefusal::Why::Unreadable << QStringList{damaged}
            << QStringList{QStringLiteral("μικρότερες")};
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

    // Nothing a decode accepts takes more than a few times what an ordinary
    // camera photo takes decoded whole (as the image opener shows it on a
    // large screen), measured in the same run; a picture that would is
    // refused, with its size and why, in far less. Rows between the ordinary
    // and the hostile may go either way, as long as they keep to that.
    void decodeTimeStaysNearAnOrdinaryPhoto_data()
    {
        QTest::addColumn<TimedPicture>("picture");
        const auto row = [](const char *name, std::function<QByteArray()> make, Outcome outcome, QStringList said = {}) {
            QTest::newRow(name) << TimedPicture{std::move(make), outcome, std::move(said)};
        };
        const auto scan = [](int dpi, QImage::Format depth, const char *format) {
            return [=] { return pictures::written(pictures::scannedPage(pictures::a4At(dpi), depth, dpi), format); };
        };
        row("camera photo of 12 MP, progressive", [] { return pictures::written(pictures::cameraPhoto(QSize(4000, 3000)), "jpeg", true, 90); },
            Outcome::Shows);
        row("camera photo of 12 MP, 4:4:4, progressive",
            [] { return pictures::jpegOf(pictures::cameraPhoto(QSize(4000, 3000)), pictures::JpegSampling::S444, true); }, Outcome::Shows);
        row("phone photo of 48 MP", [] { return pictures::written(pictures::cameraPhoto(QSize(8000, 6000)), "jpeg", false, 90); },
            Outcome::Shows);
        row("A4 at 600 dpi, colour JPEG", scan(600, QImage::Format_RGB32, "jpeg"), Outcome::Shows);
        row("A4 at 600 dpi, grey PNG", scan(600, QImage::Format_Grayscale8, "png"), Outcome::Shows);
        row("A4 at 600 dpi, black and white PNG", scan(600, QImage::Format_Mono, "png"), Outcome::Shows);
        row("A4 at 600 dpi, black and white BMP", scan(600, QImage::Format_Mono, "bmp"), Outcome::Shows);
        row("A4 at 600 dpi, grey BMP", scan(600, QImage::Format_Grayscale8, "bmp"), Outcome::Shows);
        row("A4 at 500 dpi, palette PNG", scan(500, QImage::Format_Indexed8, "png"), Outcome::Shows);
        row("A4 at 600 dpi, palette PNG", scan(600, QImage::Format_Indexed8, "png"), Outcome::Shows);
        row("A4 at 400 dpi, colour PNG", scan(400, QImage::Format_RGB32, "png"), Outcome::Shows);
        row("A4 at 300 dpi, colour BMP", scan(300, QImage::Format_RGB32, "bmp"), Outcome::Shows);
        row("A4 at 250 dpi, colour GIF",
            [] { return pictures::gif(pictures::scannedPage(pictures::a4At(250), QImage::Format_RGB32)); }, Outcome::Shows);
        row("A4 at 300 dpi, colour PNG, interlaced", [] {
            const QImage page = pictures::scannedPage(pictures::a4At(300), QImage::Format_RGB32);
            return pictures::interlacedPng(page.size(), [&page](int x, int y) { return page.pixel(x, y); });
        }, Outcome::Shows);
        row("screenshot of 1920 × 1080, 16-bit colour PNG",
            [] { return pictures::written(pictures::scannedPage(QSize(1920, 1080), QImage::Format_RGBX64), "png"); }, Outcome::Shows);
        // 16 bits a channel: a photo's low bits are noise, which leaves its
        // file little smaller than its pixels.
        const auto widePhoto = [](QSize size, QImage::Format depth) {
            return [=] { return pictures::written(pictures::cameraPhoto(size).convertToFormat(depth), "png"); };
        };
        row("picture of 3840 × 2160, 16-bit colour PNG", widePhoto(QSize(3840, 2160), QImage::Format_RGBX64), Outcome::Shows);
        row("A4 at 300 dpi, 16-bit colour PNG", scan(300, QImage::Format_RGBX64, "png"), Outcome::Shows);
        row("A4 at 300 dpi, 16-bit grey PNG", scan(300, QImage::Format_Grayscale16, "png"), Outcome::Shows);
        row("A4 at 300 dpi, 16-bit colour photo PNG", widePhoto(pictures::a4At(300), QImage::Format_RGBX64), Outcome::Shows);
        row("progressive JPEG of 12 MP, 10 scans more", [] { return pictures::manyScanJpeg(QSize(4000, 3000), 10); }, Outcome::Shows);
        // Between: whatever the bound makes of them, within it.
        row("colour PNG of 4500 × 4500", [] { return pictures::plainPngOf(QSize(4500, 4500)); }, Outcome::Either);
        row("colour PNG of 5000 × 5000", [] { return pictures::plainPngOf(QSize(5000, 5000)); }, Outcome::Either);
        row("grey PNG of 7000 × 7000",
            [] { return pictures::written(pictures::scannedPage(QSize(7000, 7000), QImage::Format_Grayscale8), "png"); }, Outcome::Either);
        row("black and white PNG of 9000 × 10000", [] {
            QImage page(QSize(9000, 10000), QImage::Format_Mono);
            page.fill(0);
            return pictures::written(page, "png");
        }, Outcome::Either);
        row("A4 at 350 dpi, colour BMP", scan(350, QImage::Format_RGB32, "bmp"), Outcome::Either);
        row("picture of 3840 × 2160, RGBA64 PNG", widePhoto(QSize(3840, 2160), QImage::Format_RGBA64), Outcome::Either);
        row("photo of A4 at 600 dpi in 256 colours, PNG", [] {
            return pictures::written(pictures::cameraPhoto(pictures::a4At(600)).convertToFormat(QImage::Format_Indexed8), "png");
        }, Outcome::Either);
        row("progressive JPEG of 12 MP, 60 scans more", [] { return pictures::manyScanJpeg(QSize(4000, 3000), 60); }, Outcome::Either);
        row("progressive JPEG of 12 MP, 120 scans more", [] { return pictures::manyScanJpeg(QSize(4000, 3000), 120); }, Outcome::Either);
        // What took seconds: refused, said with its size and why.
        row("A4 at 600 dpi, colour PNG", scan(600, QImage::Format_RGB32, "png"), Outcome::Refused,
            {QStringLiteral("4961 × 7016 pixel"), QStringLiteral("600 dpi"), QStringLiteral("Σαρώστε")});
        row("A4 at 400 dpi, colour BMP", scan(400, QImage::Format_RGB32, "bmp"), Outcome::Refused,
            {QStringLiteral("3307 × 4677 pixel"), QStringLiteral("αργούσε"), QStringLiteral("400 dpi")});
        row("A4 at 400 dpi, colour GIF",
            [] { return pictures::gif(pictures::scannedPage(pictures::a4At(400), QImage::Format_RGB32)); }, Outcome::Refused,
            {QStringLiteral("3307 × 4677 pixel"), QStringLiteral("αργούσε")});
        row("A4 at 400 dpi, colour PNG, interlaced", [] {
            const QImage page = pictures::scannedPage(pictures::a4At(400), QImage::Format_RGB32);
            return pictures::interlacedPng(page.size(), [&page](int x, int y) { return page.pixel(x, y); });
        }, Outcome::Refused, {QStringLiteral("3307 × 4677 pixel"), QStringLiteral("αργούσε")});
        row("camera photo of 12 MP, 16-bit colour PNG", widePhoto(QSize(4000, 3000), QImage::Format_RGBX64), Outcome::Refused,
            {QStringLiteral("4000 × 3000 pixel"), QStringLiteral("αργούσε")});
        // Each sample's low byte noise, as a sensor's is: 44 MB that inflate
        // slowly (a file of 30 MB took seven photos' time).
        row("picture of 3840 × 2160, 16-bit colour PNG, its low bits noise", [] {
            QImage wide = pictures::cameraPhoto(QSize(3840, 2160)).convertToFormat(QImage::Format_RGBX64);
            quint32 noise = 12345;
            for (int y = 0; y < wide.height(); ++y) {
                auto *samples = reinterpret_cast<quint16 *>(wide.scanLine(y));
                for (int x = 0; x < wide.width() * 4; ++x) {
                    noise = noise * 1664525u + 1013904223u;
                    samples[x] = quint16((samples[x] & 0xFF00) | (noise >> 24));
                }
            }
            return pictures::written(wide, "png");
        }, Outcome::Refused, {QStringLiteral("3840 × 2160 pixel"), QStringLiteral("αργούσε")});
        row("colour PNG of 20000 × 20000 in 1.2 MB", [] { return pictures::plainPngOf(QSize(20000, 20000)); }, Outcome::Refused,
            {QStringLiteral("20000 × 20000 pixel"), QStringLiteral("αργούσε")});
        row("colour PNG of 40000 × 40000 in 4.7 MB", [] { return pictures::plainPngOf(QSize(40000, 40000)); }, Outcome::Refused,
            {QStringLiteral("40000 × 40000 pixel"), QStringLiteral("αργούσε")});
        row("progressive JPEG of 12 MP, 2000 scans more", [] { return pictures::manyScanJpeg(QSize(4000, 3000), 2000); },
            Outcome::Refused, {QStringLiteral("4000 × 3000 pixel"), QStringLiteral("σαρώσεις")});
    }
    void decodeTimeStaysNearAnOrdinaryPhoto()
    {
        QFETCH(TimedPicture, picture);
        const QByteArray bytes = picture.make();
        QVERIFY(!bytes.isEmpty());
        const QByteArray &photo = ordinaryPhoto();
        // Each decode of the picture between two of the photo, in the CPU
        // time of this thread; the middle of three such ratios, so that what
        // the machine's other work lends or takes weighs on both alike.
        const auto photoTime = [&photo] { return threadSeconds([&photo] { decodeImageAtSize(photo, QSize(4000, 3000)); }); };
        QImage shown;
        PictureRefusal refusal;
        double before = photoTime();
        std::vector<double> ratios;
        double pictureTime = 0;
        double photoSeconds = 0;
        for (int round = 0; round < 3; ++round) {
            const double took = threadSeconds([&] { shown = decodeImageAtSize(bytes, kShownIn, Qt::KeepAspectRatio, &refusal); });
            const double after = photoTime();
            ratios.push_back(took / ((before + after) / 2));
            pictureTime += took / 3;
            photoSeconds += after / 3;
            before = after;
        }
        std::sort(ratios.begin(), ratios.end());
        const double ratio = ratios[1];
        const QString took = QStringLiteral("%1 ms against the photo's %2 ms (%3 times, the middle of three) for a file of %4 KB: %5")
                                 .arg(pictureTime * 1000, 0, 'f', 1)
                                 .arg(photoSeconds * 1000, 0, 'f', 1)
                                 .arg(ratio, 0, 'f', 2)
                                 .arg(bytes.size() >> 10)
                                 .arg(shown.isNull() ? refusal.text : QStringLiteral("shown"));
        qInfo("%s", qPrintable(took));
        if (picture.outcome == Outcome::Shows)
            QVERIFY2(!shown.isNull(), qPrintable(took));
        if (picture.outcome == Outcome::Refused)
            QVERIFY2(shown.isNull(), qPrintable(took));
        if (shown.isNull()) {
            QCOMPARE(refusal.why, PictureRefusal::Why::TooCostly);
            for (const QString &words : picture.said)
                QVERIFY2(refusal.text.contains(words), qPrintable(refusal.text));
            QVERIFY2(!kTimesJudged || ratio < 0.25, qPrintable(took));
        } else {
            QVERIFY2(!kTimesJudged || ratio <= kFewTimes, qPrintable(took));
        }
    }

    // An ordinary camera photo of 12 MP, baseline or progressive, 4:2:0 or
    // 4:4:4, shows wherever the client shows a picture, within the bound: a
    // progressive one's coefficients (72 MB at 4:4:4) leave the image opener
    // less room, where it is decoded at a smaller DCT scale.
    void aCameraPhotoShowsWhereverItIsShown_data()
    {
        QTest::addColumn<int>("photo");
        QTest::addColumn<QSize>("bound");
        QTest::addColumn<bool>("covering");
        const char *photos[] = {"4:2:0", "4:2:0 progressive", "4:4:4", "4:4:4 progressive"};
        const std::tuple<const char *, QSize, bool> sites[] = {
            {"N32's preview on a doubled display", QSize(800, 400), true},
            {"N903's field on a doubled display", QSize(2000, QWIDGETSIZE_MAX), false},
            {"the image opener on a 1080p display", QSize(3840, 2160), false},
            {"the image opener on a 4K display", QSize(7680, 4320), false}};
        for (int photo = 0; photo < 4; ++photo)
            for (const auto &[site, bound, covering] : sites)
                QTest::addRow("%s, %s", photos[photo], site) << photo << bound << covering;
    }
    void aCameraPhotoShowsWhereverItIsShown()
    {
        QFETCH(int, photo);
        QFETCH(QSize, bound);
        QFETCH(bool, covering);
        const QByteArray &bytes = cameraPhotoFile(photo);
        PeakMemory peak(3 * kDecodeBytes, nullptr);
        PictureRefusal refusal;
        const QImage shown =
            decodeImageAtSize(bytes, bound, covering ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio, &refusal);
        const qint64 rise = peak.rise();
        QVERIFY2(!shown.isNull(), qPrintable(refusal.text));
        const QSize asked = QSize(4000, 3000).scaled(bound, covering ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio).boundedTo(QSize(4000, 3000));
        QVERIFY2(shown.width() <= asked.width() && shown.height() <= asked.height(),
                 qPrintable(QStringLiteral("%1 × %2 for %3 × %4").arg(shown.width()).arg(shown.height()).arg(asked.width()).arg(asked.height())));
        // Smaller only by a DCT scale: at least three eighths of the photo.
        QVERIFY2(shown.width() >= qMin(asked.width(), 1500), qPrintable(QStringLiteral("%1 wide").arg(shown.width())));
        static const QImage scene = pictures::cameraPhoto(QSize(4000, 3000));
        const int difference = pictures::coarseDifference(shown, scene);
        QVERIFY2(difference <= 8, qPrintable(QStringLiteral("the photo shows %1 levels away from itself").arg(difference)));
        QVERIFY2(rise < kDecodeBytes, qPrintable(QStringLiteral("memory rose by %1 MB").arg(rise >> 20)));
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
        QTest::newRow("camera photo of 12 MP, progressive")
            << cameraPhotoFile(1) << QSize(1024, 768) << QStringList();
        QTest::newRow("camera photo of 12 MP, 4:4:4, progressive")
            << cameraPhotoFile(3) << QSize(1024, 768) << QStringList();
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
