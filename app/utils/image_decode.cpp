#include "utils/image_decode.h"

#include "utils/image_shrink.h"
#include "utils/picture_structure.h"
#include "utils/png_wide_decode.h"

#include <QBuffer>
#include <QImageIOHandler>
#include <QImageReader>
#include <QMutex>
#include <QTransform>
#include <QtMath>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace {

// What a reader holds for each byte of text or profile it inflates: the
// decoder library's copy, Qt's string of it (two bytes a character), its
// simplified copy and the description Qt builds of them all.
constexpr qint64 kMetadataFactor = 10;

// What a stored pixel of each decoder takes, in thousandths of a pixel of an
// ordinary camera photo decoded whole (a colour JPEG of 12 MP, quality 90,
// 3.4 MB, about 52 ms on one core here), as timed beside one on an idle
// machine; a picture decoded whole counts its shrink. A JPEG's work is the
// bytes libjpeg decodes (a progressive one's dearer), its blocks once for
// each scan that walks them, and the picture it builds; a PNG's or a GIF's,
// its pixels and the bytes it inflates them from. Qt's own readers of PNG,
// BMP and GIF take several times a JPEG's pixel, and libpng's of 16 bits a
// channel read at 8 (png_wide_decode.h) more. tst_picture_decode_bounds
// measures the time what the bound admits takes against such a photo decoded
// in the same run.
constexpr qint64 kJpegSequentialByte = 2500;
constexpr qint64 kJpegProgressiveByte = 5000;
constexpr qint64 kJpegBlockWalk = 2500;
constexpr qint64 kJpegBuiltPixel = 250;
constexpr qint64 kPngByte = 2000;
constexpr qint64 kPngScaledPixel = 3500; // libpng's rows, summed by Qt as they come
constexpr qint64 kPngBitPixel = 650;
constexpr qint64 kPngGreyPixel = 1050;
constexpr qint64 kPngPalettePixel = 1600;
constexpr qint64 kPngGrey16Pixel = 2600;
constexpr qint64 kPngColourPixel = 3500;
constexpr qint64 kPngInterlacedPixel = 4500;
// 16 bits a channel, read by libpng at 8: a picture whose rows inflate
// easily costs by its pixels; one whose low bits are noise, as a camera's
// are, by its bytes besides a lesser cost of its pixels. Whichever is more.
constexpr qint64 kPngWidePixel = 6000;
constexpr qint64 kPngWideAlphaPixel = 7000;
constexpr qint64 kPngWideInflatedPixel = 3000;
constexpr qint64 kPngWideInflatedAlphaPixel = 4500;
constexpr qint64 kPngWideInflatedGreyPixel = 1300;
constexpr qint64 kPngWideByte = 1900;
constexpr qint64 kBmpBitPixel = 600;
constexpr qint64 kBmpBytePixel = 1000;
constexpr qint64 kBmpColourPixel = 5000;
constexpr qint64 kGifPixel = 7500;
constexpr qint64 kGifByte = 2500;

// A header's numbers can be any: what is counted from them stops here, far
// past every bound, where sums and weights of it still fit in a qint64.
constexpr qint64 kCountedAtMost = qint64(1) << 40;

// What a picture of size takes at bits a pixel, its rows aligned as QImage keeps them.
qint64 imageBytes(QSize size, int bits)
{
    const qint64 row = (qint64(size.width()) * bits + 31) / 32 * 4;
    if (size.height() > 0 && row > kCountedAtMost / size.height())
        return kCountedAtMost;
    return row * size.height();
}

qint64 pixelsOf(QSize size) { return std::min(qint64(size.width()) * size.height(), kCountedAtMost); }

const char *formatNameOf(PictureFormat format)
{
    switch (format) {
    case PictureFormat::Png: return "PNG";
    case PictureFormat::Jpeg: return "JPEG";
    case PictureFormat::Gif: return "GIF";
    case PictureFormat::Bmp: return "BMP";
    default: return "";
    }
}

// The size Qt's JPEG decoder builds for target: the stored size times M/8,
// M the least that keeps it at least as large as target.
QSize jpegScaledSize(QSize stored, QSize target)
{
    const double factor = qMin(double(stored.width()) / target.width(), double(stored.height()) / target.height());
    const int eighths = qBound(1, qCeil(8 / factor), 8);
    return QSize((stored.width() * eighths + 7) / 8, (stored.height() * eighths + 7) / 8);
}

