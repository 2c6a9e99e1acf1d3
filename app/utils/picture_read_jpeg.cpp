// A JPEG read through libjpeg-turbo, scaled by its DCT where the picture is
// wanted smaller, its rows handed on one at a time. Its progress monitor,
// which libjpeg calls as it walks every scan of a progressive or multi-scan
// file and every row it outputs, checks the deadline and ends the read
// through the error manager's jump. Data that end before the picture does
// (the file, or a scan's data before its blocks) are a damaged file, not a
// grey picture; libjpeg's other warnings are its own business.
#include "utils/picture_readers.h"

#include <climits>
#include <csetjmp>
#include <cstdio> // jpeglib.h needs FILE
#include <vector>

#include <jerror.h>
#include <jpeglib.h>

namespace jpeg_rows {

struct JpegError {
    jpeg_error_mgr manager; // first: libjpeg's pointer to it is ours
    std::jmp_buf jump;
    bool damaged = false;
};

struct JpegProgress {
    jpeg_progress_mgr manager; // first, as above
    PictureRows *rows = nullptr;
    bool stopped = false;
};

[[noreturn]] void jpegErrorExit(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegError *>(info->err)->jump, 1); }

void jpegMessage(j_common_ptr info, int level)
{
    if (level >= 0)
        return;
    const int code = info->err->msg_code;
    if (code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER)
        reinterpret_cast<JpegError *>(info->err)->damaged = true;
}

void jpegQuiet(j_common_ptr) {}

void jpegProgress(j_common_ptr info)
{
    auto *progress = reinterpret_cast<JpegProgress *>(info->progress);
    const jpeg_progress_mgr &m = progress->manager;
    if (m.total_passes > 0 && m.pass_limit > 0)
        progress->rows->deadline().setDone((m.completed_passes + double(m.pass_counter) / m.pass_limit) / m.total_passes);
    if (progress->rows->deadline().due()) {
        progress->stopped = true;
        std::longjmp(reinterpret_cast<JpegError *>(info->err)->jump, 1);
    }
}

struct JpegRead {
    jpeg_decompress_struct info{};
    JpegError error;
    JpegProgress progress;
    PictureRows *rows = nullptr;
    bool cmyk = false;
    std::vector<uchar> cmykRow;
};

// Adobe's CMYK, stored inverted, as Qt shows it.
void jpegCmykRow(const uchar *in, QRgb *out, JDIMENSION width)
{
    for (JDIMENSION x = 0; x < width; ++x, in += 4) {
        const int k = in[3];
        out[x] = qRgb(in[0] * k / 255, in[1] * k / 255, in[2] * k / 255);
    }
}

// The rows the header and the scale give; false where the read ended short
// of them. libjpeg's errors jump out of it.
bool jpegReadRows(JpegRead &read, const uchar *data, qint64 size, int eighths, qint64 memoryLimit)
{
    jpeg_decompress_struct &info = read.info;
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    jpeg_read_header(&info, TRUE);
    info.scale_num = unsigned(eighths);
    info.scale_denom = 8;
    if (info.jpeg_color_space == JCS_GRAYSCALE) {
        info.out_color_space = JCS_GRAYSCALE;
    } else if (info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK) {
        info.out_color_space = JCS_CMYK;
        read.cmyk = true;
    } else {
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
        info.out_color_space = JCS_EXT_BGRX;
#else
        info.out_color_space = JCS_EXT_XRGB;
#endif
    }
    // What libjpeg may hold (a progressive picture's coefficients above
    // all) is the plan's: past it, it has nowhere else to put them and stops.
    info.mem->max_memory_to_use = long(qMin<qint64>(memoryLimit, LONG_MAX));
    info.progress = &read.progress.manager;
    jpeg_start_decompress(&info);
    const QSize built(int(info.output_width), int(info.output_height));
    const QImage::Format format = info.out_color_space == JCS_GRAYSCALE ? QImage::Format_Grayscale8 : QImage::Format_RGB32;
    if (!read.rows->startRows(built, format))
        return false;
    if (read.cmyk)
        read.cmykRow.resize(size_t(info.output_width) * 4);
    while (info.output_scanline < info.output_height) {
        if (read.rows->deadline().due()) {
            read.progress.stopped = true;
            return false;
        }
        JSAMPROW row = read.cmyk ? read.cmykRow.data() : read.rows->row();
        if (jpeg_read_scanlines(&info, &row, 1) != 1)
            return false;
        if (read.cmyk)
            jpegCmykRow(read.cmykRow.data(), reinterpret_cast<QRgb *>(read.rows->row()), info.output_width);
        read.rows->rowDone();
    }
    return true;
}

bool jpegRead(JpegRead &read, const uchar *data, qint64 size, int eighths, qint64 memoryLimit)
{
    if (setjmp(read.error.jump))
        return false;
    jpeg_create_decompress(&read.info);
    return jpegReadRows(read, data, size, eighths, memoryLimit);
}

} // namespace jpeg_rows

ReadEnd readJpegRows(const uchar *data, qint64 size, int eighths, qint64 memoryLimit, PictureRows &rows)
{
    using namespace jpeg_rows;
    JpegRead read;
    read.rows = &rows;
    read.info.err = jpeg_std_error(&read.error.manager);
    read.error.manager.error_exit = jpegErrorExit;
    read.error.manager.emit_message = jpegMessage;
    read.error.manager.output_message = jpegQuiet;
    read.progress.manager.progress_monitor = jpegProgress;
    read.progress.rows = &rows;
    const bool whole = jpegRead(read, data, size, eighths, memoryLimit);
    // Whatever follows the last row (more scans, or anything after them) is not read.
    jpeg_destroy_decompress(&read.info);
    if (read.progress.stopped)
        return ReadEnd::Stopped;
    if (rows.refused())
        return ReadEnd::TooLarge;
    return whole && !read.error.damaged ? ReadEnd::Read : ReadEnd::Damaged;
}
