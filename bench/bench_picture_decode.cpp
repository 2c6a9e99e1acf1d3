// What a picture's decode takes, as the client decodes it to show it (within
// 1200 × 1200), against an ordinary camera photo decoded whole (12 MP, a
// JPEG of quality 90, 3.4 MB): pictures the decode's bound admits near its
// edge (a grey A4 scan at 600 dpi, a colour one at 400 dpi as PNG, a
// progressive 4:4:4 photo, a JPEG with 120 scans more than it needs, a 4K
// picture of 16 bits a channel as PNG), and
// what it refuses (a PNG of 20000 × 20000 in 1.2 MB, a JPEG of 2000 scans),
// which took seconds before the bound. Each ratio is the picture over the
// photo; the aim of those shown is the few times the bound allows.
#include "support/bench_harness.h"
#include "support/picture_files.h"
#include "utils/image_decode.h"

#include <benchmark/benchmark.h>

#include <QImage>


namespace {

enum class PictureBench { Photo, GreyScan, ColourPng, ProgressivePhoto, ManyScans, WidePng, HugePng, TooManyScans };

const QByteArray &pictureBenchFile(PictureBench which)
{
    static QByteArray made[8];
    QByteArray &bytes = made[int(which)];
    if (!bytes.isEmpty())
        return bytes;
    const auto scan = [](int dpi, QImage::Format depth) {
        return pictures::written(pictures::scannedPage(pictures::a4At(dpi), depth, dpi), "png");
    };
    switch (which) {
    case PictureBench::Photo: bytes = pictures::written(pictures::cameraPhoto(QSize(4000, 3000)), "jpeg", false, 90); break;
    case PictureBench::GreyScan: bytes = scan(600, QImage::Format_Grayscale8); break;
    case PictureBench::ColourPng: bytes = scan(400, QImage::Format_RGB32); break;
    case PictureBench::ProgressivePhoto:
        bytes = pictures::jpegOf(pictures::cameraPhoto(QSize(4000, 3000)), pictures::JpegSampling::S444, true);
        break;
    case PictureBench::ManyScans: bytes = pictures::manyScanJpeg(QSize(4000, 3000), 120); break;
    case PictureBench::WidePng:
        bytes = pictures::written(pictures::cameraPhoto(QSize(3840, 2160)).convertToFormat(QImage::Format_RGBX64), "png");
        break;
    case PictureBench::HugePng: bytes = pictures::plainPngOf(QSize(20000, 20000)); break;
    case PictureBench::TooManyScans: bytes = pictures::manyScanJpeg(QSize(4000, 3000), 2000); break;
    }
    return bytes;
}

// Decodes the picture as the client shows it; the photo whole.
void pictureBenchDecode(benchmark::State &state, PictureBench which)
{
    const QByteArray &bytes = pictureBenchFile(which);
    const QSize room = which == PictureBench::Photo ? QSize(4000, 3000) : QSize(1200, 1200);
    // Shown, or refused as the rows of tst_picture_decode_bounds expect.
    const bool refused = which == PictureBench::HugePng || which == PictureBench::TooManyScans;
    if (decodeImageAtSize(bytes, room).isNull() != refused) {
        state.SkipWithError(refused ? "the picture was shown" : "the picture was not shown");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(decodeImageAtSize(bytes, room));
}

void BM_OrdinaryPhoto(benchmark::State &state) { pictureBenchDecode(state, PictureBench::Photo); }
void BM_GreyScanAt600(benchmark::State &state) { pictureBenchDecode(state, PictureBench::GreyScan); }
void BM_ColourPngAt400(benchmark::State &state) { pictureBenchDecode(state, PictureBench::ColourPng); }
void BM_ProgressivePhoto444(benchmark::State &state) { pictureBenchDecode(state, PictureBench::ProgressivePhoto); }
void BM_ManyScans120(benchmark::State &state) { pictureBenchDecode(state, PictureBench::ManyScans); }
void BM_WidePng4K(benchmark::State &state) { pictureBenchDecode(state, PictureBench::WidePng); }
void BM_HugePngRefused(benchmark::State &state) { pictureBenchDecode(state, PictureBench::HugePng); }
void BM_TooManyScansRefused(benchmark::State &state) { pictureBenchDecode(state, PictureBench::TooManyScans); }

} // namespace

int main(int argc, char **argv)
{
    for (auto *run : {ORV_BENCHMARK(BM_OrdinaryPhoto), ORV_BENCHMARK(BM_GreyScanAt600), ORV_BENCHMARK(BM_ColourPngAt400),
                      ORV_BENCHMARK(BM_ProgressivePhoto444), ORV_BENCHMARK(BM_ManyScans120), ORV_BENCHMARK(BM_WidePng4K), ORV_BENCHMARK(BM_HugePngRefused),
                      ORV_BENCHMARK(BM_TooManyScansRefused)})
        run->Unit(benchmark::kMillisecond)->MinTime(1.0);
    return benchMain(argc, argv, {
        {"grey A4 scan at 600 dpi / photo", "BM_GreyScanAt600", "BM_OrdinaryPhoto", "at most 6"},
        {"colour A4 scan at 400 dpi, PNG / photo", "BM_ColourPngAt400", "BM_OrdinaryPhoto", "at most 6"},
        {"progressive 4:4:4 photo / photo", "BM_ProgressivePhoto444", "BM_OrdinaryPhoto", "at most 6"},
        {"JPEG of 120 scans more / photo", "BM_ManyScans120", "BM_OrdinaryPhoto", "at most 6"},
        {"4K picture, 16-bit colour PNG / photo", "BM_WidePng4K", "BM_OrdinaryPhoto", "at most 6"},
        {"PNG of 20000 x 20000, refused / photo", "BM_HugePngRefused", "BM_OrdinaryPhoto", "below 0.1"},
        {"JPEG of 2000 scans, refused / photo", "BM_TooManyScansRefused", "BM_OrdinaryPhoto", "below 0.1"},
    });
}
