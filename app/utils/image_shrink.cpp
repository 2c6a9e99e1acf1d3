#include "utils/image_shrink.h"

#include <QColorSpace>

#include <array>
#include <memory>
#include <utility>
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

// The sums of a picture being shrunk: a source row is summed across into
// out's columns, then added, weighted, into the out row it falls in; an out
// row is written once every source row that covers it was added. fetch gives
// a pixel (premultiplied, 32 bits) of a row.
template <int Channels>
class ShrinkState {
public:
    using Sum = ShrinkSum<Channels>;

    ShrinkState(QSize source, QSize out)
        : _spans(shrinkColumns(source.width(), out.width())), _across(_spans.size()), _down(_spans.size()),
          _height(source.height()), _columns(out.width()), _rows(out.height()),
          _total(quint64(source.width()) * quint64(source.height()))
    {
    }

    template <typename Fetch>
    void add(const uchar *line, QImage &out, const Fetch &fetch)
    {
        if (_y >= _height)
            return;
        Sum carried; // the part of a split pixel that falls in the next column
        for (size_t x = 0; x < _spans.size(); ++x) {
            const ShrinkColumn &span = _spans[x];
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
                sum.c[k] += quint64(_columns) * whole[k];
            carried = Sum{};
            if (span.split >= 0) {
                const Sum p = Sum::of(fetch(line, span.split));
                sum.add(p, span.inside);
                carried.add(p, quint64(_columns) - span.inside);
            }
            _across[x] = sum;
        }
        // Source row y spans [y·rows, (y + 1)·rows), a row of out height of those.
        qint64 from = _y * _rows;
        const qint64 to = from + _rows;
        while (from < to) {
            const qint64 end = (_row + 1) * _height;
            const quint64 weight = quint64(qMin(to, end) - from);
            for (size_t x = 0; x < _down.size(); ++x)
                _down[x].add(_across[x], weight);
            from += qint64(weight);
            if (from == end) {
                auto *put = reinterpret_cast<QRgb *>(out.scanLine(_row++));
                for (size_t x = 0; x < _down.size(); ++x) {
                    put[x] = _down[x].mean(_total);
                    _down[x] = Sum{};
                }
            }
        }
        ++_y;
    }

private:
    std::vector<ShrinkColumn> _spans;
    std::vector<Sum> _across;
    std::vector<Sum> _down;
    qint64 _height;
    qint64 _columns;
    qint64 _rows;
    quint64 _total;
    qint64 _y = 0;
    int _row = 0;
};

using ShrinkAdd = std::function<void(const uchar *, QImage &)>;

template <int Channels, typename Fetch>
ShrinkAdd shrinkAdder(QSize source, QSize out, Fetch fetch)
{
    auto state = std::make_shared<ShrinkState<Channels>>(source, out);
    return [state, fetch](const uchar *line, QImage &image) { state->add(line, image, fetch); };
}

// Summed as one channel for a grey picture (its rows read as stored, never
// widened), three for an opaque one, four for one with alpha.
template <typename Fetch>
ShrinkAdd shrinkAdderOf(QSize source, QSize out, bool grey, bool alpha, Fetch fetch)
{
    if (grey)
        return shrinkAdder<1>(source, out, fetch);
    if (alpha)
        return shrinkAdder<4>(source, out, fetch);
    return shrinkAdder<3>(source, out, fetch);
}

// The picture's colour table, premultiplied, with an entry for every index.
std::array<QRgb, 256> shrinkTable(const QList<QRgb> &colours)
{
    std::array<QRgb, 256> table{};
    for (int i = 0; i < 256 && i < colours.size(); ++i)
        table[size_t(i)] = qPremultiply(colours.at(i));
    return table;
}

// Whether every colour of a table is an opaque grey, or any is not opaque.
bool shrinkTableIsGrey(const QList<QRgb> &colours)
{
    for (const QRgb c : colours)
        if (qAlpha(c) != 255 || qRed(c) != qGreen(c) || qGreen(c) != qBlue(c))
            return false;
    return true;
}

bool shrinkTableHasAlpha(const QList<QRgb> &colours)
{
    for (const QRgb c : colours)
        if (qAlpha(c) != 255)
            return true;
    return false;
}

