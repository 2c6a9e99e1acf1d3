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
    if (size.isValid() && size != full && size.width() <= full.width() && size.height() <= full.height()) {
        // The decoder scales the picture as stored, before it is turned.
        const bool turned = reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
        reader.setScaledSize(turned ? size.transposed() : size);
    }
    return reader.read();
}

QImage decodeImageAtSize(QImageReader &reader, QSize bound, Qt::AspectRatioMode mode)
{
    const QSize full = imageSizeOf(reader);
    if (full.isValid())
        return readImageAt(reader, shownIn(full, bound, mode));
    const QImage whole = reader.read();
    const QSize shown = shownIn(whole.size(), bound, mode);
    return shown == whole.size() ? whole : whole.scaled(shown, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QImage decodeImageAtSize(const QByteArray &bytes, QSize bound, Qt::AspectRatioMode mode)
{
    QBuffer source;
    source.setData(bytes);
    source.open(QIODevice::ReadOnly);
    QImageReader reader(&source);
    return decodeImageAtSize(reader, bound, mode);
}
