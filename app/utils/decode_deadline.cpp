#include "utils/decode_deadline.h"

#include "utils/picture_readers.h"

#include <QRandomGenerator>

#include <chrono>
#include <cstdlib>
#include <climits>
#include <csetjmp>
#include <cstdio> // jpeglib.h needs FILE
#include <ctime>
#include <vector>

#include <jpeglib.h>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

qint64 threadCpuNanoseconds()
{
#ifdef Q_OS_WIN
    FILETIME creation, exit, kernel, user;
    if (!GetThreadTimes(GetCurrentThread(), &creation, &exit, &kernel, &user))
        return 0;
    const auto ticks = [](const FILETIME &t) { return qint64(t.dwHighDateTime) << 32 | t.dwLowDateTime; };
    return (ticks(kernel) + ticks(user)) * 100;
#else
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
#endif
}

namespace {

qint64 steadyNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The picture the clock is measured by: an ordinary photo, a scene as a
// camera gives it (light across it and a sensor's grain on every pixel,
// about 2 bits a pixel at quality 90), as libjpeg writes it. Empty when
// libjpeg fails.
struct CalibrationError {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

[[noreturn]] void calibrationErrorExit(j_common_ptr info) { std::longjmp(reinterpret_cast<CalibrationError *>(info->err)->jump, 1); }

// The photo's rows, made one at a time into rgb as libjpeg takes them: the
// whole picture is never held beside the decode it measures.
bool writeCalibrationRows(jpeg_compress_struct &info, QSize size, std::vector<uchar> &rgb, QRandomGenerator &grain)
{
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        const int y = int(info.next_scanline);
        uchar *p = rgb.data();
        for (int x = 0; x < size.width(); ++x) {
            const int n = int(grain.bounded(24)) - 12;
            *p++ = uchar(qBound(0, x * 255 / size.width() + n, 255));
            *p++ = uchar(qBound(0, y * 255 / size.height() + n, 255));
            *p++ = uchar(qBound(0, (x + y) / 16 % 200 + n, 255));
        }
        JSAMPROW row = rgb.data();
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    return true;
}

bool writeCalibration(jpeg_compress_struct &info, CalibrationError &error, QSize size, std::vector<uchar> &rgb,
                      QRandomGenerator &grain, unsigned char **out, unsigned long *outSize)
{
    if (setjmp(error.jump))
        return false;
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, out, outSize);
    info.image_width = JDIMENSION(size.width());
    info.image_height = JDIMENSION(size.height());
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    return writeCalibrationRows(info, size, rgb, grain);
}

std::vector<uchar> calibrationPhoto(QSize size)
{
    // Kept outside the frame libjpeg's errors jump out of.
    std::vector<uchar> rgb(size_t(size.width()) * 3);
    QRandomGenerator grain(7);
    unsigned char *out = nullptr;
    unsigned long outSize = 0;
    jpeg_compress_struct info{};
    CalibrationError error;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = calibrationErrorExit;
    const bool written = writeCalibration(info, error, size, rgb, grain, &out, &outSize);
    jpeg_destroy_compress(&info);
    std::vector<uchar> jpeg;
    if (written && out)
        jpeg.assign(out, out + outSize);
    std::free(out);
    return jpeg;
}

// What an ordinary photo's decode whole takes here, in this thread's
// processor time: the least of a few decodes of one, and at least 10 ms (a
// clock that barely moved is no measure).
qint64 measurePhotoDecode()
{
    const QSize size(4000, 3000);
    const std::vector<uchar> jpeg = calibrationPhoto(size);
    // Should libjpeg fail here, the bound of a photo stands at 50 ms, an
    // ordinary machine's.
    qint64 least = 50'000'000;
    for (int decodes = 0; decodes < 2 && !jpeg.empty(); ++decodes) {
        DecodeDeadline unbounded(LLONG_MAX / 2);
        PictureRows rows(size, qint64(1) << 30, unbounded);
        const qint64 from = threadCpuNanoseconds();
        const ReadEnd end = readJpegRows(jpeg.data(), qint64(jpeg.size()), 8, qint64(1) << 30, rows);
        const bool decoded = end == ReadEnd::Read && !rows.finish().isNull();
        const qint64 spent = threadCpuNanoseconds() - from;
        if (!decoded)
            break;
        least = decodes == 0 ? spent : qMin(least, spent);
    }
    return qMax<qint64>(least, 10'000'000);
}

} // namespace

qint64 photoDecodeNanoseconds()
{
    static const qint64 measured = measurePhotoDecode();
    return measured;
}

qint64 decodeTimeBound() { return kDecodePhotos * photoDecodeNanoseconds(); }

DecodeDeadline::DecodeDeadline(qint64 bound, std::shared_ptr<const std::atomic_bool> wanted)
    : _until(threadCpuNanoseconds() + bound), _wanted(std::move(wanted))
{
}

static std::atomic_bool &decodesEnded()
{
    static std::atomic_bool ended{false};
    return ended;
}

void DecodeDeadline::stopAll() { decodesEnded().store(true); }

bool DecodeDeadline::due()
{
    if (_stopped != Stop::None)
        return true;
    if ((_wanted && !_wanted->load(std::memory_order_relaxed)) || decodesEnded().load(std::memory_order_relaxed)) {
        _stopped = Stop::Dropped;
        return true;
    }
    // The processor clock costs a system call: looked at once a millisecond.
    const qint64 now = steadyNanoseconds();
    if (now < _nextLook)
        return false;
    _nextLook = now + 1'000'000;
    if (threadCpuNanoseconds() >= _until)
        _stopped = Stop::Time;
    return _stopped != Stop::None;
}
