// A picture a clinic scans decodes, whatever format and depth its scanner
// wrote it in, with the grain of real paper on every pixel: an A4 page at
// 300, 400 and 600 dpi in black and white, grey or colour, 8 or 16 bits a
// channel, as PNG (interlaced or not), JPEG (baseline or progressive), BMP or
// GIF, and a phone's photo of 12 or 48 MP. It shows what the page holds, at
// the size asked, and the decode's memory stays within its bound; a picture
// whose decode would hold more (a progressive JPEG of 12000 × 12000, 288 MB
// of coefficients) is refused for its size before any of it is decoded.
//
// What a reader spends besides the pixels is nothing: texts, profiles and
// comments by the megabyte are passed over. A header is not taken at its
// word: a GIF's first frame on a far larger screen is built whole and
// counted so, an icon around a picture is named. These rows run in a child
// process. Nor is a file taken for more than its bytes can hold: a chunk
// that says it is longer than the file, a header claiming a picture its data
// are far too few for (with its end or without), compressed data that go on
// past the picture's last row, a GIF frame's codes too few for its pixels, a
// JPEG header padded out with segments that hold no picture: each is a
// damaged file. A PDF is no picture, and is told to be scanned again.
//
// What a decode takes in time is measured as it runs, in the processor time
// of its thread, against an ordinary camera photo decoded in the same run:
// whatever takes longer than its bound (forty photos) is stopped there and
// refused with its size and advice that fits why (a PNG of 40000 × 40000 in
// a few megabytes, a JPEG of thousands of scans, a JPEG coded arithmetically
// whose refinement scans come again and again); ordinary scans and photos
// show, each printed with its time against the photo's.
#include "support/child_row.h"
#include "support/peak_memory.h"
#include "support/picture_files.h"
#include "ui/screens/n32/view_model/n32_picked_image.h"
#include "utils/decode_deadline.h"
#include "utils/image_decode.h"
#include "utils/result.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <functional>
#include <limits>
#include <vector>

