#pragma once

#include "utils/decode_deadline.h"
#include "utils/image_shrink.h"

#include <QImage>
#include <QList>
#include <QSize>

#include <memory>
#include <vector>

// The client's own readers of the four formats it shows, each over the
// file's bytes in memory: libpng, libjpeg-turbo and giflib read through their
// own row and scan loops, a BMP by its rows, and every one of them checks
// its decode's deadline between rows and scans (libjpeg's progress monitor,
// libpng's row callback and the feeding of its chunks, giflib's lines and
// its input), so that a decode that runs past its time is stopped there
// and its processor time freed.

// The bytes of a row width pixels wide, aligned as QImage keeps its rows.
inline qint64 pictureRowBytes(qint64 width, int bits) { return (width * bits + 31) / 32 * 4; }
inline qint64 pictureRowBytes(qint64 width, QImage::Format format)
{
    return pictureRowBytes(width, QImage::toPixelFormat(format).bitsPerPixel());
}

// Where a reader puts the picture it reads and what it makes of it: the
// picture at the size asked, within the bytes its plan allowed. A reader
// whose rows come from the top hands them on one at a time (shrunk as they
// come where the picture is wanted smaller); one that needs the whole
// picture first (interlaced, or a GIF's screen) fills it and has it shrunk
// at the end.
class PictureRows {
public:
    // size: the picture wanted; allowance: the bytes its pictures may take
    // in all (the plan's).
    PictureRows(QSize size, qint64 allowance, DecodeDeadline &deadline);
    ~PictureRows();
    PictureRows(const PictureRows &) = delete;
    PictureRows &operator=(const PictureRows &) = delete;

    DecodeDeadline &deadline() { return _deadline; }

    // The reader's picture, given as rows of format from the top; false when
    // it does not fit the allowance.
    bool startRows(QSize built, QImage::Format format, const QList<QRgb> &table = {});
    // Where the next row goes (a row of format at the built width), and that
    // it was written there.
    uchar *row();
    void rowDone();
    int rowsDone() const { return _rowsDone; }

    // Or the reader's picture whole, filled in any order; null when it does
    // not fit the allowance.
    QImage *startWhole(QSize built, QImage::Format format, const QList<QRgb> &table = {});

    // The picture at the size wanted, RGB32 or ARGB32_Premultiplied; null
    // when the reader gave fewer rows than its picture has, when the deadline
    // stopped the shrink, or when what it makes passes the allowance.
    QImage finish();
    // Whether something the reader asked for did not fit the allowance.
    bool refused() const { return _refused; }

private:
    // A picture allocated within the allowance.
    QImage allocate(QSize size, QImage::Format format);
    // image in the format it is shown in, within the allowance.
    QImage shownFormat(QImage image);

    QSize _size;
    qint64 _allowance;
    qint64 _held = 0;
    DecodeDeadline &_deadline;
    bool _refused = false;
    bool _whole = false;
    QSize _built;
    int _rowsDone = 0;
    QImage _image;                         // the picture at its built size
    std::unique_ptr<RowShrinker> _shrinker; // rows shrunk as they come
    std::vector<uchar> _scratch;            // the row handed to the shrinker
};

// How a read ended.
enum class ReadEnd {
    Read,     // every row given
    Damaged,  // bytes that are not the picture they say, or end before it does
    Stopped,  // its deadline (see PictureRows::deadline)
    TooLarge, // what it would allocate passes the allowance
};

// The readers. Each reads the file from its start; the JPEG reader builds
// the picture at eighths/8 of its size (libjpeg's DCT scaling).
ReadEnd readPngRows(const uchar *data, qint64 size, PictureRows &rows);
ReadEnd readJpegRows(const uchar *data, qint64 size, int eighths, qint64 memoryLimit, PictureRows &rows);
ReadEnd readGifRows(const uchar *data, qint64 size, PictureRows &rows);
ReadEnd readBmpRows(const uchar *data, qint64 size, PictureRows &rows);
