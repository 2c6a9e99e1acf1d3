#pragma once

#include <QImage>
#include <QSize>

class QByteArray;
class QImageReader;

// Pictures are decoded at the size they are shown, never whole first: a
// decoder that can (JPEG by its DCT scaling, PNG row by row) then builds only
// the pixels shown. The reader's orientation (EXIF) is applied, and sizes are
// in the orientation shown.

// The size of the reader's picture as shown; invalid when its decoder does
// not tell it without decoding. The reader then applies the orientation.
QSize imageSizeOf(QImageReader &reader);
QSize imageSizeOf(const QByteArray &bytes);

// The picture decoded at size, when that is smaller than the picture on both
// sides; otherwise as it is. Null when it does not decode.
QImage readImageAt(QImageReader &reader, QSize size);

// The picture decoded at no more than it takes to show it in bound, its
// aspect kept: fitted within it (Qt::KeepAspectRatio) or covering it
// (Qt::KeepAspectRatioByExpanding); a smaller picture as it is. A decoder that
// does not tell the size beforehand decodes it whole, and it is scaled down
// before it is kept. Null when it does not decode.
QImage decodeImageAtSize(QImageReader &reader, QSize bound, Qt::AspectRatioMode mode = Qt::KeepAspectRatio);
QImage decodeImageAtSize(const QByteArray &bytes, QSize bound, Qt::AspectRatioMode mode = Qt::KeepAspectRatio);
