#include "utils/image_decode.h"

#include <QBuffer>
#include <QColorSpace>
#include <QImageReader>
#include <QTransform>
#include <QtMath>

#include <array>
#include <optional>
#include <vector>

namespace {

// The rows of a picture decoded whole that are widened to 32 bits at a time
// while it is shrunk.
constexpr int kBandRows = 16;

// What a picture of size takes at bits a pixel, its rows aligned as QImage keeps them.
qint64 imageBytes(QSize size, int bits)
{
    return (qint64(size.width()) * bits + 31) / 32 * 4 * size.height();
}

// A decoder that does not tell the format it builds builds 32 bits a pixel (GIF does).
int bitsOf(QImage::Format format)
{
    return format == QImage::Format_Invalid ? 32 : int(QImage::toPixelFormat(format).bitsPerPixel());
}

// Runs read on the reader's device from the picture's start, and puts the
// device back where the decoder left it. Nothing on a device that cannot go back.
template <typename Read>
auto fromStart(QIODevice *device, Read read) -> decltype(read(device))
{
    if (!device || device->isSequential())
        return {};
    const qint64 at = device->pos();
    auto result = device->seek(0) ? read(device) : decltype(read(device)){};
    device->seek(at);
    return result;
}

// Whether a PNG is stored interlaced: Qt's decoder then builds it whole, as it
// does any but a colour one. Unknown counts as interlaced.
bool pngInterlaced(QIODevice *device)
{
    const QByteArray head = fromStart(device, [](QIODevice *d) { return d->read(29); });
    return head.size() < 29 || head.mid(12, 4) != "IHDR" || head.at(28) != 0;
}

// The bytes libjpeg holds for a JPEG's coefficients: none for one decoded in
// one sequential scan; for a progressive one, or one whose first scan does
// not carry every component, those of the whole picture, two bytes a sample
// in blocks of 8 × 8. -1 when the header does not read.
qint64 jpegCoefficientBytes(QIODevice *device)
{
    return fromStart(device, [](QIODevice *d) -> std::optional<qint64> {
        const auto byte = [d]() -> int {
            char c = 0;
            return d->getChar(&c) ? int(uchar(c)) : -1;
        };
        if (byte() != 0xFF || byte() != 0xD8)
            return std::nullopt;
        struct Component {
            int h = 1;
            int v = 1;
        };
        std::vector<Component> components;
        int width = 0;
        int height = 0;
        bool progressive = false;
        for (;;) {
            // libjpeg passes over stray bytes before a marker.
            int marker = 0;
            while ((marker = byte()) != 0xFF)
                if (marker < 0)
                    return std::nullopt;
            while ((marker = byte()) == 0xFF) {
            }
            if (marker < 0 || marker == 0xD9)
                return std::nullopt;
            if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8))
                continue;
            const QByteArray size = d->read(2);
            if (size.size() < 2)
                return std::nullopt;
            const int length = (uchar(size[0]) << 8 | uchar(size[1])) - 2;
            if (length < 0)
                return std::nullopt;
            const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
            if (frame || marker == 0xDA) {
                const QByteArray s = d->read(length);
                if (s.size() < 1)
                    return std::nullopt;
                if (marker == 0xDA) {
                    if (components.empty() || width <= 0 || height <= 0)
                        return std::nullopt;
                    if (!progressive && int(uchar(s[0])) >= int(components.size()))
                        return qint64(0);
                    int hMax = 1;
                    int vMax = 1;
                    for (const Component &c : components) {
                        hMax = qMax(hMax, c.h);
                        vMax = qMax(vMax, c.v);
                    }
                    qint64 bytes = 0;
                    for (const Component &c : components) {
                        const qint64 across = (qint64(width) * c.h + 8 * hMax - 1) / (8 * hMax);
                        const qint64 down = (qint64(height) * c.v + 8 * vMax - 1) / (8 * vMax);
                        bytes += (across + c.h - 1) / c.h * c.h * ((down + c.v - 1) / c.v * c.v) * 128;
                    }
                    return bytes;
                }
                if (s.size() < 6)
                    return std::nullopt;
                progressive = (marker & 0x03) == 0x02;
                height = uchar(s[1]) << 8 | uchar(s[2]);
                width = uchar(s[3]) << 8 | uchar(s[4]);
                const int count = uchar(s[5]);
                if (s.size() < 6 + 3 * count)
                    return std::nullopt;
                components.clear();
                for (int i = 0; i < count; ++i) {
                    const int factors = uchar(s[6 + 3 * i + 1]);
                    components.push_back({qMax(1, factors >> 4), qMax(1, factors & 0x0F)});
                }
            } else if (!d->seek(d->pos() + length)) {
                return std::nullopt;
            }
        }
    }).value_or(-1);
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
};