// What a decoder that builds the picture whole walks, for each stored pixel.
qint64 wholePixelWork(const PictureStructure &s)
{
    switch (s.format) {
    case PictureFormat::Png:
        if (s.bits == 1)
            return kPngBitPixel;
        if (s.bits == 8)
            return s.palette ? kPngPalettePixel : kPngGreyPixel;
        return s.interlaced ? kPngInterlacedPixel : kPngColourPixel;
    case PictureFormat::Bmp:
        return s.bits == 1 ? kBmpBitPixel : s.bits == 8 ? kBmpBytePixel : kBmpColourPixel;
    case PictureFormat::Gif:
        return kGifPixel;
    default:
        return kBmpColourPixel;
    }
}

// What a decoder that builds the picture whole walks: its stored pixels and
// the bytes it inflates or unpacks them from.
qint64 wholeWork(const PictureStructure &s)
{
    const qint64 pixels = pixelsOf(s.stored);
    if (s.wideChannels) {
        const bool grey = s.bits == 8;
        const qint64 byPixels = pixels * (grey ? kPngGrey16Pixel : s.wideAlpha ? kPngWideAlphaPixel : kPngWidePixel);
        const qint64 inflated = grey ? kPngWideInflatedGreyPixel : s.wideAlpha ? kPngWideInflatedAlphaPixel : kPngWideInflatedPixel;
        return std::max(byPixels, pixels * inflated + s.codedBytes * kPngWideByte);
    }
    const qint64 byteWork = s.format == PictureFormat::Png ? kPngByte : s.format == PictureFormat::Gif ? kGifByte : 0;
    return pixels * wholePixelWork(s) + s.codedBytes * byteWork;
}

struct DecodePlan {
    bool decoderScales = false; // the decoder builds the picture at target
    QSize built;                // the picture the decoder allocates
    qint64 cost = 0;            // what the decode holds at its peak
    qint64 work = 0;            // what it walks, in thousandths of a photo's pixel
};

// How the picture s describes is best decoded at target (both as stored),
// and what that costs.
DecodePlan planDecode(const PictureStructure &s, QSize target, bool turned)
{
    const QSize stored = s.stored;
    const bool shrinking = target != stored;
    DecodePlan plan;
    plan.built = stored;
    const qint64 texts = s.metadata * kMetadataFactor;
    if (s.format == PictureFormat::Jpeg) {
        plan.decoderScales = shrinking;
        plan.built = shrinking ? jpegScaledSize(stored, target) : stored;
        // libjpeg's coefficients and rows go once the picture is built,
        // before Qt scales it to target (a grey one through a copy of 32
        // bits a pixel).
        const qint64 decoding = s.coefficients + s.working + imageBytes(plan.built, s.bits);
        const qint64 scaling = plan.built == target ? 0
                                                    : imageBytes(plan.built, s.bits) + (s.bits == 32 ? 0 : imageBytes(plan.built, 32)) +
                                                          imageBytes(target, 32);
        plan.cost = texts + qMax(decoding, scaling);
        plan.work = s.codedBytes * (s.coefficients > 0 ? kJpegProgressiveByte : kJpegSequentialByte) +
                    s.blockWalks * kJpegBlockWalk + pixelsOf(plan.built) * kJpegBuiltPixel;
    } else if (shrinking && s.scalesItself) {
        plan.decoderScales = true;
        plan.built = target;
        // It sums the stored rows of each row it builds.
        plan.cost = texts + s.working + imageBytes(target, 32) + qint64(stored.width()) * 24;
        plan.work = pixelsOf(stored) * kPngScaledPixel + s.codedBytes * kPngByte;
    } else {
        plan.cost = texts + s.working + imageBytes(stored, s.bits);
        if (shrinking)
            plan.cost += imageBytes(target, 32) + kShrinkRowBytes * stored.width();
        plan.work = wholeWork(s);
    }
    // Shown as it is, a picture of another depth is still made 32 bits a
    // pixel where it is shown (a pixmap).
    if (!shrinking && s.bits != 32)
        plan.cost += imageBytes(target, 32);
    // The orientation is applied to a copy.
    if (turned)
        plan.cost += imageBytes(target, 32);
    return plan;
}

