// A PNG read through libpng's progressive reader, fed from the file's bytes
// one chunk at a time: only the chunks that make its picture (its header,
// palette, transparency, picture data and end) are given to libpng, the
// picture data in pieces with the deadline checked between them and at every
// row. Texts, profiles and chunks of no use are passed over unread, so they
// cost nothing, however many or large. Compressed data that goes on past
// the picture's last row is the mark of a damaged file; libpng says so after
// a row's worth of it, where its sequential reader would inflate it all.
#include "utils/picture_readers.h"

#include <png.h>

#include <csetjmp>
#include <cstring>

namespace png_rows {

// What the callbacks share. Every member is plain: libpng's errors jump
// back past the callbacks to the feeding loop.
struct PngRead {
    png_structp png = nullptr;
    png_infop info = nullptr;
    PictureRows *rows = nullptr;
    QImage *whole = nullptr; // an interlaced picture, combined pass by pass
    png_uint_32 height = 0;
    png_size_t rowBytes = 0;
    bool interlaced = false;
    bool stopped = false;   // its deadline passed
    bool pastRows = false;  // compressed data after the last row
    bool lastRow = false;   // the last row of the last pass came
};

constexpr png_uint_32 kChunkIhdr = 0x49484452;
constexpr png_uint_32 kChunkPlte = 0x504C5445;
constexpr png_uint_32 kChunkTrns = 0x74524E53;
constexpr png_uint_32 kChunkIdat = 0x49444154;
constexpr png_uint_32 kChunkIend = 0x49454E44;
// Picture data is given in pieces of this much at most.
constexpr qint64 kPngPiece = 1 << 16;

png_uint_32 pngBig32(const uchar *at) { return png_uint_32(at[0]) << 24 | png_uint_32(at[1]) << 16 | png_uint_32(at[2]) << 8 | at[3]; }

PngRead &pngReadOf(png_structp png) { return *static_cast<PngRead *>(png_get_progressive_ptr(png)); }

[[noreturn]] void pngQuietError(png_structp png, png_const_charp) { png_longjmp(png, 1); }

void pngWarning(png_structp png, png_const_charp message)
{
    // The zlib stream gave more than the picture's rows.
    if (std::strcmp(message, "Extra compressed data in IDAT") == 0 || std::strcmp(message, "Too much image data") == 0)
        pngReadOf(png).pastRows = true;
}

// The transforms that give rows as the picture is built: black and white or
// grey (16 bits scaled to 8) as stored, a palette's indices a byte each (one
// bit for two colours), anything else 32 bits as Qt lays them (three bytes
// where an interlaced one is held whole without alpha); and where
// they go. False when libpng's rows cannot be the picture's.
bool pngStart(png_structp png, png_infop info)
{
    PngRead &read = pngReadOf(png);
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int depth = 0;
    int colour = 0;
    int interlace = 0;
    png_get_IHDR(png, info, &width, &height, &depth, &colour, &interlace, nullptr, nullptr);
    const bool transparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    read.interlaced = interlace != PNG_INTERLACE_NONE;
    if (depth == 16)
        png_set_scale_16(png);
    QImage::Format format = QImage::Format_RGB32;
    QList<QRgb> table;
    if (colour == PNG_COLOR_TYPE_GRAY && !transparency) {
        if (depth == 1) {
            format = QImage::Format_Mono;
            table = {qRgb(0, 0, 0), qRgb(255, 255, 255)};
        } else {
            if (depth < 8)
                png_set_expand_gray_1_2_4_to_8(png);
            format = QImage::Format_Grayscale8;
        }
    } else if (colour == PNG_COLOR_TYPE_PALETTE) {
        png_colorp palette = nullptr;
        int count = 0;
        png_get_PLTE(png, info, &palette, &count);
        png_bytep alphas = nullptr;
        int alphaCount = 0;
        if (transparency)
            png_get_tRNS(png, info, &alphas, &alphaCount, nullptr);
        // An index past the palette shows black, as libpng leaves it.
        const int entries = depth == 1 ? 2 : 256;
        for (int i = 0; i < entries; ++i) {
            const int alpha = i < alphaCount ? alphas[i] : 255;
            table.append(i < count ? qRgba(palette[i].red, palette[i].green, palette[i].blue, alpha) : qRgb(0, 0, 0));
        }
        if (depth == 1) {
            format = QImage::Format_Mono;
        } else {
            if (depth < 8)
                png_set_packing(png);
            format = QImage::Format_Indexed8;
        }
    } else {
        if (transparency)
            png_set_tRNS_to_alpha(png);
        if (!(colour & PNG_COLOR_MASK_COLOR)) {
            png_set_expand_gray_1_2_4_to_8(png);
            png_set_gray_to_rgb(png);
        }
        const bool alpha = transparency || (colour & PNG_COLOR_MASK_ALPHA);
        format = alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32;
        if (read.interlaced && !alpha) {
            // Held whole: three bytes a pixel, as stored.
            format = QImage::Format_RGB888;
        } else {
            // A 32-bit pixel as Qt lays it in memory: B G R A on a little-endian machine.
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
            png_set_bgr(png);
            if (!alpha)
                png_set_filler(png, 0xff, PNG_FILLER_AFTER);
#else
            if (alpha)
                png_set_swap_alpha(png);
            else
                png_set_filler(png, 0xff, PNG_FILLER_BEFORE);
#endif
        }
    }
    if (read.interlaced)
        png_set_interlace_handling(png);
    png_read_update_info(png, info);
    read.height = height;
    read.rowBytes = png_get_rowbytes(png, info);
    const QSize built{int(width), int(height)};
    // The rows as libpng writes them must be the rows as Qt keeps them.
    if (read.rowBytes > png_size_t(pictureRowBytes(width, format)))
        return false;
    if (!read.interlaced)
        return read.rows->startRows(built, format, table);
    read.whole = read.rows->startWhole(built, format, table);
    if (read.whole)
        read.whole->fill(0);
    return read.whole != nullptr;
}

// libpng's errors jump past this frame: what pngStart holds is gone by then.
void pngInfo(png_structp png, png_infop info)
{
    if (!pngStart(png, info))
        png_error(png, "not read");
}

void pngRow(png_structp png, png_bytep row, png_uint_32 number, int pass)
{
    PngRead &read = pngReadOf(png);
    if (read.rows->deadline().due()) {
        read.stopped = true;
        png_error(png, "stopped");
    }
    if (read.interlaced) {
        if (number < read.height && row)
            png_progressive_combine_row(png, read.whole->scanLine(int(number)), row);
        read.lastRow = pass == 6 && number + 1 == read.height;
        read.rows->deadline().setDone((pass + double(number + 1) / read.height) / 7);
        return;
    }
    if (!row || number != png_uint_32(read.rows->rowsDone()))
        return;
    std::memcpy(read.rows->row(), row, read.rowBytes);
    read.rows->rowDone();
    read.rows->deadline().setDone(double(number + 1) / read.height);
}

// Gives libpng the file's picture, chunk by chunk; false when the deadline
// passed. libpng's errors jump out of it.
bool pngFeedChunks(PngRead &read, const uchar *data, qint64 size)
{
    png_process_data(read.png, read.info, const_cast<png_bytep>(data), 8);
    for (qint64 at = 8; at + 12 <= size && !read.pastRows;) {
        const png_uint_32 length = pngBig32(data + at);
        const png_uint_32 type = pngBig32(data + at + 4);
        if (length > 0x7FFFFFFFu || at + 12 + qint64(length) > size)
            png_error(read.png, "a chunk past the file's end");
        const qint64 chunk = 12 + qint64(length);
        if (read.rows->deadline().due()) {
            read.stopped = true;
            return false;
        }
        if (type == kChunkIdat) {
            for (qint64 piece = 0; piece < chunk; piece += kPngPiece) {
                if (piece > 0 && read.rows->deadline().due()) {
                    read.stopped = true;
                    return false;
                }
                png_process_data(read.png, read.info, const_cast<png_bytep>(data + at + piece),
                                 png_size_t(qMin(kPngPiece, chunk - piece)));
                if (read.pastRows)
                    break;
            }
        } else if (type == kChunkIhdr || type == kChunkPlte || type == kChunkTrns || type == kChunkIend) {
            png_process_data(read.png, read.info, const_cast<png_bytep>(data + at), png_size_t(chunk));
            if (type == kChunkIend)
                break;
        } else if (!(data[at + 4] & 0x20)) {
            // A critical chunk the picture needs and no reader knows.
            png_error(read.png, "an unknown critical chunk");
        }
        at += chunk;
    }
    return true;
}

// False when libpng refused the file (its error jumps back here) or the
// deadline passed.
bool pngFeed(PngRead &read, const uchar *data, qint64 size)
{
    if (setjmp(png_jmpbuf(read.png)))
        return false;
    return pngFeedChunks(read, data, size);
}

} // namespace png_rows

