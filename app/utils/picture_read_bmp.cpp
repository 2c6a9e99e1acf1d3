// A BMP read by its rows: stored as they are, each is read where it lies,
// from the picture's top whichever way the file stores them, with the
// deadline checked between rows; run-length coded, the codes are unpacked
// into the whole picture, the deadline checked as they go. Black and white
// stays one bit a pixel and a palette one byte; every other depth is read
// to 32 bits as Qt lays them.
#include "utils/picture_readers.h"

#include <array>
#include <cstring>
#include <limits>

namespace bmp_rows {

quint32 bmpLittle(const uchar *at, int bytes)
{
    quint32 value = 0;
    for (int i = 0; i < bytes; ++i)
        value |= quint32(at[i]) << (8 * i);
    return value;
}

// A channel of a 16- or 32-bit pixel, by its mask, widened to 8 bits.
struct BmpChannel {
    quint32 mask = 0;
    int shift = 0;
    quint32 top = 0; // the channel's largest value

    explicit BmpChannel(quint32 m = 0) : mask(m)
    {
        if (!mask)
            return;
        while (!((mask >> shift) & 1))
            ++shift;
        top = mask >> shift;
    }
    int of(quint32 pixel) const { return top ? int(((pixel & mask) >> shift) * 255 / top) : 255; }
};

struct BmpHeader {
    qint64 offset = 0;
    qint64 width = 0;
    qint64 height = 0; // negative: stored from the top
    int bits = 0;
    quint32 compression = 0;
    std::array<BmpChannel, 4> channels; // red, green, blue, alpha
    bool alpha = false;
    QList<QRgb> table;
};

enum : quint32 { kBmpRgb = 0, kBmpRle8 = 1, kBmpRle4 = 2, kBmpFields = 3, kBmpAlphaFields = 6 };

// The header, its masks and its palette; false when it is no BMP the reader reads.
bool bmpHeaderOf(const uchar *data, qint64 size, BmpHeader &h)
{
    if (size < 26)
        return false;
    h.offset = bmpLittle(data + 10, 4);
    const qint64 headerSize = bmpLittle(data + 14, 4);
    int entryBytes = 4;
    qint64 masksAt = 0;
    if (headerSize == 12) {
        h.width = bmpLittle(data + 18, 2);
        h.height = bmpLittle(data + 20, 2);
        h.bits = int(bmpLittle(data + 24, 2));
        entryBytes = 3;
    } else if (headerSize >= 40 && 14 + headerSize <= size) {
        h.width = qint32(bmpLittle(data + 18, 4));
        h.height = qint32(bmpLittle(data + 22, 4));
        h.bits = int(bmpLittle(data + 28, 2));
        h.compression = bmpLittle(data + 30, 4);
        // Masks in the header from its fourth version, after a header of the first.
        masksAt = headerSize >= 52 ? 54 : 14 + headerSize;
    } else {
        return false;
    }
    if (h.width <= 0 || h.height == 0 || h.height == qint64(std::numeric_limits<qint32>::min()))
        return false;
    const bool fields = h.compression == kBmpFields || h.compression == kBmpAlphaFields;
    const bool known = (h.compression == kBmpRgb && (h.bits == 1 || h.bits == 4 || h.bits == 8 || h.bits == 16 || h.bits == 24 || h.bits == 32)) ||
                       (h.compression == kBmpRle8 && h.bits == 8 && h.height > 0) ||
                       (h.compression == kBmpRle4 && h.bits == 4 && h.height > 0) || (fields && (h.bits == 16 || h.bits == 32));
    if (!known)
        return false;
    qint64 paletteAt = 14 + headerSize;
    if (fields) {
        const int masks = h.compression == kBmpAlphaFields || headerSize >= 56 ? 4 : 3;
        if (masksAt + 4 * masks > size)
            return false;
        for (int i = 0; i < masks; ++i)
            h.channels[size_t(i)] = BmpChannel(bmpLittle(data + masksAt + 4 * i, 4));
        h.alpha = masks == 4 && h.channels[3].mask != 0;
        if (headerSize < 52)
            paletteAt += 4 * masks;
    } else if (h.bits == 16) {
        h.channels = {BmpChannel(0x7C00), BmpChannel(0x03E0), BmpChannel(0x001F), BmpChannel()};
    } else {
        h.channels = {BmpChannel(0xFF0000), BmpChannel(0xFF00), BmpChannel(0xFF), BmpChannel()};
    }
    if (h.bits <= 8) {
        const quint32 used = headerSize >= 40 ? bmpLittle(data + 46, 4) : 0;
        const qint64 count = used > 0 && used < (1u << h.bits) ? used : (qint64(1) << h.bits);
        // An index past the palette shows black.
        for (qint64 i = 0; i < (h.bits == 1 ? 2 : 256); ++i) {
            const qint64 at = paletteAt + i * entryBytes;
            h.table.append(i < count && at + 3 <= size ? qRgb(data[at + 2], data[at + 1], data[at]) : qRgb(0, 0, 0));
        }
    }
    return true;
}

// One stored row as the picture's.
void bmpRow(const BmpHeader &h, const uchar *in, uchar *out)
{
    const qint64 width = h.width;
    switch (h.bits) {
    case 1:
        std::memcpy(out, in, size_t((width + 7) / 8));
        return;
    case 4:
        for (qint64 x = 0; x < width; ++x)
            out[x] = x & 1 ? in[x / 2] & 0x0F : in[x / 2] >> 4;
        return;
    case 8:
        std::memcpy(out, in, size_t(width));
        return;
    default:
        break;
    }
    auto *put = reinterpret_cast<QRgb *>(out);
    for (qint64 x = 0; x < width; ++x) {
        const quint32 pixel = h.bits == 24 ? bmpLittle(in + 3 * x, 3) : bmpLittle(in + x * (h.bits / 8), h.bits / 8);
        put[x] = qRgba(h.channels[0].of(pixel), h.channels[1].of(pixel), h.channels[2].of(pixel),
                       h.alpha ? h.channels[3].of(pixel) : 255);
    }
}

ReadEnd bmpStoredRows(const uchar *data, qint64 size, const BmpHeader &h, PictureRows &rows)
{
    const qint64 height = qAbs(h.height);
    const qint64 stride = (h.width * h.bits + 31) / 32 * 4;
    if (h.offset < 0 || h.offset > size || (stride > 0 && (size - h.offset) / stride < height))
        return ReadEnd::Damaged;
    const QImage::Format format = h.bits == 1 ? QImage::Format_Mono
                                  : h.bits <= 8 ? QImage::Format_Indexed8
                                  : h.alpha     ? QImage::Format_ARGB32
                                                : QImage::Format_RGB32;
    if (!rows.startRows(QSize(int(h.width), int(height)), format, h.table))
        return ReadEnd::TooLarge;
    for (qint64 y = 0; y < height; ++y) {
        if (rows.deadline().due())
            return ReadEnd::Stopped;
        const qint64 stored = h.height < 0 ? y : height - 1 - y;
        bmpRow(h, data + h.offset + stored * stride, rows.row());
        rows.rowDone();
        rows.deadline().setDone(double(y + 1) / height);
    }
    return ReadEnd::Read;
}

// Run-length codes, from the bottom row up: a count and an index (two for
// four bits a pixel, taken in turn), or an escape: the row's end, the
// picture's end, a move, or indices as they are.
ReadEnd bmpRunRows(const uchar *data, qint64 size, const BmpHeader &h, PictureRows &rows)
{
    const qint64 width = h.width;
    const qint64 height = h.height;
    QImage *picture = rows.startWhole(QSize(int(width), int(height)), QImage::Format_Indexed8, h.table);
    if (!picture)
        return ReadEnd::TooLarge;
    picture->fill(0);
    const bool four = h.bits == 4;
    qint64 at = h.offset;
    qint64 x = 0;
    qint64 y = 0; // rows from the bottom
    const auto put = [&](int index) {
        if (x < width && y < height)
            picture->scanLine(int(height - 1 - y))[x] = uchar(index);
        ++x;
    };
    for (qint64 codes = 0; at + 2 <= size && y < height; ++codes) {
        if ((codes & 0xFFF) == 0 && rows.deadline().due())
            return ReadEnd::Stopped;
        const int count = data[at];
        const int value = data[at + 1];
        at += 2;
        if (count > 0) {
            for (int i = 0; i < count && x < width; ++i)
                put(four ? (i & 1 ? value & 0x0F : value >> 4) : value);
            continue;
        }
        if (value == 0) {
            x = 0;
            ++y;
            rows.deadline().setDone(double(y) / height);
        } else if (value == 1) {
            break;
        } else if (value == 2) {
            if (at + 2 > size)
                break;
            x += data[at];
            y += data[at + 1];
            at += 2;
        } else {
            const qint64 bytes = four ? (value + 1) / 2 : value;
            if (at + bytes > size)
                return ReadEnd::Damaged;
            for (int i = 0; i < value; ++i)
                put(four ? (i & 1 ? data[at + i / 2] & 0x0F : data[at + i / 2] >> 4) : data[at + i]);
            // Each run as it is fills whole pairs of bytes.
            at += (bytes + 1) / 2 * 2;
        }
    }
    return ReadEnd::Read;
}

} // namespace bmp_rows

ReadEnd readBmpRows(const uchar *data, qint64 size, PictureRows &rows)
{
    using namespace bmp_rows;
    BmpHeader header;
    if (!bmpHeaderOf(data, size, header))
        return ReadEnd::Damaged;
    if (header.compression == kBmpRle8 || header.compression == kBmpRle4)
        return bmpRunRows(data, size, header, rows);
    return bmpStoredRows(data, size, header, rows);
}