bool withinDecodeBounds(const DecodePlan &plan) { return plan.cost <= kDecodeBytes && plan.work <= kDecodeWork * 1000; }

// Qt's decoders refuse to allocate a picture past the reader's allocation
// limit, which Qt 6 counts at the depth of the format it allocates, though
// never below 32 bits a pixel (QImageIOHandler::allocateImage): set for each
// read to what it counts for the picture the plan has the decoder build, so
// no decoder builds more than the plan counted. The limit is the process's:
// one reader at a time.
class AllocationLimit {
public:
    explicit AllocationLimit(qint64 bytes)
    {
        mutex().lock();
        _before = QImageReader::allocationLimit();
        const qint64 megabytes = qMax<qint64>(1, (bytes + (1 << 20) - 1) >> 20);
        QImageReader::setAllocationLimit(int(qMin<qint64>(megabytes, std::numeric_limits<int>::max())));
    }
    ~AllocationLimit()
    {
        QImageReader::setAllocationLimit(_before);
        mutex().unlock();
    }
    AllocationLimit(const AllocationLimit &) = delete;
    AllocationLimit &operator=(const AllocationLimit &) = delete;

private:
    static QMutex &mutex()
    {
        static QMutex m;
        return m;
    }
    int _before = 0;
};

// What Qt's allocation limit counts for a picture of size in format (or, where
// the reader does not tell its format before it reads, of bits a pixel).
qint64 countedByQt(QSize size, QImage::Format format, int bits)
{
    const int depth = format == QImage::Format_Invalid ? bits : QImage::toPixelFormat(format).bitsPerPixel();
    return imageBytes(size, qMax(32, depth));
}

// A scan states a scanner's resolution and a page's size at it; a camera
// states 72 dpi, or nothing.
bool isScan(const PictureStructure &s, QSize full)
{
    return s.dpi >= 150 && qMax(full.width(), full.height()) <= s.dpi * 18;
}

QString pictureSizeText(QSize size) { return QStringLiteral("%1 × %2 pixel").arg(size.width()).arg(size.height()); }

// The refusal of a picture whose decode would take need where bound is all
// it may: its size, and advice that fits it.
PictureRefusal tooCostly(const PictureStructure &s, QSize full, PictureRefusal::Cost cost, double need, double bound)
{
    PictureRefusal refusal{PictureRefusal::Why::TooCostly, cost, full, {}};
    if (cost == PictureRefusal::Cost::Texts) {
        refusal.text = QStringLiteral("Η εικόνα%1 δεν μπορεί να ανοίξει: τα κείμενα και τα προφίλ χρώματος που τη "
                                      "συνοδεύουν πιάνουν πάνω από %2 MB όταν διαβαστούν. Αποθηκεύστε τη ξανά από ένα "
                                      "πρόγραμμα εικόνων, χωρίς σχόλια και μεταδεδομένα.")
                           .arg(full.isValid() ? QStringLiteral(" (%1)").arg(pictureSizeText(full)) : QString())
                           .arg(qMin(s.metadata * kMetadataFactor, kDecodeBytes) >> 20);
        return refusal;
    }
    const QString opening = cost == PictureRefusal::Cost::Time ? QStringLiteral("Η εικόνα θα αργούσε πολύ να ανοίξει")
                                                               : QStringLiteral("Η εικόνα είναι πολύ μεγάλη για να ανοίξει");
    // Each side shrunk by this brings the cost, nearly in proportion to the
    // pixels, within the bound.
    const double shrink = std::sqrt(0.9 * bound / qMax(need, 1.0));
    if (isScan(s, full)) {
        int dpi = 75;
        for (int step : {400, 300, 200, 150, 100})
            if (step <= s.dpi * shrink) {
                dpi = step;
                break;
            }
        refusal.text = QStringLiteral("%1: %2, σάρωση στα %3 dpi. Σαρώστε τη σε μικρότερη ανάλυση (π.χ. στα %4 dpi).")
                           .arg(opening, pictureSizeText(full))
                           .arg(s.dpi)
                           .arg(dpi);
        return refusal;
    }
    const auto side = [shrink](int pixels) { return qMax(100, int(pixels * shrink) / 100 * 100); };
    refusal.text = QStringLiteral("%1: %2. Αποθηκεύστε τη σε μικρότερες διαστάσεις (π.χ. %3).")
                       .arg(opening, pictureSizeText(full), pictureSizeText(QSize(side(full.width()), side(full.height()))));
    return refusal;
}

