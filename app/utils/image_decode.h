#pragma once

#include <QImage>
#include <QSize>
#include <QString>

class QByteArray;
class QIODevice;

// Pictures are decoded at the size they are shown, and only while what the
// decode holds at its peak stays within kDecodeBytes and what it walks within
// kDecodeWork. The plan is made from the file's own structure
// (utils/picture_structure.h) before any decoder reads it, and counts what
// the decoder at hand really spends: the bytes a pixel of the picture it
// builds (one bit for a black-and-white scan, one byte for a grey or palette
// one, four for colour, eight for 16 bits a channel), at the size it really
// builds (a GIF's whole screen), the texts and profiles it inflates besides,
// and its rows. JPEG builds a smaller picture by its DCT scaling (a
// progressive JPEG holds all its coefficients, two bytes a sample, until the
// picture is built); Qt's PNG decoder does so only for a colour picture
// stored without interlacing; every other decoder builds the picture whole,
// and it is then shrunk here, read as it is stored, so a black-and-white scan
// is never made four bytes a pixel whole. The decoder's own allocation limit
// is set for each read from the depth Qt itself allocates the picture at, so
// no picture it builds is larger than the plan counted. The reader's
// orientation (EXIF) is applied, and sizes are in the orientation shown.
//
// An A4 page scanned at 600 dpi (4961 × 7016) decodes in black and white
// or grey as PNG or BMP, in palette colour as BMP, and in colour as a
// sequential JPEG; a colour one that no decoder scales (BMP, GIF, an
// interlaced PNG, 139 MB whole) or a progressive JPEG (104 MB of
// coefficients) does not. A camera's
// photo of 12 MP shows everywhere, baseline or progressive, 4:2:0 or 4:4:4:
// where the size asked would take a progressive one's coefficients past the
// bound (the image opener), it is decoded at the largest DCT scale within it.
inline constexpr qint64 kDecodeBytes = qint64(80) << 20;

// What a decode may take, counted in pixels of an ordinary camera photo (a
// colour JPEG of 12 MP) decoded whole: five such photos. A stored pixel of
// each decoder, a byte it decodes and each block a JPEG's scans walk weighs
// what it takes beside one of those (image_decode.cpp). An A4 page scanned
// at 600 dpi in black and white or grey as PNG or BMP, at 400 dpi in colour
// as PNG, at 300 dpi in colour as BMP or an interlaced PNG, a JPEG of any of
// these and a phone's 48 MP photo pass; a PNG of 20000 × 20000 shown shrunk,
// or a progressive JPEG of a thousand scans, does not.
inline constexpr qint64 kPhotoPixels = qint64(4000) * 3000;
inline constexpr qint64 kDecodeWork = 5 * kPhotoPixels;

// Why a picture was not decoded, and what the user is told.
struct PictureRefusal {
    enum class Why {
        None,
        NotAPicture, // no picture at all: each place says so in its own words
        OtherFormat, // a picture in a format the client does not read
        TooCostly,   // its decode would spend more than kDecodeBytes or kDecodeWork
        Unreadable,  // a picture whose bytes cannot be what it says, or whose decode failed
    };
    // For TooCostly: what it would take too much of.
    enum class Cost { None, Memory, Texts, Time };
    Why why = Why::None;
    Cost cost = Cost::None;
    // The picture's size as shown, where it is known.
    QSize size;
    // In Greek, for all but NotAPicture.
    QString text;

    explicit operator bool() const { return why != Why::None; }
};

// What stands where a preview of a picture too costly is left out: what it
// would take, with its size where known.
QString previewLeftOutText(const PictureRefusal &refusal);

// The size of the picture on device (or in bytes) as shown; invalid when it
// is no picture the client reads or its header does not read.
QSize imageSizeOf(QIODevice *device);
QSize imageSizeOf(const QByteArray &bytes);

// The picture decoded at size, when that is smaller than the picture on both
// sides; otherwise as it is. Null when it is not decoded, and then refusal
// (when given) says why. device holds the picture from its start and can seek.
QImage readImageAt(QIODevice *device, QSize size, PictureRefusal *refusal = nullptr);

// The picture decoded at no more than it takes to show it in bound, its
// aspect kept: fitted within it (Qt::KeepAspectRatio) or covering it
// (Qt::KeepAspectRatioByExpanding); a smaller picture as it is. A JPEG whose
// coefficients leave no room for that size is decoded smaller, at the
// largest DCT scale within the bound. Null as readImageAt.
QImage decodeImageAtSize(QIODevice *device, QSize bound, Qt::AspectRatioMode mode = Qt::KeepAspectRatio,
                         PictureRefusal *refusal = nullptr);
QImage decodeImageAtSize(const QByteArray &bytes, QSize bound, Qt::AspectRatioMode mode = Qt::KeepAspectRatio,
                         PictureRefusal *refusal = nullptr);
