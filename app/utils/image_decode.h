#pragma once

#include <QImage>
#include <QSize>

class QByteArray;
class QImageReader;

// Pictures are decoded at the size they are shown, never whole first: a
// decoder that can (JPEG by its DCT scaling, PNG row by row) then builds only
// the pixels shown. The reader's orientation (EXIF) is applied, and sizes are
// in the orientation shown.

// A decoder that cannot build a smaller picture (BMP, GIF, ICO, the PNM
// family) builds it whole, and it is scaled only then: a picture it would
// shrink is decoded only while it takes at most kWholeDecodeBytes whole, at
// the four bytes a pixel it has while it is scaled; one whose size the
// decoder does not tell beforehand is not decoded at all. Past that it is
// refused as a picture that does not decode: a 4000 × 4000 BMP would hold
// 64 MB on the thread that shows it.
inline constexpr qint64 kWholeDecodeBytes = qint64(48) << 20;

// The size of the reader's picture as shown; invalid when its decoder does
// not tell it without decoding. The reader then applies the orientation.
QSize imageSizeOf(QImageReader &reader);
QSize imageSizeOf(const QByteArray &bytes);

// The picture decoded at size, when that is smaller than the picture on both
// sides; otherwise as it is. Null when it does not decode, or would be decoded
// whole past kWholeDecodeBytes.
QImage readImageAt(QImageReader &reader, QSize size);

// The picture decoded at no more than it takes to show it in bound, its
// aspect kept: fitted within it (Qt::KeepAspectRatio) or covering it
// (Qt::KeepAspectRatioByExpanding); a smaller picture as it is. Null when it
// does not decode, or would be decoded whole past kWholeDecodeBytes.
QImage decodeImageAtSize(QImageReader &reader, QSize bound, Qt::AspectRatioMode mode = Qt::KeepAspectRatio);
QImage decodeImageAtSize(const QByteArray &bytes, QSize bound, Qt::AspectRatioMode mode = Qt::KeepAspectRatio);
