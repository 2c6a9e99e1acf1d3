#include "utils/image_shrink.h"

#include <QColorSpace>

#include <array>
#include <vector>

namespace {

// The row out holds as a row of the shrunk picture: sums over its source
// rows, weighted, averaged across its share of each column.
void shrinkPutRow(QImage &out, int row, const std::vector<quint32> &sums, qint64 sourceWidth, qint64 rowWeight)
{
    auto *line = reinterpret_cast<QRgb *>(out.scanLine(row));
    const qint64 width = out.width();
    const quint64 total = quint64(sourceWidth) * quint64(rowWeight);
    std::array<quint64, 4> pixel{};
    int x = 0;
    for (qint64 column = 0; column < sourceWidth; ++column) {
        qint64 from = column * width;
        const qint64 to = from + width;
        while (from < to) {
            const qint64 end = (x + 1) * sourceWidth;
            const qint64 weight = qMin(to, end) - from;
            for (int c = 0; c < 4; ++c)
                pixel[c] += quint64(weight) * sums[column * 4 + c];
            from += weight;
            if (from == end) {
                const auto mean = [&](int c) { return int((pixel[c] + total / 2) / total); };
                line[x++] = qRgba(mean(1), mean(2), mean(3), mean(0));
                pixel.fill(0);
            }
        }
    }
}

} // namespace

QImage shrunkImage(const QImage &source, QSize size)
{
    const QImage::Format wide = source.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    QImage out(size, wide);
    if (out.isNull())
        return out;
    out.setColorSpace(source.colorSpace());
    const qint64 width = source.width();
    const qint64 height = source.height();
    const qint64 rows = size.height();
    std::vector<quint32> sums(size_t(width) * 4, 0);
    int row = 0;
    for (int top = 0; top < height; top += kShrinkBandRows) {
        const int count = int(qMin<qint64>(kShrinkBandRows, height - top));
        QImage view(source.constScanLine(top), int(width), count, source.bytesPerLine(), source.format());
        view.setColorTable(source.colorTable());
        const QImage band = view.convertToFormat(wide);
        for (int r = 0; r < count; ++r) {
            const auto *line = reinterpret_cast<const QRgb *>(band.constScanLine(r));
            // Source row y spans [y·rows, (y + 1)·rows), a row of out height of those.
            qint64 from = (top + r) * rows;
            const qint64 to = from + rows;
            while (from < to) {
                const qint64 end = (row + 1) * height;
                const quint32 weight = quint32(qMin(to, end) - from);
                for (qint64 x = 0; x < width; ++x) {
                    const QRgb p = line[x];
                    quint32 *s = &sums[x * 4];
                    s[0] += weight * quint32(qAlpha(p));
                    s[1] += weight * quint32(qRed(p));
                    s[2] += weight * quint32(qGreen(p));
                    s[3] += weight * quint32(qBlue(p));
                }
                from += weight;
                if (from == end) {
                    shrinkPutRow(out, row++, sums, width, height);
                    std::fill(sums.begin(), sums.end(), 0);
                }
            }
        }
    }
    return out;
}