// How the reader's picture, stored at stored, is best decoded at target
// (both as stored), and what that costs.
DecodePlan planDecode(QImageReader &reader, QSize stored, QSize target)
{
    DecodePlan plan;
    const QByteArray format = reader.format();
    const int bits = bitsOf(reader.imageFormat());
    const bool shrinking = target != stored;
    if (format == "jpeg") {
        const qint64 coefficients = jpegCoefficientBytes(reader.device());
        // A header that does not read: three full components' worth.
        plan.cost = coefficients >= 0 ? coefficients : imageBytes(stored, 48);
        if (shrinking) {
            plan.decoderScales = true;
            // Qt finishes the scale itself, through a copy of 32 bits a pixel.
            const QSize built = jpegScaledSize(stored, target);
            plan.cost += imageBytes(built, bits) + imageBytes(built, 32) + imageBytes(target, 32);
        } else {
            plan.cost += imageBytes(stored, bits);
        }
    } else if (format == "png" && shrinking && bits == 32 && !pngInterlaced(reader.device())) {
        plan.decoderScales = true;
        // It sums the stored rows of each row it builds.
        plan.cost = imageBytes(target, 32) + qint64(stored.width()) * 24;
    } else {
        plan.cost = imageBytes(stored, bits);
        if (shrinking)
            plan.cost += imageBytes(target, 32) + qint64(stored.width()) * 4 * (kBandRows + 4);
    }
    // The orientation is applied to a copy.
    if (reader.transformation() != QImageIOHandler::TransformationNone)
        plan.cost += imageBytes(target, 32);
    return plan;
}

// The row out holds as a row of the shrunk picture: sums over its source
// rows, weighted, averaged across its share of each column.
void putRow(QImage &out, int row, const std::vector<quint32> &sums, qint64 sourceWidth, qint64 rowWeight)
{
    auto *line = reinterpret_cast<QRgb *>(out.scanLine(row));
    const qint64 width = out.width();
    const quint64 total = quint64(sourceWidth) * quint64(rowWeight);
    std::array<quint64, 4> pixel{};
    int x = 0;
    for (qint64 column = 0; column < sourceWidth; ++column) {
        qint64 from = column * width;
        const qint64 to = from + width;
        while (from < to) {
            const qint64 end = (x + 1) * sourceWidth;
            const qint64 weight = qMin(to, end) - from;
            for (int c = 0; c < 4; ++c)
                pixel[c] += quint64(weight) * sums[column * 4 + c];
            from += weight;
            if (from == end) {
                const auto mean = [&](int c) { return int((pixel[c] + total / 2) / total); };
                line[x++] = qRgba(mean(1), mean(2), mean(3), mean(0));
                pixel.fill(0);
            }
        }
    }
}