namespace {

// The room a picture is shown in: a preview of a form or a document.
const QSize kShownIn(1200, 1200);

enum class PictureFile { Png, InterlacedPng, Jpeg, ProgressiveJpeg, TurnedJpeg, Bmp, Gif };

// The page written as file as its scanner would; a page that is not there
// (the hostile one) is one colour, written without ever being held whole.
QByteArray pictureFileOf(const QImage &page, QSize size, PictureFile file)
{
    switch (file) {
    case PictureFile::Png:
        return pictures::scanPng(page, false);
    case PictureFile::InterlacedPng:
        if (page.isNull())
            return pictures::interlacedPng(size, [](int, int) { return qRgb(0x1B, 0x5B, 0xBB); });
        return pictures::scanPng(page, true);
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

// The grainy page a row asks for, made once for the rows in a row that ask
// for it (the rows are ordered by page): at 600 dpi in colour it is 139 MB.
const QImage &grainyPageOf(QSize size, QImage::Format format, int dpi)
{
    static QImage page;
    static int pageDpi = 0;
    if (page.size() != size || page.format() != format || pageDpi != dpi) {
        page = QImage();
        page = pictures::grainyPage(size, format, dpi);
        pageDpi = dpi;
    }
    return page;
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
    ProgressiveScanTooLarge,
    ProgressivePictureTooLarge,
    PngClaimingAHugePictureWithoutItsEnd,
    PngDataPastItsRows,
    PngOfEmptyChunks,
    GifClaimingAHugeFrame,
    GifOfLongCodes,
    JpegPaddedClaimingAHugePicture,
    Pdf,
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
    // A grey A4 page at 1200 dpi, progressive: 278 MB of coefficients.
    case Made::ProgressiveScanTooLarge: {
        QByteArray jpeg = pictures::manyScanJpeg(pictures::a4At(1200), 1);
        // Its JFIF density: 1200 dots an inch.
        jpeg[13] = char(1);
        jpeg[14] = char(1200 >> 8);
        jpeg[15] = char(1200 & 0xFF);
        jpeg[16] = char(1200 >> 8);
        jpeg[17] = char(1200 & 0xFF);
        return jpeg;
    }
    case Made::ProgressivePictureTooLarge: return pictures::manyScanJpeg(QSize(12000, 12000), 1);
    // 200 bytes, and no end chunk to say the rows are all there.
    case Made::PngClaimingAHugePictureWithoutItsEnd: return pictures::pngHeaderAlone(QSize(60000, 60000));
    // A picture of 16 × 16 whose compressed data go on for 2 GB more.
    case Made::PngDataPastItsRows: return pictures::pngWithDataPastRows(QSize(16, 16), qint64(2) << 30);
    // 2.6 million chunks of nothing around a page of 1200 × 1700.
    case Made::PngOfEmptyChunks: return pictures::pngWithEmptyChunks(QSize(1200, 1700), 2600000);
    case Made::GifClaimingAHugeFrame: return pictures::gifClaiming(QSize(4000, 4000), 14);
    // A pixel, and a megabyte of codes each standing for four thousand.
    case Made::GifOfLongCodes: return pictures::gifOfLongCodes(1 << 20);
    case Made::JpegPaddedClaimingAHugePicture: return pictures::jpegPaddedClaiming(QSize(20000, 20000), qint64(3) << 20);
    case Made::Pdf: return QByteArray("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n1 0 obj\n<< /Type /Catalog >>\nendobj\n");
    case Made::Text: return QByteArray("Γνωμάτευση: καμία εικόνα εδώ.\n");
    }
    return {};
}

// A row of decodeTimeStaysNearAnOrdinaryPhoto: its file, why it is refused
// (None: it shows), and what its refusal says and does not.
struct TimedPicture {
    std::function<QByteArray()> make;
    PictureRefusal::Why why = PictureRefusal::Why::TooCostly;
    QStringList said;
    QStringList notSaid;
};

// The times are judged in an optimised build only: under AddressSanitizer the
// client's own row loops are instrumented and the libraries they call are
// not, so a ratio there weighs the sanitizer, not the bound.
#ifdef __SANITIZE_ADDRESS__
constexpr bool kTimesJudged = false;
#else
constexpr bool kTimesJudged = true;
#endif

// The seconds of this thread's CPU time work takes.
double threadSeconds(const std::function<void()> &work)
{
    const qint64 from = threadCpuNanoseconds();
    work();
    return double(threadCpuNanoseconds() - from) / 1e9;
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

// What the photo's decode whole takes in this run, in this thread's
// processor time: the middle of three.
double photoSeconds()
{
    static const double measured = [] {
        std::vector<double> times;
        for (int i = 0; i < 3; ++i)
            times.push_back(threadSeconds([] { decodeImageAtSize(ordinaryPhoto(), QSize(4000, 3000)); }));
        std::sort(times.begin(), times.end());
        return times[1];
    }();
    return measured;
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

    // Every page a scanner writes opens, with the grain of its paper, and
    // shows what it holds within the decode's memory: the rows go by page,
    // each page made once.
    void scansDecodeAndAHostileOneStaysBounded_data()
    {
        QTest::addColumn<QSize>("stored");
        QTest::addColumn<int>("dpi");
        QTest::addColumn<QImage::Format>("depth"); // Format_Invalid: no page, one colour
        QTest::addColumn<PictureFile>("file");
        const std::pair<const char *, PictureFile> eight[] = {{"PNG", PictureFile::Png},
                                                              {"PNG, interlaced", PictureFile::InterlacedPng},
                                                              {"JPEG", PictureFile::Jpeg},
                                                              {"JPEG, progressive", PictureFile::ProgressiveJpeg},
                                                              {"BMP", PictureFile::Bmp},
                                                              {"GIF", PictureFile::Gif}};
        const std::pair<const char *, PictureFile> pngs[] = {{"PNG", PictureFile::Png}, {"PNG, interlaced", PictureFile::InterlacedPng}};
        const auto scans = [&](int dpi, const char *depthName, QImage::Format depth, auto &&files) {
            for (const auto &[fileName, file] : files) {
                // A black and white page is no JPEG.
                if (depth == QImage::Format_Mono && (file == PictureFile::Jpeg || file == PictureFile::ProgressiveJpeg))
                    continue;
                QTest::addRow("A4 at %d dpi, %s %s", dpi, depthName, fileName) << pictures::a4At(dpi) << dpi << depth << file;
            }
        };
        // At 600 dpi in every depth and every format; at 400 and 300 dpi
        // those that took longest there (colour, and 16 bits a channel).
        const std::pair<const char *, PictureFile> slowest[] = {{"PNG", PictureFile::Png},
                                                                {"PNG, interlaced", PictureFile::InterlacedPng},
                                                                {"BMP", PictureFile::Bmp},
                                                                {"GIF", PictureFile::Gif}};
        scans(600, "black and white", QImage::Format_Mono, eight);
        scans(600, "grey", QImage::Format_Grayscale8, eight);
        scans(600, "16-bit grey", QImage::Format_Grayscale16, pngs);
        scans(600, "colour", QImage::Format_RGB32, eight);
        scans(600, "16-bit colour", QImage::Format_RGBX64, pngs);
        scans(400, "16-bit grey", QImage::Format_Grayscale16, pngs);
        scans(400, "colour", QImage::Format_RGB32, slowest);
        scans(400, "16-bit colour", QImage::Format_RGBX64, pngs);
        scans(300, "colour", QImage::Format_RGB32, slowest);
        scans(300, "16-bit colour", QImage::Format_RGBX64, pngs);
        QTest::newRow("A4 at 500 dpi, palette PNG") << pictures::a4At(500) << 500 << QImage::Format_Indexed8 << PictureFile::Png;
        QTest::newRow("GIF of 2400 × 2400") << QSize(2400, 2400) << 0 << QImage::Format_RGB32 << PictureFile::Gif;
        QTest::newRow("GIF of 4200 × 4200") << QSize(4200, 4200) << 0 << QImage::Format_RGB32 << PictureFile::Gif;
        QTest::newRow("camera JPEG turned by its EXIF tag") << QSize(4000, 3000) << 0 << QImage::Format_RGB32 << PictureFile::TurnedJpeg;
        // Held whole at three bytes a pixel, 75 MB.
        QTest::newRow("colour PNG of 5000 × 5000, interlaced, 86 KB")
            << QSize(5000, 5000) << 0 << QImage::Format_Invalid << PictureFile::InterlacedPng;
        // 16 bits a channel beside 8: each opens as its twin does, read at 8
        // bits a channel.
        const std::pair<const char *, QSize> wide[] = {
            {"screenshot of 1920 × 1080", QSize(1920, 1080)}, {"picture of 3840 × 2160", QSize(3840, 2160)}, {"camera photo of 4000 × 3000", QSize(4000, 3000)}};
        for (const auto &[name, size] : wide) {
            QTest::addRow("%s, 16-bit colour PNG", name) << size << 0 << QImage::Format_RGBX64 << PictureFile::Png;
            QTest::addRow("%s, colour PNG", name) << size << 0 << QImage::Format_RGB32 << PictureFile::Png;
        }
        QTest::newRow("screenshot of 1920 × 1080, RGBA64 PNG") << QSize(1920, 1080) << 0 << QImage::Format_RGBA64 << PictureFile::Png;
        QTest::newRow("screenshot of 1920 × 1080, RGBA PNG") << QSize(1920, 1080) << 0 << QImage::Format_ARGB32 << PictureFile::Png;
        QTest::newRow("picture of 3840 × 2160, RGBA PNG") << QSize(3840, 2160) << 0 << QImage::Format_ARGB32 << PictureFile::Png;
    }
    void scansDecodeAndAHostileOneStaysBounded()
    {
        QFETCH(QSize, stored);
        QFETCH(int, dpi);
        QFETCH(QImage::Format, depth);
        QFETCH(PictureFile, file);
        const QSize full = file == PictureFile::TurnedJpeg ? stored.transposed() : stored;
        const QSize target = full.scaled(kShownIn, Qt::KeepAspectRatio);
        QByteArray bytes;
        QImage expected; // the page as it should show
        {
            // What Qt's writers take: 16 bits a channel with alpha as scanPng does not write it.
            const bool qtWrites = depth == QImage::Format_RGBA64 || depth == QImage::Format_ARGB32 || depth == QImage::Format_Indexed8;
            const QImage page = depth == QImage::Format_Invalid ? QImage()
                                : qtWrites                      ? pictures::scannedPage(stored, depth, dpi)
                                                                : grainyPageOf(stored, depth, dpi);
            bytes = qtWrites ? pictures::written(page, "png") : pictureFileOf(page, stored, file);
            QVERIFY(!bytes.isEmpty());
            if (page.isNull()) {
                expected = QImage(target, QImage::Format_RGB32);
                expected.fill(qRgb(0x1B, 0x5B, 0xBB));
            } else {
                const QImage upright = file == PictureFile::TurnedJpeg ? page.transformed(QTransform().rotate(90)) : page;
                expected = upright.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            }
        }

        const double photo = photoSeconds();
        PeakMemory peak(3 * kDecodeBytes, nullptr);
        PictureRefusal refusal;
        QImage decoded;
        const double took = threadSeconds([&] { decoded = decodeImageAtSize(bytes, kShownIn, Qt::KeepAspectRatio, &refusal); });
        const qint64 rise = peak.rise();
        const QString memory = QStringLiteral("memory rose by %1 MB for a file of %2 KB, in %3 times the photo's time")
                                   .arg(rise >> 20)
                                   .arg(bytes.size() >> 10)
                                   .arg(took / photo, 0, 'f', 2);
        qInfo("%s", qPrintable(memory));
        QVERIFY2(!decoded.isNull(), qPrintable(QStringLiteral("not decoded (%1): %2").arg(memory, refusal.text)));
        QCOMPARE(decoded.size(), target);
        QVERIFY(!refusal);
        const int difference = pictures::coarseDifference(decoded, expected);
        QVERIFY2(difference <= 8, qPrintable(QStringLiteral("the page shows %1 levels away from itself").arg(difference)));
        QVERIFY2(rise < kDecodeBytes, qPrintable(memory));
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
        // Texts and comments cost nothing: no reader keeps them.
        QTest::newRow("64 × 64 PNG with zTXt chunks of 77 KB inflating to 79 MB")
            << Made::PngZtxtBomb << QSize(64, 64) << PictureRefusal::Why::None << none << none;
        QTest::newRow("64 × 64 PNG with iTXt chunks of 77 KB inflating to 79 MB")
            << Made::PngItxtBomb << QSize(64, 64) << PictureRefusal::Why::None << none << none;
        QTest::newRow("64 × 64 PNG with zTXt chunks of 1.1 MB inflating to 1.1 GB")
            << Made::PngLargeBomb << QSize(64, 64) << PictureRefusal::Why::None << none << none;
        QTest::newRow("camera JPEG with a comment of 60 KB") << Made::JpegSmallComment << QSize(1200, 900)
                                                             << PictureRefusal::Why::None << none << none;
        QTest::newRow("JPEG with comment segments of 7.5 MB") << Made::JpegLargeComments << QSize(64, 64)
                                                              << PictureRefusal::Why::None << none << none;
        QTest::newRow("JPEG with comment segments of 30 MB") << Made::JpegComments << QSize(64, 64)
                                                             << PictureRefusal::Why::None << none << none;
        QTest::newRow("GIF, its first frame of 100 × 100 on a screen of 120 × 120")
            << Made::GifSmallScreen << QSize(120, 120) << PictureRefusal::Why::None << none << none;
        // The whole screen is built, at a byte a pixel, though the frame says 100 × 100.
        QTest::newRow("GIF, its first frame of 100 × 100 on a screen of 5600 × 5600")
            << Made::GifLargeScreen << QSize(1200, 1200) << PictureRefusal::Why::None << none << none;
        QTest::newRow("colour PNG of 4000 × 4000") << Made::LargePng << QSize(1200, 1200) << PictureRefusal::Why::None << none << none;
        QTest::newRow("colour PNG of 5600 × 5600") << Made::SlowPng << QSize(1200, 1200) << PictureRefusal::Why::None << none << none;
        QTest::newRow("icon saying 16 × 16 around a colour PNG of 5600 × 5600")
            << Made::IcoAroundLargePng << QSize() << PictureRefusal::Why::OtherFormat << QStringList{QStringLiteral("ICO")} << none;
        // Its rows shrunk as they come: the page is never held whole.
        QTest::newRow("colour A4 scan at 600 dpi, BMP")
            << Made::ColourScanBmp << QSize(848, 1200) << PictureRefusal::Why::None << none << none;
        // Held whole at three bytes a pixel, 81 MB.
        QTest::newRow("camera photo of 6000 × 4500, interlaced PNG")
            << Made::InterlacedPhoto << QSize(1200, 900) << PictureRefusal::Why::None << none << none;
        // What no size of it fits is refused at once, with advice that fits
        // what was picked: a scanner's resolution, or a size.
        QTest::newRow("grey A4 scan at 1200 dpi, progressive JPEG")
            << Made::ProgressiveScanTooLarge << QSize() << refused
            << QStringList{QStringLiteral("9921 × 14031 pixel"), QStringLiteral("1200 dpi"), QStringLiteral("στα 400 dpi")} << none;
        QTest::newRow("grey picture of 12000 × 12000, progressive JPEG")
            << Made::ProgressivePictureTooLarge << QSize() << refused
            << QStringList{QStringLiteral("12000 × 12000 pixel"), QStringLiteral("μικρότερες διαστάσεις")} << QStringList{QStringLiteral("dpi")};
        // A pixel whose codes go on for a megabyte: they are not decoded past it.
        QTest::newRow("GIF of a pixel with a megabyte of codes")
            << Made::GifOfLongCodes << QSize(1, 1) << PictureRefusal::Why::None << none << none;
        QTest::newRow("PNG of 1200 × 1700 among 2.6 million empty chunks")
            << Made::PngOfEmptyChunks << QSize(847, 1200) << PictureRefusal::Why::None << none << none;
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
        // With no end chunk to say whether its rows are all there, its data are still far too few.
        QTest::newRow("PNG saying 60000 × 60000 in 200 bytes, without its end")
            << Made::PngClaimingAHugePictureWithoutItsEnd << QSize() << PictureRefusal::Why::Unreadable
            << QStringList{QStringLiteral("60000 × 60000 pixel"), damaged} << QStringList{QStringLiteral("μικρότερες")};
        QTest::newRow("PNG of 16 × 16 whose compressed data go on for 2 GB")
            << Made::PngDataPastItsRows << QSize() << PictureRefusal::Why::Unreadable
            << QStringList{QStringLiteral("16 × 16 pixel"), damaged} << none;
        QTest::newRow("GIF whose frame says 4000 × 4000 in 14 bytes")
            << Made::GifClaimingAHugeFrame << QSize() << PictureRefusal::Why::Unreadable
            << QStringList{QStringLiteral("4000 × 4000 pixel"), damaged} << QStringList{QStringLiteral("μικρότερες")};
        // Its padding is no picture data.
        QTest::newRow("JPEG saying 20000 × 20000 after 3 MB of APP15 segments")
            << Made::JpegPaddedClaimingAHugePicture << QSize() << PictureRefusal::Why::Unreadable
            << QStringList{QStringLiteral("20000 × 20000 pixel"), damaged} << QStringList{QStringLiteral("μικρότερες")};
        QTest::newRow("a PDF") << Made::Pdf << QSize() << PictureRefusal::Why::NotAPicture
                               << QStringList{QStringLiteral("PDF"), QStringLiteral("JPEG ή PNG")} << none;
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
        // The decode's time bound is measured once a process, before what is measured here.
        decodeTimeBound();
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

    // A decode that outlasts its bound, forty ordinary camera photos' time in
    // the processor time of its thread, is stopped there: the picture is said
    // to be too slow to show, with its size and advice that fits why (a
    // scan's resolution, a picture's size, a JPEG's scans or its coding,
    // where a smaller size would not help). Measured against the photo
    // decoded whole in the same run.
    void decodeTimeStaysNearAnOrdinaryPhoto_data()
    {
        QTest::addColumn<TimedPicture>("picture");
        const auto row = [](const char *name, std::function<QByteArray()> make, QStringList said, QStringList notSaid = {}) {
            QTest::newRow(name) << TimedPicture{std::move(make), PictureRefusal::Why::TooCostly, std::move(said), std::move(notSaid)};
        };
        const QString slow = QStringLiteral("αργούσε");
        const QString smaller = QStringLiteral("μικρότερες διαστάσεις");
        const QString ordinaryJpeg = QStringLiteral("απλό JPEG");
        row("colour PNG of 40000 × 40000 in 4.7 MB", [] { return pictures::plainPngOf(QSize(40000, 40000)); },
            {QStringLiteral("40000 × 40000 pixel"), slow, smaller});
        // As a film scanner asked for its finest resolution writes it.
        row("colour A4 scan at 4800 dpi, PNG", [] {
            QByteArray density;
            for (const quint32 v : {quint32(4800 / 0.0254 + 0.5), quint32(4800 / 0.0254 + 0.5)})
                for (int i = 3; i >= 0; --i)
                    density.append(char((v >> (8 * i)) & 0xFF));
            density.append('\1');
            return pictures::withPngChunks(pictures::plainPngOf(pictures::a4At(4800)), pictures::pngChunk("pHYs", density));
        }, {QStringLiteral("39685 × 56126 pixel"), slow, QStringLiteral("4800 dpi"), QStringLiteral("Σαρώστε")}, {smaller});
        // Its scans take the time, not its size: advice of a smaller size
        // would not help, an ordinary JPEG would.
        row("progressive JPEG of 12 MP, 8000 scans more", [] { return pictures::manyScanJpeg(QSize(4000, 3000), 8000); },
            {QStringLiteral("4000 × 3000 pixel"), slow, QStringLiteral("σαρώσεις"), ordinaryJpeg}, {smaller});
        // A camera's 3 MP coded arithmetically, its luma's refinement scan 450
        // times more (a few bytes each, each walking every block's
        // coefficients): 700 KB that take some seventy photos' time.
        row("progressive arithmetic JPEG of 3 MP, its refinement 450 times more",
            [] { return pictures::arithmeticRefinedJpeg(pictures::cameraPhoto(QSize(2000, 1500)), 450); },
            {QStringLiteral("2000 × 1500 pixel"), slow, ordinaryJpeg}, {smaller});
        // What goes on past its picture is not read: a pixel whose codes go
        // on for a megabyte shows at once, and compressed data past the last
        // row are a damaged file, said a row after it.
        QTest::newRow("GIF of a pixel whose codes go on for a megabyte")
            << TimedPicture{[] { return pictures::gifOfLongCodes(1 << 20); }, PictureRefusal::Why::None, {}, {}};
        QTest::newRow("PNG of 16 × 16 whose compressed data go on for 2 GB")
            << TimedPicture{[] { return pictures::pngWithDataPastRows(QSize(16, 16), qint64(2) << 30); }, PictureRefusal::Why::Unreadable,
                            {QStringLiteral("16 × 16 pixel"), QStringLiteral("κατεστραμμένο")}, {}};
    }
    void decodeTimeStaysNearAnOrdinaryPhoto()
    {
        QFETCH(TimedPicture, picture);
        const QByteArray bytes = picture.make();
        QVERIFY(!bytes.isEmpty());
        const double photo = photoSeconds();
        QImage shown;
        PictureRefusal refusal;
        const double took = threadSeconds([&] { shown = decodeImageAtSize(bytes, kShownIn, Qt::KeepAspectRatio, &refusal); });
        const double ratio = took / photo;
        const QString said = QStringLiteral("%1 ms against the photo's %2 ms (%3 times) for a file of %4 KB: %5")
                                 .arg(took * 1000, 0, 'f', 1)
                                 .arg(photo * 1000, 0, 'f', 1)
                                 .arg(ratio, 0, 'f', 2)
                                 .arg(bytes.size() >> 10)
                                 .arg(shown.isNull() ? refusal.text : QStringLiteral("shown"));
        qInfo("%s", qPrintable(said));
        QCOMPARE(refusal.why, picture.why);
        QCOMPARE(shown.isNull(), picture.why != PictureRefusal::Why::None);
        if (picture.why == PictureRefusal::Why::TooCostly)
            QCOMPARE(refusal.cost, PictureRefusal::Cost::Time);
        for (const QString &words : picture.said)
            QVERIFY2(refusal.text.contains(words), qPrintable(refusal.text));
        for (const QString &words : picture.notSaid)
            QVERIFY2(!refusal.text.contains(words), qPrintable(refusal.text));
        // Stopped at its bound at the latest, with room for the measure.
        QVERIFY2(!kTimesJudged || ratio <= 1.5 * kDecodePhotos, qPrintable(said));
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
            << pictures::interlacedPng(QSize(5000, 5000), [](int, int) { return qRgb(0xE0, 0xA0, 0x20); }) << QSize(1024, 1024)
            << QStringList();
        // What its header says its bytes cannot hold is a damaged file, not
        // one to take without a preview; a PDF is to be scanned again.
        const QString damaged = QStringLiteral("κατεστραμμένο");
        QTest::newRow("PNG saying 60000 × 60000 in 200 bytes, without its end")
            << pictures::pngHeaderAlone(QSize(60000, 60000)) << QSize() << QStringList{QStringLiteral("60000 × 60000 pixel"), damaged};
        QTest::newRow("PNG of 16 × 16 whose compressed data go on for 2 GB")
            << pictures::pngWithDataPastRows(QSize(16, 16), qint64(2) << 30) << QSize() << QStringList{QStringLiteral("16 × 16 pixel"), damaged};
        QTest::newRow("GIF whose frame says 4000 × 4000 in 14 bytes")
            << pictures::gifClaiming(QSize(4000, 4000), 14) << QSize() << QStringList{QStringLiteral("4000 × 4000 pixel"), damaged};
        QTest::newRow("JPEG saying 20000 × 20000 after 3 MB of APP15 segments")
            << pictures::jpegPaddedClaiming(QSize(20000, 20000), qint64(3) << 20) << QSize()
            << QStringList{QStringLiteral("20000 × 20000 pixel"), damaged};
        QTest::newRow("a scan saved as PDF") << QByteArray("%PDF-1.4\n1 0 obj\n<< /Type /Catalog >>\nendobj\n") << QSize()
                                             << QStringList{QStringLiteral("PDF"), QStringLiteral("JPEG ή PNG")};
        QTest::newRow("an icon around a PNG, under a PNG's name")
            << pictures::icoAround(pictures::written(plainPicture(QSize(64, 64)), "png"), QSize(64, 64)) << QSize()
            << QStringList{QStringLiteral("ICO")};
        QTest::newRow("camera photo of 12 MP, progressive")
            << cameraPhotoFile(1) << QSize(1024, 768) << QStringList();
        QTest::newRow("camera photo of 12 MP, 4:4:4, progressive")
            << cameraPhotoFile(3) << QSize(1024, 768) << QStringList();
        QTest::newRow("not a picture") << QByteArray("Γνωμάτευση: καμία εικόνα εδώ.\n") << QSize() << QStringList();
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
