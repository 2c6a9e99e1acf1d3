#include "utils/image_decode.h"

#include "utils/image_shrink.h"
#include "utils/picture_structure.h"

#include <QBuffer>
#include <QImageReader>
#include <QMutex>
#include <QTransform>
#include <QtMath>

#include <cmath>
#include <limits>

namespace {

// What a reader holds for each byte of text or profile it inflates: the
// decoder library's copy, Qt's string of it (two bytes a character), its
// simplified copy and the description Qt builds of them all.
constexpr qint64 kMetadataFactor = 10;

// What a picture of size takes at bits a pixel, its rows aligned as QImage keeps them.
qint64 imageBytes(QSize size, int bits)
{
    return (qint64(size.width()) * bits + 31) / 32 * 4 * size.height();
}

qint64 pixelsOf(QSize size) { return qint64(size.width()) * size.height(); }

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

struct DecodePlan {
    bool decoderScales = false; // the decoder builds the picture at target
    qint64 cost = 0;            // what the decode holds at its peak
    qint64 largestPixels = 0;   // the most pixels of one picture the decoder allocates
};

// How the picture s describes is best decoded at target (both as stored),
// and what that costs.
DecodePlan planDecode(const PictureStructure &s, QSize target, bool turned)
{
    const QSize stored = s.stored;
    const bool shrinking = target != stored;
    DecodePlan plan{false, s.metadata * kMetadataFactor + s.working, s.largestPixels};
    if (s.format == PictureFormat::Jpeg) {
        plan.cost += s.coefficients;
        if (shrinking) {
            plan.decoderScales = true;
            // Qt finishes the scale itself, through a copy of 32 bits a pixel.
            const QSize built = jpegScaledSize(stored, target);
            plan.cost += imageBytes(built, s.bits) + imageBytes(built, 32) + imageBytes(target, 32);
            plan.largestPixels = pixelsOf(built);
        } else {
            plan.cost += imageBytes(stored, s.bits);
        }
    } else if (shrinking && s.scalesItself) {
        plan.decoderScales = true;
        // It sums the stored rows of each row it builds.
        plan.cost += imageBytes(target, 32) + qint64(stored.width()) * 24;
        plan.largestPixels = pixelsOf(target);
    } else {
        plan.cost += imageBytes(stored, s.bits);
        if (shrinking)
            plan.cost += imageBytes(target, 32) + kShrinkRowBytes * stored.width();
    }
    // Shown as it is, a picture of fewer bits is still made 32 bits a pixel
    // where it is shown (a pixmap).
    if (!shrinking && s.bits < 32)
        plan.cost += imageBytes(target, 32);
    // The orientation is applied to a copy.
    if (turned)
        plan.cost += imageBytes(target, 32);
    return plan;
}

// Qt's decoders refuse to allocate a picture past the reader's allocation
// limit, which Qt 6.4 counts as four bytes a pixel whatever the depth: set
// to the plan's largest picture while a reader works, so no decoder builds
// more than the plan counted. The limit is the process's: one reader at a time.
class AllocationLimit {
public:
    explicit AllocationLimit(qint64 pixels)
    {
        mutex().lock();
        _before = QImageReader::allocationLimit();
        const qint64 megabytes = (qMax<qint64>(pixels, 1) * 4 + (1 << 20) - 1) >> 20;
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

// A scan states a scanner's resolution and a page's size at it; a camera
// states 72 dpi, or nothing.
bool isScan(const PictureStructure &s, QSize full)
{
    return s.dpi >= 150 && qMax(full.width(), full.height()) <= s.dpi * 18;
}

QString tooCostlyText(const PictureStructure &s, QSize full, qint64 cost)
{
    const QString size = QStringLiteral("%1 × %2 pixel").arg(full.width()).arg(full.height());
    // Texts and profiles that alone spend half of what a decode may: the
    // picture itself is not what is too large.
    if (s.metadata * kMetadataFactor > kDecodeBytes / 2)
        return QStringLiteral("Η εικόνα%1 δεν μπορεί να ανοίξει: τα κείμενα και τα προφίλ χρώματος που τη "
                              "συνοδεύουν πιάνουν πάνω από %2 MB όταν διαβαστούν. Αποθηκεύστε τη ξανά από ένα "
                              "πρόγραμμα εικόνων, χωρίς σχόλια και μεταδεδομένα.")
            .arg(full.isValid() ? QStringLiteral(" (%1)").arg(size) : QString())
            .arg(qMin(s.metadata * kMetadataFactor, kDecodeBytes) >> 20);
    // Each side shrunk by this brings the cost, nearly in proportion to the
    // pixels, within the bound.
    const double shrink = std::sqrt(0.9 * double(kDecodeBytes) / double(qMax(cost, qint64(1))));
    if (isScan(s, full)) {
        int dpi = 75;
        for (int step : {400, 300, 200, 150, 100})
            if (step <= s.dpi * shrink) {
                dpi = step;
                break;
            }
        return QStringLiteral("Η εικόνα είναι πολύ μεγάλη για να ανοίξει: %1, σάρωση στα %2 dpi. Σαρώστε τη σε "
                              "μικρότερη ανάλυση (π.χ. στα %3 dpi).")
            .arg(size)
            .arg(s.dpi)
            .arg(dpi);
    }
    const auto side = [shrink](int pixels) { return qMax(100, int(pixels * shrink) / 100 * 100); };
    return QStringLiteral("Η εικόνα είναι πολύ μεγάλη για να ανοίξει: %1. Αποθηκεύστε τη σε μικρότερες "
                          "διαστάσεις (π.χ. %2 × %3 pixel).")
        .arg(size)
        .arg(side(full.width()))
        .arg(side(full.height()));
}

PictureRefusal unreadable(const PictureStructure &s, QSize full)
{
    const QString format = QString::fromLatin1(formatNameOf(s.format));
    if (!full.isValid())
        return {PictureRefusal::Why::Unreadable, full,
                QStringLiteral("Το αρχείο είναι εικόνα %1 που δεν διαβάζεται: είναι κατεστραμμένο ή δεν είναι "
                               "ολόκληρο.")
                    .arg(format)};
    return {PictureRefusal::Why::Unreadable, full,
            QStringLiteral("Η εικόνα (%1 × %2 pixel, %3) δεν διαβάστηκε: το αρχείο είναι κατεστραμμένο ή δεν "
                           "είναι ολόκληρο.")
                .arg(full.width())
                .arg(full.height())
                .arg(format)};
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
        in.refusal = {PictureRefusal::Why::NotAPicture, {}, {}};
        return in;
    }
    if (s.format == PictureFormat::Other) {
        in.refusal = {PictureRefusal::Why::OtherFormat, {},
                      QStringLiteral("Το αρχείο είναι εικόνα %1, μορφή που δεν ανοίγει εδώ. Αποθηκεύστε τη ως PNG ή "
                                     "JPEG.")
                          .arg(s.otherName)};
        return in;
    }
    in.full = s.stored;
    // Texts past the bound are refused before the decoder inflates them (the
    // walk stops counting there, perhaps before the picture's size).
    if (s.metadata * kMetadataFactor > kDecodeBytes) {
        in.refusal = {PictureRefusal::Why::TooCostly, in.full, tooCostlyText(s, in.full, s.metadata * kMetadataFactor)};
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
        const AllocationLimit limit(s.largestPixels);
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

// The inspected picture decoded at size (see readImageAt) by reader.
QImage decodeInspected(const Inspected &in, QImageReader &reader, QSize size, PictureRefusal *refusal)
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
    const QSize target = across ? shown.transposed() : shown;
    const DecodePlan plan = planDecode(in.s, target, in.turn != QImageIOHandler::TransformationNone);
    if (plan.cost > kDecodeBytes) {
        why = {PictureRefusal::Why::TooCostly, full, tooCostlyText(in.s, full, plan.cost)};
        return QImage();
    }
    if (plan.decoderScales)
        reader.setScaledSize(target);
    QImage image;
    {
        const AllocationLimit limit(plan.largestPixels);
        image = reader.read();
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
    return decodeInspected(in, reader, shownIn(in.full, bound, mode), refusal);
}

QImage decodeImageAtSize(const QByteArray &bytes, QSize bound, Qt::AspectRatioMode mode, PictureRefusal *refusal)
{
    QBuffer source;
    source.setData(bytes);
    source.open(QIODevice::ReadOnly);
    return decodeImageAtSize(&source, bound, mode, refusal);
}