ReadEnd readPngRows(const uchar *data, qint64 size, PictureRows &rows)
{
    using namespace png_rows;
    if (size < 8)
        return ReadEnd::Damaged;
    PngRead read;
    read.rows = &rows;
    read.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngQuietError, pngWarning);
    if (!read.png)
        return ReadEnd::Damaged;
    read.info = png_create_info_struct(read.png);
    bool fed = false;
    if (read.info) {
        // The plan bounds the picture; libpng's own million-pixel sides need
        // not. It is given no chunk larger than a palette but its picture
        // data, which it does not keep.
        png_set_user_limits(read.png, 0x7FFFFFFF, 0x7FFFFFFF);
        png_set_chunk_malloc_max(read.png, 1 << 16);
        png_set_progressive_read_fn(read.png, &read, pngInfo, pngRow, nullptr);
        fed = pngFeed(read, data, size);
    }
    png_destroy_read_struct(&read.png, read.info ? &read.info : nullptr, nullptr);
    if (read.stopped)
        return ReadEnd::Stopped;
    if (rows.refused())
        return ReadEnd::TooLarge;
    const bool allRows = read.interlaced ? read.lastRow : read.height > 0 && png_uint_32(rows.rowsDone()) == read.height;
    return fed && !read.pastRows && allRows ? ReadEnd::Read : ReadEnd::Damaged;
}