ShrinkAdd shrinkAdderFor(QSize source, QImage::Format format, const QList<QRgb> &colours, QSize out)
{
    const bool grey = shrinkTableIsGrey(colours);
    const bool alpha = shrinkTableHasAlpha(colours);
    switch (format) {
    case QImage::Format_Mono: {
        const std::array<QRgb, 256> table = shrinkTable(colours);
        return shrinkAdderOf(source, out, grey, alpha,
                             [table](const uchar *line, qint64 x) { return table[(line[x >> 3] >> (7 - (x & 7))) & 1]; });
    }
    case QImage::Format_MonoLSB: {
        const std::array<QRgb, 256> table = shrinkTable(colours);
        return shrinkAdderOf(source, out, grey, alpha,
                             [table](const uchar *line, qint64 x) { return table[(line[x >> 3] >> (x & 7)) & 1]; });
    }
    case QImage::Format_Indexed8: {
        const std::array<QRgb, 256> table = shrinkTable(colours);
        return shrinkAdderOf(source, out, grey, alpha, [table](const uchar *line, qint64 x) { return table[line[x]]; });
    }
    case QImage::Format_Grayscale8:
        return shrinkAdderOf(source, out, true, false, [](const uchar *line, qint64 x) { return QRgb(line[x]); });
    case QImage::Format_Grayscale16:
        return shrinkAdderOf(source, out, true, false, [](const uchar *line, qint64 x) {
            return QRgb((quint32(reinterpret_cast<const quint16 *>(line)[x]) * 255 + 32767) / 65535);
        });
    case QImage::Format_RGB888:
        return shrinkAdderOf(source, out, false, false,
                             [](const uchar *line, qint64 x) { return qRgb(line[3 * x], line[3 * x + 1], line[3 * x + 2]); });
    case QImage::Format_ARGB32:
        return shrinkAdderOf(source, out, false, true,
                             [](const uchar *line, qint64 x) { return qPremultiply(reinterpret_cast<const QRgb *>(line)[x]); });
    case QImage::Format_ARGB32_Premultiplied:
        return shrinkAdderOf(source, out, false, true,
                             [](const uchar *line, qint64 x) { return reinterpret_cast<const QRgb *>(line)[x]; });
    default:
        return shrinkAdderOf(source, out, false, false,
                             [](const uchar *line, qint64 x) { return reinterpret_cast<const QRgb *>(line)[x]; });
    }
}

} // namespace

struct RowShrinker::Sums {
    ShrinkAdd add;
};

RowShrinker::RowShrinker(QSize source, QImage::Format format, const QList<QRgb> &table, QImage out)
    : _sums(std::make_unique<Sums>()), _out(std::move(out))
{
    if (!_out.isNull())
        _sums->add = shrinkAdderFor(source, format, table, _out.size());
}

RowShrinker::~RowShrinker() = default;

bool RowShrinker::reads(QImage::Format format)
{
    switch (format) {
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
    case QImage::Format_Indexed8:
    case QImage::Format_Grayscale8:
    case QImage::Format_Grayscale16:
    case QImage::Format_RGB32:
    case QImage::Format_RGB888:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
        return true;
    default:
        return false;
    }
}

QImage::Format RowShrinker::outFormat(QImage::Format format, const QList<QRgb> &table)
{
    const bool alpha = format == QImage::Format_ARGB32 || format == QImage::Format_ARGB32_Premultiplied ||
                       ((format == QImage::Format_Mono || format == QImage::Format_MonoLSB || format == QImage::Format_Indexed8) &&
                        shrinkTableHasAlpha(table));
    return alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
}

void RowShrinker::add(const uchar *line)
{
    if (_sums->add)
        _sums->add(line, _out);
}

QImage RowShrinker::take() { return std::exchange(_out, QImage()); }

QImage shrunkImage(const QImage &source, QSize size, const std::function<bool()> &stop)
{
    // Only ever asked to shrink; anything else is Qt's.
    if (size.width() > source.width() || size.height() > source.height())
        return source.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const bool stored = RowShrinker::reads(source.format());
    // Any other depth is widened a band of rows at a time.
    const QImage::Format wide = source.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    const QImage::Format read = stored ? source.format() : wide;
    QImage out(size, RowShrinker::outFormat(read, source.colorTable()));
    if (out.isNull())
        return out;
    out.setColorSpace(source.colorSpace());
    RowShrinker shrinker(source.size(), read, source.colorTable(), std::move(out));
    QImage band;
    for (int y = 0; y < source.height(); ++y) {
        if (stop && stop())
            return QImage();
        if (stored) {
            shrinker.add(source.constScanLine(y));
            continue;
        }
        const int top = y / kShrinkBandRows * kShrinkBandRows;
        if (y == top) {
            const int count = qMin(kShrinkBandRows, source.height() - y);
            QImage view(source.constScanLine(y), source.width(), count, source.bytesPerLine(), source.format());
            view.setColorTable(source.colorTable());
            band = view.convertToFormat(wide);
        }
        shrinker.add(band.constScanLine(y - top));
    }
    return shrinker.take();
}