// A JPEG whose scans, not its size, take the time: what it walks once over
// is well within the bound.
PictureRefusal tooManyScans(const PictureStructure &s, QSize full)
{
    return {PictureRefusal::Why::TooCostly, PictureRefusal::Cost::Time, full,
            QStringLiteral("Η εικόνα (%1) θα αργούσε πολύ να ανοίξει: είναι JPEG αποθηκευμένο σε %2 διαδοχικές σαρώσεις "
                           "(progressive). Αποθηκεύστε τη ξανά ως απλό JPEG από ένα πρόγραμμα εικόνων.")
                .arg(pictureSizeText(full))
                .arg(s.scans)};
}

PictureRefusal unreadable(const PictureStructure &s, QSize full)
{
    const QString format = QString::fromLatin1(formatNameOf(s.format));
    if (!full.isValid())
        return {PictureRefusal::Why::Unreadable, PictureRefusal::Cost::None, full,
                QStringLiteral("Το αρχείο είναι εικόνα %1 που δεν διαβάζεται: είναι κατεστραμμένο ή δεν είναι "
                               "ολόκληρο.")
                    .arg(format)};
    return {PictureRefusal::Why::Unreadable, PictureRefusal::Cost::None, full,
            QStringLiteral("Η εικόνα (%1, %2) δεν διαβάστηκε: το αρχείο είναι κατεστραμμένο ή δεν είναι ολόκληρο.")
                .arg(pictureSizeText(full), format)};
}

// The picture on device as the client would read it, before any decoder has
// read more than its header: its structure, its turn and its size as shown;
// a refusal when it is not to be read at all.
struct Inspected {
    PictureStructure s;
    QImageIOHandler::Transformations turn = QImageIOHandler::TransformationNone;
    QSize full;
    PictureRefusal refusal;
};

Inspected inspect(QIODevice *device, QImageReader &reader)
{
    Inspected in;
    // Inflating texts past what any decode may spend tells nothing more.
    in.s = readPictureStructure(device, kDecodeBytes / kMetadataFactor + 1);
    const PictureStructure &s = in.s;
    if (s.format == PictureFormat::None) {
        in.refusal = {PictureRefusal::Why::NotAPicture, PictureRefusal::Cost::None, {}, {}};
        return in;
    }
    if (s.format == PictureFormat::Other) {
        in.refusal = {PictureRefusal::Why::OtherFormat, PictureRefusal::Cost::None, {},
                      QStringLiteral("Το αρχείο είναι εικόνα %1, μορφή που δεν ανοίγει εδώ. Αποθηκεύστε τη ως PNG ή "
                                     "JPEG.")
                          .arg(s.otherName)};
        return in;
    }
    in.full = s.stored;
    // Bytes that cannot be the picture they describe go to no decoder.
    if (s.damaged) {
        in.refusal = unreadable(s, s.stored.isValid() && !s.stored.isEmpty() ? s.stored : QSize());
        return in;
    }
    // Texts past the bound are refused before the decoder inflates them (the
    // walk stops counting there, perhaps before the picture's size).
    if (s.metadata * kMetadataFactor > kDecodeBytes) {
        in.refusal = tooCostly(s, in.full, PictureRefusal::Cost::Texts, 0, 0);
        return in;
    }
    if (!s.stored.isValid() || s.stored.isEmpty()) {
        in.refusal = unreadable(s, QSize());
        return in;
    }
    // The decoder of the format the content is, whatever the file is called,
    // from the picture's start wherever an earlier reader left the device.
    device->seek(0);
    reader.setDevice(device);
    reader.setFormat(QByteArray(formatNameOf(s.format)).toLower());
    reader.setAutoDetectImageFormat(false);
    reader.setAutoTransform(false);
    if (s.format == PictureFormat::Jpeg) {
        const AllocationLimit limit(imageBytes(s.stored, 32));
        in.turn = reader.transformation();
    }
    if (in.turn.testFlag(QImageIOHandler::TransformationRotate90))
        in.full = in.full.transposed();
    return in;
}

