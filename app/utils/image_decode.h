#pragma once

#include <QImage>
#include <QSize>
#include <QString>

class QByteArray;
class QImageReader;

// Pictures are decoded at the size they are shown, and only while what the
// decode holds at its peak stays within kDecodeBytes. That cost is the one of
// the decoder at hand: the bytes a pixel of the picture it builds (one bit for
// a black-and-white scan, one byte for a grey one, four for colour), at the
// size it really builds. JPEG builds a smaller picture by its DCT scaling (a
// progressive JPEG still holds all its coefficients, two bytes a sample);
// Qt's PNG decoder does so only for a colour picture stored without
// interlacing; every other decoder (BMP, GIF, a grey or interlaced PNG) builds
// the picture whole, and it is then shrunk here a band of rows at a time, so a
// black-and-white scan is never made four bytes a pixel whole. The reader's
// orientation (EXIF) is applied, and sizes are in the orientation shown.
//
// An A4 page scanned at 400 dpi (3307 × 4677) decodes in black and white, grey
// or colour from any of these formats; a 5000 × 5000 colour PNG that only its
// interlacing keeps from a scaled decode (100 MB whole) does not.
inline constexpr qint64 kDecodeBytes = qint64(80) << 20;

// The size of the reader's picture as shown; invalid when its decoder does
// not tell it without decoding. The reader then applies the orientation.
QSize imageSizeOf(QImageReader &reader);
QSize imageSizeOf(const QByteArray &bytes);

// The picture decoded at size, when that is smaller than the picture on both
// sides; otherwise as it is. Null when it does not decode, or would cost more
// than kDecodeBytes: then tooLarge (when given) is set to the picture's size.
// The reader reads from a device that holds the picture from its start.
QImage readImageAt(QImageReader &reader, QSize size, QSize *tooLarge = nullptr);

// The picture decoded at no more than it takes to show it in bound, its
// aspect kept: fitted within it (Qt::KeepAspectRatio) or covering it
// (Qt::KeepAspectRatioByExpanding); a smaller picture as it is. Null as
// readImageAt.
QImage decodeImageAtSize(QImageReader &reader, QSize bound, Qt::AspectRatioMode mode = Qt::KeepAspectRatio,
                         QSize *tooLarge = nullptr);
QImage decodeImageAtSize(const QByteArray &bytes, QSize bound, Qt::AspectRatioMode mode = Qt::KeepAspectRatio,
                         QSize *tooLarge = nullptr);

// What the user is told of a picture refused for its size: the size, and how
// to go on.
QString imageTooLargeText(QSize size);
