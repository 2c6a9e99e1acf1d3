// What a picture's decode takes as the client decodes it to show it (within
// 1200 × 1200, on the decoders' threads), and the longest the window's
// thread waits meanwhile (a timer beating on it), each against an ordinary
// camera photo decoded whole the same way (12 MP, a JPEG of quality 90):
// scans with the grain of their paper at 400 and 600 dpi in the formats and
// depths scanners write, photos, and files made to hold a reader (a PNG of
// 40000 × 40000 in a few megabytes, a PNG whose data go on past its rows, a
// GIF whose codes go on past its pixel, a PNG among millions of empty
// chunks, JPEGs of thousands of scans or of refinement scans again and
// again). Each line is the file over the photo: a decode's aim is the bound
// it is stopped at, the window's that it never waits more than a few photos.
#include "support/bench_harness.h"
#include "support/picture_files.h"
#include "support/window_beat.h"
#include "utils/decode_deadline.h"
#include "utils/picture_work.h"

#include <benchmark/benchmark.h>

#include <QEventLoop>
#include <QFutureWatcher>
#include <QImage>

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

struct PictureBenchFile {
    std::string name;
    std::function<QByteArray()> make;
};

QByteArray pictureBenchScan(int dpi, QImage::Format depth, bool interlaced = false)
{
    return pictures::scanPng(pictures::grainyPage(pictures::a4At(dpi), depth, dpi), interlaced);
}

// The photo first: what every other is measured against.
const std::vector<PictureBenchFile> &pictureBenchFiles()
{
    static const std::vector<PictureBenchFile> files = {
        {"camera photo of 12 MP", [] { return pictures::written(pictures::cameraPhoto(QSize(4000, 3000)), "jpeg", false, 90); }},
        {"phone photo of 48 MP", [] { return pictures::written(pictures::cameraPhoto(QSize(8000, 6000)), "jpeg", false, 90); }},
        {"camera photo of 12 MP, progressive 4:4:4",
         [] { return pictures::jpegOf(pictures::cameraPhoto(QSize(4000, 3000)), pictures::JpegSampling::S444, true); }},
        {"A4 at 400 dpi, colour PNG", [] { return pictureBenchScan(400, QImage::Format_RGB32); }},
        {"A4 at 400 dpi, 16-bit grey PNG", [] { return pictureBenchScan(400, QImage::Format_Grayscale16); }},
        {"A4 at 600 dpi, grey PNG", [] { return pictureBenchScan(600, QImage::Format_Grayscale8); }},
        {"A4 at 600 dpi, colour PNG", [] { return pictureBenchScan(600, QImage::Format_RGB32); }},
        {"A4 at 600 dpi, colour PNG, interlaced", [] { return pictureBenchScan(600, QImage::Format_RGB32, true); }},
        {"A4 at 600 dpi, 48-bit colour PNG", [] { return pictureBenchScan(600, QImage::Format_RGBX64); }},
        {"A4 at 600 dpi, colour JPEG, progressive",
         [] { return pictures::written(pictures::grainyPage(pictures::a4At(600), QImage::Format_RGB32, 600), "jpeg", true); }},
        {"A4 at 600 dpi, colour BMP",
         [] { return pictures::written(pictures::grainyPage(pictures::a4At(600), QImage::Format_RGB32, 600), "bmp"); }},
        {"A4 at 600 dpi, colour GIF", [] { return pictures::gif(pictures::grainyPage(pictures::a4At(600), QImage::Format_RGB32, 600)); }},
        {"PNG of 40000 x 40000 in 4.7 MB", [] { return pictures::plainPngOf(QSize(40000, 40000)); }},
        {"PNG of 16 x 16, its data going on for 2 GB", [] { return pictures::pngWithDataPastRows(QSize(16, 16), qint64(2) << 30); }},
        {"GIF of a pixel, its codes going on for 6 MB", [] { return pictures::gifOfLongCodes(6 << 20); }},
        {"PNG among 2.6 million empty chunks", [] { return pictures::pngWithEmptyChunks(QSize(1200, 1700), 2600000); }},
        {"JPEG of 12 MP, 8000 scans more", [] { return pictures::manyScanJpeg(QSize(4000, 3000), 8000); }},
        {"arithmetic JPEG of 3 MP, refined 1000 times more",
         [] { return pictures::arithmeticRefinedJpeg(pictures::cameraPhoto(QSize(2000, 1500)), 1000); }},
    };
    return files;
}

// The window's longest wait while each file was decoded, in milliseconds.
std::map<std::string, double> &pictureBenchWaits()
{
    static std::map<std::string, double> waits;
    return waits;
}

// The file decoded on the decoders' threads as a place shows it, the
// window's thread answering meanwhile: the time to its result.
double pictureBenchOpen(const QByteArray &bytes, QSize room, double *waitMs)
{
    WindowBeat beat;
    QElapsedTimer clock;
    clock.start();
    QFutureWatcher<picture_work::Shown> watcher;
    QEventLoop loop;
    QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(picture_work::decodeShown(bytes, room, Qt::KeepAspectRatio, {}));
    if (!watcher.isFinished())
        loop.exec();
    const double took = double(clock.nsecsElapsed()) / 1e9;
    *waitMs = beat.longestMs();
    benchmark::DoNotOptimize(watcher.result().image);
    return took;
}

void pictureBench(benchmark::State &state, size_t index)
{
    const PictureBenchFile &file = pictureBenchFiles().at(index);
    const QByteArray bytes = file.make();
    // The photo whole; every other as a preview or a form shows it.
    const QSize room = index == 0 ? QSize(4000, 3000) : QSize(1200, 1200);
    double &longest = pictureBenchWaits()[file.name];
    for (auto _ : state) {
        double wait = 0;
        state.SetIterationTime(pictureBenchOpen(bytes, room, &wait));
        longest = std::max(longest, wait);
    }
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The bound is measured once, before anything is timed.
    decodeTimeBound();
    const std::vector<PictureBenchFile> &files = pictureBenchFiles();
    for (size_t i = 0; i < files.size(); ++i)
        benchmark::RegisterBenchmark(files[i].name.c_str(), [i](benchmark::State &state) { pictureBench(state, i); })
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->MinTime(1.0);
    benchmark::Initialize(&argc, argv);
    BenchTimesReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double photo = reporter.time(files.front().name);
    if (photo > 0) {
        const std::string bound = "at most " + std::to_string(kDecodePhotos) + ", the bound";
        for (const PictureBenchFile &file : files) {
            const double decode = reporter.time(file.name);
            if (decode <= 0)
                continue;
            benchPrintRatio(file.name + ", decode / photo", decode / photo, bound);
            // The reporter's times are in the benchmark's unit, milliseconds.
            benchPrintRatio(file.name + ", window's longest wait / photo", pictureBenchWaits()[file.name] / photo, "at most 3");
        }
    }
    benchmark::Shutdown();
    return 0;
}