// image turned as the reader's orientation says, in the order Qt applies it.
QImage turnedAs(QImage image, QImageIOHandler::Transformations turn)
{
    if (turn.testFlag(QImageIOHandler::TransformationMirror) || turn.testFlag(QImageIOHandler::TransformationFlip))
        image = image.mirrored(turn.testFlag(QImageIOHandler::TransformationMirror),
                               turn.testFlag(QImageIOHandler::TransformationFlip));
    if (turn.testFlag(QImageIOHandler::TransformationRotate90))
        image = image.transformed(QTransform().rotate(90));
    return image;
}

// The size that shows a picture of full in bound; full when it is smaller.
QSize shownIn(QSize full, QSize bound, Qt::AspectRatioMode mode)
{
    if (!full.isValid() || full.isEmpty() || !bound.isValid() || bound.isEmpty())
        return full;
    const QSize scaled = full.scaled(bound, mode).expandedTo(QSize(1, 1));
    return qint64(scaled.width()) * scaled.height() < qint64(full.width()) * full.height() ? scaled : full;
}

// How a JPEG that does not fit the bounds at target (as stored) fits them
// decoded smaller: at the largest DCT scale below the one target takes that
// does, the picture as libjpeg builds it there. Nothing when none does.
std::optional<std::pair<QSize, DecodePlan>> smallerJpeg(const PictureStructure &s, QSize target, bool turned)
{
    const QSize stored = s.stored;
    const int taken = qRound(8.0 * jpegScaledSize(stored, target).width() / stored.width());
    for (int eighths = qMin(taken, 8) - 1; eighths >= 1; --eighths) {
        // No larger than M/8 on either side, so libjpeg takes M itself.
        const QSize smaller(qMax(1, stored.width() * eighths / 8), qMax(1, stored.height() * eighths / 8));
        const DecodePlan plan = planDecode(s, smaller, turned);
        if (withinDecodeBounds(plan))
            return std::make_pair(smaller, plan);
    }
    return std::nullopt;
}

// The inspected picture decoded at size (see readImageAt) by reader; a JPEG
// too costly there decoded smaller when smallerWithin is set.
QImage decodeInspected(const Inspected &in, QImageReader &reader, QSize size, PictureRefusal *refusal,
                       bool smallerWithin = false)
{
    PictureRefusal ignored;
    PictureRefusal &why = refusal ? *refusal : ignored;
    why = in.refusal;
    if (why)
        return QImage();
    const QSize full = in.full;
    const bool smaller = size.isValid() && !size.isEmpty() && size != full && size.width() <= full.width() &&
                         size.height() <= full.height();
    const QSize shown = smaller ? size : full;
    // The decoder works on the picture as stored, before it is turned.
    const bool across = in.turn.testFlag(QImageIOHandler::TransformationRotate90);
    const bool turned = in.turn != QImageIOHandler::TransformationNone;
    QSize target = across ? shown.transposed() : shown;
    DecodePlan plan = planDecode(in.s, target, turned);
    if (!withinDecodeBounds(plan) && smallerWithin && in.s.format == PictureFormat::Jpeg) {
        if (const auto fits = smallerJpeg(in.s, target, turned)) {
            target = fits->first;
            plan = fits->second;
        }
    }
    if (plan.cost > kDecodeBytes) {
        // Texts and profiles that alone spend half of what a decode may: the
        // picture itself is not what is too large.
        const bool texts = in.s.metadata * kMetadataFactor > kDecodeBytes / 2;
        why = tooCostly(in.s, full, texts ? PictureRefusal::Cost::Texts : PictureRefusal::Cost::Memory, double(plan.cost),
                        double(kDecodeBytes));
        return QImage();
    }
    if (plan.work > kDecodeWork * 1000) {
        // A JPEG whose scans walking its blocks again and again take half
        // of what it may: its scans are what takes the time, not its size.
        const bool scans = in.s.format == PictureFormat::Jpeg && (in.s.blockWalks - in.s.blocks) * kJpegBlockWalk * 2 > kDecodeWork * 1000;
        why = scans ? tooManyScans(in.s, full)
                    : tooCostly(in.s, full, PictureRefusal::Cost::Time, double(plan.work), double(kDecodeWork) * 1000);
        return QImage();
    }
    // The format Qt builds the picture in, as its reader tells it from the
    // header; taken as a number, since a reader whose header failed may tell
    // one that is none.
    const int told = reader.imageFormat();
    const QImage::Format format = told > QImage::Format_Invalid && told < QImage::NImageFormats ? QImage::Format(told) : QImage::Format_Invalid;
    if (plan.decoderScales)
        reader.setScaledSize(target);
    QImage image;
    bool refusedByLimit = false;
    if (in.s.wideChannels) {
        image = decodeWidePng(reader.device());
    } else {
        const AllocationLimit limit(countedByQt(plan.built, format, in.s.bits));
        image = reader.read();
        // A read the limit refused is one Qt's own check refuses now.
        QImage probe;
        refusedByLimit = image.isNull() && format != QImage::Format_Invalid &&
                         !QImageIOHandler::allocateImage(plan.built, format, &probe);
    }
    if (refusedByLimit) {
        const double counted = double(countedByQt(plan.built, format, in.s.bits));
        why = tooCostly(in.s, full, PictureRefusal::Cost::Memory, double(plan.cost) + counted, double(kDecodeBytes));
        return QImage();
    }
    if (image.isNull()) {
        why = unreadable(in.s, full);
        return image;
    }
    if (image.size() != target)
        image = shrunkImage(image, target);
    return turnedAs(std::move(image), in.turn);
}

} // namespace

