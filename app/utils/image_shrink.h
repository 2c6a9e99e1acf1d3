#pragma once

#include <QImage>
#include <QList>
#include <QSize>

#include <functional>
#include <memory>

// The rows of a picture decoded whole that are widened to 32 bits at a time,
// where its depth is not one read as it is stored.
inline constexpr int kShrinkBandRows = 16;
// The bytes a stored pixel of width spends while a picture is shrunk, at
// most: its band of rows widened to 32 bits, and two rows of sums of 32
// bytes a column.
inline constexpr qint64 kShrinkRowBytes = 4 * kShrinkBandRows + 2 * 32;

// A picture shrunk as its rows come, top to bottom, each pixel the average of
// the area it covers (as a smooth scale gives): a reader's rows need never be
// held whole. Rows are read as stored in one of the formats a reader gives
// (black and white, palette, grey, 24 or 32-bit with or without alpha); the
// picture built is RGB32, or ARGB32_Premultiplied where the rows have alpha.
class RowShrinker {
public:
    // out: the picture to build, already allocated at the size wanted, in
    // outFormat(format, table).
    RowShrinker(QSize source, QImage::Format format, const QList<QRgb> &table, QImage out);
    ~RowShrinker();
    RowShrinker(const RowShrinker &) = delete;
    RowShrinker &operator=(const RowShrinker &) = delete;

    // Whether rows of format are read here.
    static bool reads(QImage::Format format);
    static QImage::Format outFormat(QImage::Format format, const QList<QRgb> &table);
    // The bytes its sums take beside the picture, for a picture width wide.
    static qint64 sumBytes(int width) { return qint64(width) * 2 * 32; }

    // The next row of the source, as stored.
    void add(const uchar *line);
    // The picture, once every row was added.
    QImage take();

private:
    struct Sums;
    std::unique_ptr<Sums> _sums;
    QImage _out;
};

// source at size, each pixel the average of the area it covers, as a smooth
// scale gives. A black-and-white, grey, palette or 32-bit picture is read as
// it is stored; any other is widened to 32 bits only a band of rows at a
// time, so no picture is made four bytes a pixel whole. Null when stop says
// so between two rows.
QImage shrunkImage(const QImage &source, QSize size, const std::function<bool()> &stop = {});
