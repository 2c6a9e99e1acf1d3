// Picking a 4000 × 3000 JPEG for an admission document: read and decoded with
// its orientation, scaled to 1024 wide, encoded, and shown in the slot's card
// for the first time; against a baseline of QImageReader, a smooth
// QImage::scaled and QImageWriter into a buffer at the same quality.
#include "support/bench_harness.h"
#include "ui/screens/n32/view_model/n32_picked_image.h"
#include "ui/screens/n32/widgets/form_widgets/ov_document_selector.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryDir>

#include <map>

namespace {

// The image as a JPEG of quality 90, the encoding a picked document gets.
QByteArray n32BenchJpeg(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(90);
    writer.write(image);
    return bytes;
}

// A photograph-like picture: gradients and shapes, so the encoder has work.
QByteArray n32BenchPhoto()
{
    QImage image(4000, 3000, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, 4000, 3000);
    g.setColorAt(0, QColor(240, 230, 210));
    g.setColorAt(1, QColor(60, 90, 140));
    p.fillRect(image.rect(), g);
    for (int i = 0; i < 200; ++i) {
        p.setBrush(QColor::fromHsv((i * 37) % 360, 120, 200));
        p.drawEllipse(QPoint((i * 197) % 4000, (i * 131) % 3000), 40 + i % 90, 30 + i % 70);
    }
    p.end();
    return n32BenchJpeg(image);
}

struct N32BenchFile {
    QTemporaryDir dir;
    QString path;
    N32BenchFile() : path(dir.filePath(QStringLiteral("scan.jpg")))
    {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(n32BenchPhoto());
    }
};

N32BenchFile &n32BenchFile()
{
    static N32BenchFile file;
    return file;
}

void BM_N32PickImage(benchmark::State &state)
{
    const QString path = n32BenchFile().path;
    OVDocumentSelector card(QStringLiteral("Παραπεμπτικό εισαγωγής"), {});
    card.resize(600, 300);
    card.show();
    for (auto _ : state) {
        const std::optional<N32PickedFile> picked = n32::readPickedImage(path);
        if (!picked) {
            state.SkipWithError("the image did not read");
            break;
        }
        card.setState(true, std::nullopt, picked, OVStatusValue::warning);
        benchmark::DoNotOptimize(card.preview()->grab());
        // The next pick is a new image: the card shows the grey box between.
        card.setState(true, std::nullopt, std::nullopt, OVStatusValue::processing);
    }
}

void BM_BareScale(benchmark::State &state)
{
    const QString path = n32BenchFile().path;
    for (auto _ : state) {
        QImageReader reader(path);
        const QImage image = reader.read();
        const QImage scaled = image.scaled(1024, 768, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const QByteArray bytes = n32BenchJpeg(scaled);
        benchmark::DoNotOptimize(bytes.size());
    }
}

} // namespace

int main(int argc, char **argv)
{
    ORV_BENCHMARK(BM_BareScale)->Unit(benchmark::kMillisecond)->MinTime(2.0);
    ORV_BENCHMARK(BM_N32PickImage)->Unit(benchmark::kMillisecond)->MinTime(2.0);
    return benchMain(argc, argv, {
        {"pick / bare scale", "BM_N32PickImage", "BM_BareScale", "at most 1.5"}
    });
}
