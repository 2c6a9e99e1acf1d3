#include "utils/image_shrink.h"

#include <QColorSpace>

#include <array>
#include <vector>

namespace {

// Where the source pixels of one column of the shrunk picture lie, a source
// pixel being as wide as the shrunk picture and a shrunk one as wide as the
// source: the pixels wholly inside it, then the one it ends in (none when its
// end is a pixel's), of which inside of its width is its.
struct ShrinkColumn {
    qint64 from = 0;
    qint64 to = 0;
    qint64 split = -1;
    quint64 inside = 0;
};

std::vector<ShrinkColumn> shrinkColumns(qint64 width, qint64 columns)
{
    std::vector<ShrinkColumn> out(static_cast<size_t>(columns));
    qint64 pixel = 0;
    for (qint64 x = 0; x < columns; ++x) {
        ShrinkColumn &column = out[size_t(x)];
        const qint64 end = (x + 1) * width;
        // A pixel split with the column before starts here; the next whole one after it.
        if (pixel * columns < x * width)
            ++pixel;
        column.from = pixel;
        while ((pixel + 1) * columns <= end)
            ++pixel;
        column.to = pixel;
        if (pixel < width && pixel * columns < end) {
            column.split = pixel;
            column.inside = quint64(end - pixel * columns);
        }
    }
    return out;
}

// A pixel's channels as summed: one for a grey picture; red, green, blue for
// an opaque one; and alpha for one that is not (premultiplied).
template <int Channels>
struct ShrinkSum {
    std::array<quint64, Channels> c{};

    static ShrinkSum of(QRgb p)
    {
        ShrinkSum s;
        if constexpr (Channels == 1) {
            s.c[0] = qBlue(p);
        } else {
            s.c[0] = qRed(p);
            s.c[1] = qGreen(p);
            s.c[2] = qBlue(p);
            if constexpr (Channels == 4)
                s.c[3] = qAlpha(p);
        }
        return s;
    }
    void add(const ShrinkSum &o, quint64 weight = 1)
    {
        for (int k = 0; k < Channels; ++k)
            c[k] += weight * o.c[k];
    }
    QRgb mean(quint64 total) const
    {
        const auto m = [total](quint64 sum) { return int((sum + total / 2) / total); };
        if constexpr (Channels == 1)
            return qRgb(m(c[0]), m(c[0]), m(c[0]));
        else if constexpr (Channels == 3)
            return qRgb(m(c[0]), m(c[1]), m(c[2]));
        else
            return qRgba(m(c[0]), m(c[1]), m(c[2]), m(c[3]));
    }
};

// Sums the source's rows into the rows of out, each pixel of out the average
// of the area it covers. A source row is summed across into out's columns,
// then added, weighted, into the out row it falls in. fetch gives a pixel
// (premultiplied, 32 bits) of the row lineOf gives.
template <int Channels, typename Fetch, typename LineOf>
void shrinkSummed(const QImage &source, QImage &out, Fetch fetch, LineOf lineOf)
{
    using Sum = ShrinkSum<Channels>;
    const qint64 height = source.height();
    const qint64 columns = out.width();
    const qint64 rows = out.height();
    const std::vector<ShrinkColumn> spans = shrinkColumns(source.width(), columns);
    std::vector<Sum> across(spans.size());
    std::vector<Sum> down(spans.size());
    const quint64 total = quint64(source.width()) * quint64(height);
    int row = 0;
    for (qint64 y = 0; y < height; ++y) {
        const uchar *line = lineOf(int(y));
        Sum carried; // the part of a split pixel that falls in the next column
        for (size_t x = 0; x < spans.size(); ++x) {
            const ShrinkColumn &span = spans[x];
            // Whole pixels plainly (each weighs columns), then the split one.
            std::array<quint32, Channels> whole{};
            for (qint64 c = span.from; c < span.to; ++c) {
                const QRgb p = fetch(line, c);
                if constexpr (Channels == 1) {
                    whole[0] += qBlue(p);
                } else {
                    whole[0] += qRed(p);
                    whole[1] += qGreen(p);
                    whole[2] += qBlue(p);
                    if constexpr (Channels == 4)
                        whole[3] += qAlpha(p);
                }
            }
            Sum sum = carried;
            for (int k = 0; k < Channels; ++k)
                sum.c[k] += quint64(columns) * whole[k];
            carried = Sum{};
            if (span.split >= 0) {
                const Sum p = Sum::of(fetch(line, span.split));
                sum.add(p, span.inside);
                carried.add(p, quint64(columns) - span.inside);
            }
            across[x] = sum;
        }
        // Source row y spans [y·rows, (y + 1)·rows), a row of out height of those.
        qint64 from = y * rows;
        const qint64 to = from + rows;
        while (from < to) {
            const qint64 end = (row + 1) * height;
            const quint64 weight = quint64(qMin(to, end) - from);
            for (size_t x = 0; x < down.size(); ++x)
                down[x].add(across[x], weight);
            from += qint64(weight);
            if (from == end) {
                auto *put = reinterpret_cast<QRgb *>(out.scanLine(row++));
                for (size_t x = 0; x < down.size(); ++x) {
                    put[x] = down[x].mean(total);
                    down[x] = Sum{};
                }
            }
        }
    }
}

// The picture's colour table, premultiplied, with an entry for every index.
std::array<QRgb, 256> shrinkTable(const QImage &source)
{
    std::array<QRgb, 256> table{};
    const QList<QRgb> colours = source.colorTable();
    for (int i = 0; i < 256 && i < colours.size(); ++i)
        table[size_t(i)] = qPremultiply(colours.at(i));
    return table;
}

// Whether every colour of a table is an opaque grey.
bool shrinkTableIsGrey(const QImage &source)
{
    for (const QRgb c : source.colorTable())
        if (qAlpha(c) != 255 || qRed(c) != qGreen(c) || qGreen(c) != qBlue(c))
            return false;
    return true;
}

// Sums a picture read where it is stored (a black-and-white or grey one is
// never widened, not even a band of it), as one channel for a grey picture
// (16 bits a sample read to 8),
// three for an opaque one, four for one with alpha.
template <typename Fetch>
void shrinkStored(const QImage &source, QImage &out, bool grey, Fetch fetch)
{
    const auto lineOf = [&source](int y) { return source.constScanLine(y); };
    if (grey)
        shrinkSummed<1>(source, out, fetch, lineOf);
    else if (source.hasAlphaChannel())
        shrinkSummed<4>(source, out, fetch, lineOf);
    else
        shrinkSummed<3>(source, out, fetch, lineOf);
}

} // namespace

