#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

class QByteArray;
class QIODevice;

// Pictures are decoded at the size they are shown, by the client's own
// readers (utils/picture_readers.h), and only while what the decode holds at
// its peak stays within kDecodeBytes. The plan is made from the file's own
// structure (utils/picture_structure.h) before any reader reads it, and
// counts what the reader at hand really holds: the picture at the depth it
// builds it (one bit for a black-and-white scan, one byte for a grey or
// palette one or a GIF's screen, four for colour), the rows and tables of
// the library beneath, a progressive JPEG's coefficients (two bytes a sample
// until the picture is built). A reader whose rows come from the top (every
// PNG that is not interlaced, every JPEG, a BMP stored as it is) has them
// shrunk as they come, so the picture is never held at its stored size;
// JPEG builds a smaller picture by its DCT scaling first. An interlaced PNG,
// a GIF and a run-length BMP are built whole at their own depth and then
// shrunk. The readers' own allocation limits are set from the plan (every
// picture allocated is checked against its bytes at the depth it really is,
// libjpeg's memory against them too), so nothing is larger than the plan
// counted. The bound is shared: decodes run side by side only while their
// plans together stay within it, and the next waits its turn. The EXIF
// orientation is applied, and sizes are in the orientation shown.
//
// What a decode takes in time is not planned: it is measured as it runs and
// stopped at its bound (utils/decode_deadline.h). A decode runs off the
// window's thread (utils/picture_work.h); these functions are what it runs.
//
// The bound is what the largest ordinary scan needs: an A4 page scanned in
// colour at 600 dpi as a progressive JPEG (104 MB of coefficients at 4:2:0)
// or as an interlaced PNG (104 MB whole at three bytes a pixel), shown at a
// preview's or a form's size. Every A4 scan at 300, 400 and 600 dpi, in
// black and white, grey or colour, 8 or 16 bits a channel, as PNG (interlaced
// or not), JPEG (baseline or progressive), BMP or GIF, and a phone's photo
// of 12 or 48 MP, fit in it; where the size asked would not fit (the image
// opener on a large screen), the picture is decoded smaller, within it (a
// JPEG at the largest DCT scale that fits).
inline constexpr qint64 kDecodeBytes = qint64(128) << 20;

// Cleared by whoever no longer waits for a decode (its page left, its
// picture replaced): the decode then stops and gives nothing. Null: always wanted.
using DecodeWanted = std::shared_ptr<const std::atomic_bool>;

// Why a picture was not decoded, and what the user is told.
struct PictureRefusal {
    enum class Why {
        None,
        NotAPicture, // no picture at all: each place says so in its own words, unless text says more (a PDF)
        OtherFormat, // a picture in a format the client does not read
        TooCostly,   // its decode would hold more than kDecodeBytes, or was stopped at its time
        Unreadable,  // a picture whose bytes cannot be what it says, or whose decode failed
        Dropped,     // nobody waited for it any more
    };
    // For TooCostly: what it would take too much of.
    enum class Cost { None, Memory, Time };
    Why why = Why::None;
    Cost cost = Cost::None;
    // The picture's size as shown, where it is known (when it was decoded too).
    QSize size;
    // In Greek, for all but NotAPicture and Dropped (and for a PDF, which is
    // no picture, what to do instead).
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

// The picture decoded at the size sizeFor gives for the picture's own (as
// shown), its structure read once, when that is smaller than the picture on
// both sides; otherwise as it is. Null when it is not decoded, and then
// refusal (when given) says why. device holds the picture from its start and
// can seek.
QImage readImageSizedBy(QIODevice *device, const std::function<QSize(QSize)> &sizeFor, PictureRefusal *refusal = nullptr,
                        const DecodeWanted &wanted = {});

// The picture decoded at no more than it takes to show it in bound, its
// aspect kept: fitted within it (Qt::KeepAspectRatio) or covering it
// (Qt::KeepAspectRatioByExpanding); a smaller picture as it is. One that
// leaves no room for that size within the bound (a progressive JPEG's
// coefficients, an interlaced PNG held whole) is decoded smaller, within it
// (a JPEG at the largest DCT scale). Null as readImageSizedBy. The picture is
// RGB32, or ARGB32_Premultiplied where it has alpha: as a pixmap takes it.
QImage decodeImageAtSize(QIODevice *device, QSize bound, Qt::AspectRatioMode mode = Qt::KeepAspectRatio,
                         PictureRefusal *refusal = nullptr, const DecodeWanted &wanted = {});
QImage decodeImageAtSize(const QByteArray &bytes, QSize bound, Qt::AspectRatioMode mode = Qt::KeepAspectRatio,
                         PictureRefusal *refusal = nullptr, const DecodeWanted &wanted = {});