QString previewLeftOutText(const PictureRefusal &refusal)
{
    const QString picture = refusal.size.isValid() ? QStringLiteral("η εικόνα (%1)").arg(pictureSizeText(refusal.size))
                                                   : QStringLiteral("η εικόνα");
    switch (refusal.cost) {
    case PictureRefusal::Cost::Time:
        return QStringLiteral("Χωρίς προεπισκόπηση: %1 θα χρειαζόταν πολύ χρόνο για να εμφανιστεί.").arg(picture);
    case PictureRefusal::Cost::Texts:
        return QStringLiteral("Χωρίς προεπισκόπηση: τα κείμενα και τα προφίλ χρώματος που συνοδεύουν %1 χρειάζονται "
                              "περισσότερη μνήμη από όση διατίθεται.")
            .arg(refusal.size.isValid() ? QStringLiteral("την εικόνα (%1)").arg(pictureSizeText(refusal.size))
                                        : QStringLiteral("την εικόνα"));
    default:
        return QStringLiteral("Χωρίς προεπισκόπηση: %1 χρειάζεται για να εμφανιστεί περισσότερη μνήμη από όση "
                              "διατίθεται.")
            .arg(picture);
    }
}

QSize imageSizeOf(QIODevice *device)
{
    QImageReader reader;
    const Inspected in = inspect(device, reader);
    return in.refusal.why == PictureRefusal::Why::None || in.refusal.why == PictureRefusal::Why::TooCostly ? in.full : QSize();
}

QSize imageSizeOf(const QByteArray &bytes)
{
    QBuffer source;
    source.setData(bytes);
    source.open(QIODevice::ReadOnly);
    return imageSizeOf(&source);
}

QImage readImageAt(QIODevice *device, QSize size, PictureRefusal *refusal)
{
    QImageReader reader;
    return decodeInspected(inspect(device, reader), reader, size, refusal);
}

QImage decodeImageAtSize(QIODevice *device, QSize bound, Qt::AspectRatioMode mode, PictureRefusal *refusal)
{
    QImageReader reader;
    const Inspected in = inspect(device, reader);
    return decodeInspected(in, reader, shownIn(in.full, bound, mode), refusal, true);
}

QImage decodeImageAtSize(const QByteArray &bytes, QSize bound, Qt::AspectRatioMode mode, PictureRefusal *refusal)
{
    QBuffer source;
    source.setData(bytes);
    source.open(QIODevice::ReadOnly);
    return decodeImageAtSize(&source, bound, mode, refusal);
}