QImage shrunkImage(const QImage &source, QSize size)
{
    // Only ever asked to shrink; anything else is Qt's.
    if (size.width() > source.width() || size.height() > source.height())
        return source.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QImage::Format wide = source.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    QImage out(size, wide);
    if (out.isNull())
        return out;
    out.setColorSpace(source.colorSpace());
    switch (source.format()) {
    case QImage::Format_Mono: {
        const std::array<QRgb, 256> table = shrinkTable(source);
        shrinkStored(source, out, shrinkTableIsGrey(source),
                     [&table](const uchar *line, qint64 x) { return table[(line[x >> 3] >> (7 - (x & 7))) & 1]; });
        break;
    }
    case QImage::Format_MonoLSB: {
        const std::array<QRgb, 256> table = shrinkTable(source);
        shrinkStored(source, out, shrinkTableIsGrey(source),
                     [&table](const uchar *line, qint64 x) { return table[(line[x >> 3] >> (x & 7)) & 1]; });
        break;
    }
    case QImage::Format_Indexed8: {
        const std::array<QRgb, 256> table = shrinkTable(source);
        shrinkStored(source, out, shrinkTableIsGrey(source), [&table](const uchar *line, qint64 x) { return table[line[x]]; });
        break;
    }
    case QImage::Format_Grayscale8:
        shrinkStored(source, out, true, [](const uchar *line, qint64 x) { return QRgb(line[x]); });
        break;
    case QImage::Format_Grayscale16:
        shrinkStored(source, out, true, [](const uchar *line, qint64 x) {
            return QRgb((quint32(reinterpret_cast<const quint16 *>(line)[x]) * 255 + 32767) / 65535);
        });
        break;
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32_Premultiplied:
        shrinkStored(source, out, false, [](const uchar *line, qint64 x) { return reinterpret_cast<const QRgb *>(line)[x]; });
        break;
    default: {
        // Any other depth is widened a band of rows at a time.
        QImage band;
        int top = -kShrinkBandRows;
        const auto lineOf = [&](int y) {
            if (y >= top + kShrinkBandRows) {
                top = y;
                const int count = qMin(kShrinkBandRows, source.height() - y);
                QImage view(source.constScanLine(y), source.width(), count, source.bytesPerLine(), source.format());
                view.setColorTable(source.colorTable());
                band = view.convertToFormat(wide);
            }
            return band.constScanLine(y - top);
        };
        const auto fetch = [](const uchar *line, qint64 x) { return reinterpret_cast<const QRgb *>(line)[x]; };
        if (source.hasAlphaChannel())
            shrinkSummed<4>(source, out, fetch, lineOf);
        else
            shrinkSummed<3>(source, out, fetch, lineOf);
        break;
    }
    }
    return out;
}
