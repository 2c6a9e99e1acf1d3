#include "utils/png_wide_decode.h"

#include <QIODevice>

#include <png.h>

#include <csetjmp>
#include <vector>

namespace {

// libpng reports an error by jumping back to the setjmp of the call that met
// it: the functions that call it hold nothing that a jump would not free.
struct WidePngRead {
    png_structp png = nullptr;
    png_infop info = nullptr;
    QIODevice *device = nullptr;
};

void readFromDevice(png_structp png, png_bytep data, png_size_t length)
{
    auto *read = static_cast<WidePngRead *>(png_get_io_ptr(png));
    if (read->device->read(reinterpret_cast<char *>(data), qint64(length)) != qint64(length))
        png_error(png, "the file ends early");
}

void ignoreWarning(png_structp, png_const_charp) {}

// The refusal says the file is damaged; libpng's own words would only go to the log.
[[noreturn]] void quietError(png_structp png, png_const_charp) { png_longjmp(png, 1); }

// The header read and the transforms set; the picture's format, or Invalid.
QImage::Format readHeader(WidePngRead &read, png_uint_32 *width, png_uint_32 *height)
{
    if (setjmp(png_jmpbuf(read.png)))
        return QImage::Format_Invalid;
    png_read_info(read.png, read.info);
    const int colour = png_get_color_type(read.png, read.info);
    const bool transparency = png_get_valid(read.png, read.info, PNG_INFO_tRNS) != 0;
    png_set_scale_16(read.png);
    png_set_interlace_handling(read.png);
    QImage::Format format = QImage::Format_RGB32;
    if (colour == PNG_COLOR_TYPE_GRAY && !transparency) {
        format = QImage::Format_Grayscale8;
    } else {
        if (transparency)
            png_set_tRNS_to_alpha(read.png);
        if (!(colour & PNG_COLOR_MASK_COLOR))
            png_set_gray_to_rgb(read.png);
        const bool alpha = transparency || (colour & PNG_COLOR_MASK_ALPHA);
        format = alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32;
        // A 32-bit pixel as Qt lays it in memory: B G R A on a little-endian machine.
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
        png_set_bgr(read.png);
        if (!alpha)
            png_set_filler(read.png, 0xff, PNG_FILLER_AFTER);
#else
        if (alpha)
            png_set_swap_alpha(read.png);
        else
            png_set_filler(read.png, 0xff, PNG_FILLER_BEFORE);
#endif
    }
    png_read_update_info(read.png, read.info);
    *width = png_get_image_width(read.png, read.info);
    *height = png_get_image_height(read.png, read.info);
    return format;
}

bool readRows(WidePngRead &read, png_bytepp rows)
{
    if (setjmp(png_jmpbuf(read.png)))
        return false;
    png_read_image(read.png, rows);
    return true;
}

} // namespace

QImage decodeWidePng(QIODevice *device)
{
    if (!device->seek(0))
        return QImage();
    WidePngRead read;
    read.device = device;
    read.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, quietError, ignoreWarning);
    if (!read.png)
        return QImage();
    read.info = png_create_info_struct(read.png);
    QImage image;
    if (read.info) {
        png_set_read_fn(read.png, &read, readFromDevice);
        png_uint_32 width = 0;
        png_uint_32 height = 0;
        const QImage::Format format = readHeader(read, &width, &height);
        if (format != QImage::Format_Invalid && png_get_bit_depth(read.png, read.info) == 8 && width > 0 && height > 0 &&
            width <= 0x7FFFFFFFu && height <= 0x7FFFFFFFu) {
            image = QImage(int(width), int(height), format);
            // The rows as libpng writes them must be the rows as Qt keeps them.
            if (!image.isNull() && png_get_rowbytes(read.png, read.info) <= png_size_t(image.bytesPerLine())) {
                std::vector<png_bytep> rows(height);
                for (png_uint_32 y = 0; y < height; ++y)
                    rows[y] = image.scanLine(int(y));
                if (!readRows(read, rows.data()))
                    image = QImage();
            } else {
                image = QImage();
            }
        }
    }
    png_destroy_read_struct(&read.png, read.info ? &read.info : nullptr, nullptr);
    return image;
}
