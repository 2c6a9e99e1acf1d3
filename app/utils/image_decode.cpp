#include "utils/image_decode.h"

#include <QBuffer>
#include <QImageReader>

namespace {

// The size that shows a picture of full in bound; full when it is smaller.
QSize shownIn(QSize full, QSize bound, Qt::AspectRatioMode mode)
{
    if (!full.isValid() || full.isEmpty() || !bound.isValid() || bound.isEmpty())
        return full;
    const QSize scaled = full.scaled(bound, mode).expandedTo(QSize(1, 1));
    return qint64(scaled.width()) * scaled.height() < qint64(full.width()) * full.height() ? scaled : full;
}

// Whether the reader may build its picture at size: at the size stored, by a
// decoder that scales, or whole within the bound.
bool decodesWithinBound(QImageReader &reader, QSize full, QSize size)
{
    if (!full.isValid())
        return false;
    if (size == full || reader.supportsOption(QImageIOHandler::ScaledSize))
        return true;
    // Scaled smoothly, a picture of any depth is first made one of four bytes a pixel.
    return qint64(full.width()) * full.height() * 4 <= kWholeDecodeBytes;
}

} // namespace

QSize imageSizeOf(QImageReader &reader)
{
    reader.setAutoTransform(true);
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

QImage readImageAt(QImageReader &reader, QSize size)
{
    const QSize full = imageSizeOf(reader);
    const bool smaller = size.isValid() && size != full && size.width() <= full.width() && size.height() <= full.height();
    if (!decodesWithinBound(reader, full, smaller ? size : full))
        return QImage();
    if (smaller) {
        // The decoder scales the picture as stored, before it is turned.
        const bool turned = reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
        reader.setScaledSize(turned ? size.transposed() : size);
    }
    return reader.read();
}

QImage decodeImageAtSize(QImageReader &reader, QSize bound, Qt::AspectRatioMode mode)
{
    return readImageAt(reader, shownIn(imageSizeOf(reader), bound, mode));
}

QImage decodeImageAtSize(const QByteArray &bytes, QSize bound, Qt::AspectRatioMode mode)
{
    QBuffer source;
    source.setData(bytes);
    source.open(QIODevice::ReadOnly);
    QImageReader reader(&source);
    return decodeImageAtSize(reader, bound, mode);
}