// source at size, each pixel the average of the area it covers, as a smooth
// scale gives; the source is widened to 32 bits only a band of rows at a time.
QImage shrunk(const QImage &source, QSize size)
{
    const QImage::Format wide = source.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    QImage out(size, wide);
    if (out.isNull())
        return out;
    out.setColorSpace(source.colorSpace());
    const qint64 width = source.width();
    const qint64 height = source.height();
    const qint64 rows = size.height();
    std::vector<quint32> sums(size_t(width) * 4, 0);
    int row = 0;
    for (int top = 0; top < height; top += kBandRows) {
        const int count = int(qMin<qint64>(kBandRows, height - top));
        QImage view(source.constScanLine(top), int(width), count, source.bytesPerLine(), source.format());
        view.setColorTable(source.colorTable());
        const QImage band = view.convertToFormat(wide);
        for (int r = 0; r < count; ++r) {
            const auto *line = reinterpret_cast<const QRgb *>(band.constScanLine(r));
            // Source row y spans [y·rows, (y + 1)·rows), a row of out height of those.
            qint64 from = (top + r) * rows;
            const qint64 to = from + rows;
            while (from < to) {
                const qint64 end = (row + 1) * height;
                const quint32 weight = quint32(qMin(to, end) - from);
                for (qint64 x = 0; x < width; ++x) {
                    const QRgb p = line[x];
                    quint32 *s = &sums[x * 4];
                    s[0] += weight * quint32(qAlpha(p));
                    s[1] += weight * quint32(qRed(p));
                    s[2] += weight * quint32(qGreen(p));
                    s[3] += weight * quint32(qBlue(p));
                }
                from += weight;
                if (from == end) {
                    putRow(out, row++, sums, width, height);
                    std::fill(sums.begin(), sums.end(), 0);
                }
            }
        }
    }
    return out;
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

} // namespace

QSize imageSizeOf(QImageReader &reader)
{
    const QSize stored = reader.size();
    return reader.transformation().testFlag(QImageIOHandler::TransformationRotate90) ? stored.transposed() : stored;
}

QSize imageSizeOf(const QByteArray &bytes)
{
    QBuffer source;
    source.setData(bytes);
    source.open(QIODevice::ReadOnly);
    QImageReader reader(&source);
    return imageSizeOf(reader);
}

QImage readImageAt(QImageReader &reader, QSize size, QSize *tooLarge)
{
    const QSize full = imageSizeOf(reader);
    if (!full.isValid() || full.isEmpty())
        return QImage();
    const bool smaller = size.isValid() && !size.isEmpty() && size != full && size.width() <= full.width() &&
                         size.height() <= full.height();
    const QSize shown = smaller ? size : full;
    const QImageIOHandler::Transformations turn = reader.transformation();
    // The decoder works on the picture as stored, before it is turned.
    const bool across = turn.testFlag(QImageIOHandler::TransformationRotate90);
    const QSize stored = across ? full.transposed() : full;
    const QSize target = across ? shown.transposed() : shown;
    const DecodePlan plan = planDecode(reader, stored, target);
    if (plan.cost > kDecodeBytes) {
        if (tooLarge)
            *tooLarge = full;
        return QImage();
    }
    reader.setAutoTransform(false);
    if (plan.decoderScales)
        reader.setScaledSize(target);
    QImage image = reader.read();
    if (image.isNull())
        return image;
    if (image.size() != target)
        image = shrunk(image, target);
    return turnedAs(std::move(image), turn);
}

QImage decodeImageAtSize(QImageReader &reader, QSize bound, Qt::AspectRatioMode mode, QSize *tooLarge)
{
    return readImageAt(reader, shownIn(imageSizeOf(reader), bound, mode), tooLarge);
}

QImage decodeImageAtSize(const QByteArray &bytes, QSize bound, Qt::AspectRatioMode mode, QSize *tooLarge)
{
    QBuffer source;
    source.setData(bytes);
    source.open(QIODevice::ReadOnly);
    QImageReader reader(&source);
    return decodeImageAtSize(reader, bound, mode, tooLarge);
}

QString imageTooLargeText(QSize size)
{
    return QStringLiteral("Η εικόνα είναι πολύ μεγάλη για να ανοίξει: %1 × %2 pixel. Αποθηκεύστε τη σε μικρότερη "
                          "ανάλυση (π.χ. σάρωση στα 300 dpi).")
        .arg(size.width())
        .arg(size.height());
}
