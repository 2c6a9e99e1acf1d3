#include "support/picture_files.h"

#include <QBuffer>
#include <QImageWriter>
#include <QPainter>
#include <QRandomGenerator>

#include <zlib.h>

#include <algorithm>
#include <array>
#include <vector>

namespace pictures {

namespace {

void appendBig(QByteArray &out, quint32 value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        out.append(char((value >> (8 * i)) & 0xFF));
}

void appendLittle16(QByteArray &out, int value)
{
    out.append(char(value & 0xFF));
    out.append(char((value >> 8) & 0xFF));
}

quint32 crc32Of(const QByteArray &bytes)
{
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> t{};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    quint32 c = 0xFFFFFFFFu;
    for (const char b : bytes)
        c = table[(c ^ uchar(b)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

void appendChunk(QByteArray &out, const char *type, const QByteArray &data)
{
    out.append(pngChunk(type, data));
}

// A PNG's signature and its header for a picture of size at depth bits a
// sample, of colour type colour.
QByteArray pngStart(QSize size, int depth, int colour, bool interlaced)
{
    QByteArray out("\x89PNG\r\n\x1A\n", 8);
    QByteArray header;
    appendBig(header, quint32(size.width()), 4);
    appendBig(header, quint32(size.height()), 4);
    header.append(char(depth));
    header.append(char(colour));
    header.append('\0');
    header.append('\0');
    header.append(char(interlaced ? 1 : 0)); // Adam7, or none
    appendChunk(out, "IHDR", header);
    return out;
}

QByteArray colourPngStart(QSize size, bool interlaced) { return pngStart(size, 8, 2, interlaced); }

// A PNG's rows, each after its filter byte (none), in Adam7's seven passes
// when interlaced; sample appends a pixel's samples.
QByteArray pngRows(QSize size, bool interlaced, const std::function<void(QByteArray &, int x, int y)> &sample)
{
    constexpr int startX[7] = {0, 4, 0, 2, 0, 1, 0};
    constexpr int startY[7] = {0, 0, 4, 0, 2, 0, 1};
    constexpr int stepX[7] = {8, 8, 4, 4, 2, 2, 1};
    constexpr int stepY[7] = {8, 8, 8, 4, 4, 2, 2};
    const int passes = interlaced ? 7 : 1;
    QByteArray raw;
    for (int pass = 0; pass < passes; ++pass) {
        const int x0 = interlaced ? startX[pass] : 0;
        const int y0 = interlaced ? startY[pass] : 0;
        const int dx = interlaced ? stepX[pass] : 1;
        const int dy = interlaced ? stepY[pass] : 1;
        if (x0 >= size.width())
            continue;
        for (int y = y0; y < size.height(); y += dy) {
            raw.append('\0');
            for (int x = x0; x < size.width(); x += dx)
                sample(raw, x, y);
        }
    }
    return raw;
}

// start, then chunks, the rows compressed, and the end.
QByteArray pngOf(QByteArray start, const QByteArray &chunks, const QByteArray &rows)
{
    start += chunks;
    // qCompress gives a zlib stream after four bytes of length.
    appendChunk(start, "IDAT", qCompress(rows, 9).mid(4));
    appendChunk(start, "IEND", QByteArray());
    return start;
}

} // namespace

QByteArray pngChunkClaiming(const char *type, quint32 declared, const QByteArray &data)
{
    QByteArray out;
    appendBig(out, declared, 4);
    const QByteArray typed = QByteArray(type) + data;
    out.append(typed);
    appendBig(out, crc32Of(typed), 4);
    return out;
}

QByteArray pngChunk(const char *type, const QByteArray &data)
{
    return pngChunkClaiming(type, quint32(data.size()), data);
}

QByteArray withPngChunks(const QByteArray &png, const QByteArray &chunks)
{
    // The signature (8) and the header chunk (25) come first.
    return png.left(33) + chunks + png.mid(33);
}

QByteArray compressedTextChunk(const char *type, qint64 length)
{
    const QByteArray text(length, 'a');
    // qCompress gives a zlib stream after four bytes of length.
    const QByteArray deflated = qCompress(text, 9).mid(4);
    const bool international = QByteArray(type) == "iTXt";
    // keyword, NUL, then for iTXt the flag, the method, an empty language and
    // translated keyword; the method for zTXt.
    const QByteArray head = international ? QByteArray("Comment\0\1\0\0\0", 12) : QByteArray("Comment\0\0", 9);
    return pngChunk(type, head + deflated);
}

QByteArray bmpHeaderAlone(QSize size, int bits)
{
    QByteArray out("BM");
    const auto little32 = [&out](quint32 v) {
        for (int i = 0; i < 4; ++i)
            out.append(char((v >> (8 * i)) & 0xFF));
    };
    const quint32 offset = 14 + 40 + 16 * 4;
    little32(offset); // the file's size, as the header says it
    little32(0);
    little32(offset);
    little32(40);
    little32(quint32(size.width()));
    little32(quint32(size.height()));
    appendLittle16(out, 1); // planes
    appendLittle16(out, quint16(bits)); // bits a pixel
    little32(0);            // no compression
    little32(0);
    little32(2835); // 72 dpi
    little32(2835);
    little32(16);
    little32(0);
    for (int i = 0; i < 16; ++i)
        little32(quint32(i * 0x111111));
    return out;
}

QByteArray icoAround(const QByteArray &png, QSize claimed)
{
    QByteArray out;
    appendLittle16(out, 0);
    appendLittle16(out, 1); // an icon
    appendLittle16(out, 1); // one entry
    out.append(char(claimed.width() & 0xFF));
    out.append(char(claimed.height() & 0xFF));
    out.append('\0'); // no palette
    out.append('\0');
    appendLittle16(out, 1);  // planes
    appendLittle16(out, 32); // bits
    const quint32 size = quint32(png.size());
    const quint32 offset = 6 + 16;
    for (quint32 v : {size, offset})
        for (int i = 0; i < 4; ++i)
            out.append(char((v >> (8 * i)) & 0xFF));
    return out + png;
}

QByteArray withJpegComments(const QByteArray &jpeg, qint64 bytes)
{
    QByteArray segments;
    const QByteArray text(65533, 'c');
    for (qint64 put = 0; put < bytes; put += text.size()) {
        segments.append("\xFF\xFE", 2);
        appendBig(segments, quint32(text.size() + 2), 2);
        segments.append(text);
    }
    // After the start of image.
    return jpeg.left(2) + segments + jpeg.mid(2);
}

QSize a4At(int dpi)
{
    // 210 × 297 mm.
    return QSize(qRound(210 / 25.4 * dpi), qRound(297 / 25.4 * dpi));
}

QImage scannedPage(QSize size, QImage::Format format, int dpi)
{
    QImage page(size, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter p(&page);
    p.fillRect(QRect(QPoint(size.width() / 8, size.height() / 10), QSize(size.width() / 2, size.height() / 3)),
               QColor(0x1B, 0x5B, 0xBB));
    p.fillRect(QRect(QPoint(size.width() / 3, size.height() / 2), QSize(size.width() / 2, size.height() / 5)),
               QColor(0xE0, 0xA0, 0x20));
    const int line = qMax(2, size.height() / 400);
    for (int y = size.height() / 20; y < size.height(); y += 12 * line)
        p.fillRect(QRect(size.width() / 12, y, size.width() * 5 / 6, line), Qt::black);
    p.end();
    QImage out = format == QImage::Format_RGB32 ? page : page.convertToFormat(format);
    if (dpi > 0) {
        out.setDotsPerMeterX(qRound(dpi / 0.0254));
        out.setDotsPerMeterY(qRound(dpi / 0.0254));
    }
    return out;
}

QByteArray written(const QImage &image, const char *format, bool progressive, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setProgressiveScanWrite(progressive);
    writer.setQuality(quality);
    return writer.write(image) ? bytes : QByteArray();
}

QImage cameraPhoto(QSize size)
{
    QImage photo(size, QImage::Format_RGB32);
    QRandomGenerator grain(7);
    for (int y = 0; y < size.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(photo.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const int n = int(grain.bounded(24)) - 12;
            line[x] = qRgb(qBound(0, x * 255 / size.width() + n, 255), qBound(0, y * 255 / size.height() + n, 255),
                           qBound(0, (x + y) / 16 % 200 + n, 255));
        }
    }
    return photo;
}

namespace {

// A zlib stream of head, then band times times, then tail, each deflated on
// its own (a full flush forgets what came before) so that band's blocks
// stand for it wherever they are repeated: about a thousandth of what it
// holds, which is never held whole here.
QByteArray repeatedDeflate(const QByteArray &head, const QByteArray &band, qint64 times, const QByteArray &tail)
{
    z_stream z{};
    deflateInit(&z, 9);
    const auto deflated = [&z](const QByteArray &in, int flush) {
        QByteArray got(int(deflateBound(&z, uLong(in.size()))) + 64, '\0');
        z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(in.constData()));
        z.avail_in = uInt(in.size());
        z.next_out = reinterpret_cast<Bytef *>(got.data());
        z.avail_out = uInt(got.size());
        deflate(&z, flush);
        got.truncate(got.size() - int(z.avail_out));
        return got;
    };
    QByteArray stream = deflated(head, Z_FULL_FLUSH); // the zlib header with the head
    const QByteArray repeated = deflated(band, Z_FULL_FLUSH);
    for (qint64 b = 0; b < times; ++b)
        stream.append(repeated);
    stream.append(deflated(tail, Z_FINISH).chopped(4));
    deflateEnd(&z);
    // The stream's check sum, of all it holds.
    const auto adlerOf = [](const QByteArray &bytes) {
        return adler32(adler32(0, nullptr, 0), reinterpret_cast<const Bytef *>(bytes.constData()), uInt(bytes.size()));
    };
    uLong check = adlerOf(head);
    const uLong bandCheck = adlerOf(band);
    for (qint64 b = 0; b < times; ++b)
        check = adler32_combine(check, bandCheck, z_off_t(band.size()));
    check = adler32_combine(check, adlerOf(tail), z_off_t(tail.size()));
    appendBig(stream, quint32(check), 4);
    return stream;
}

// stream as a colour PNG's picture data of size, in chunks of at most 1 GB.
QByteArray colourPngOfStream(QSize size, const QByteArray &stream)
{
    QByteArray out = colourPngStart(size, false);
    for (qsizetype at = 0; at < stream.size(); at += qsizetype(1) << 30)
        appendChunk(out, "IDAT", stream.mid(at, qsizetype(1) << 30));
    appendChunk(out, "IEND", QByteArray());
    return out;
}

} // namespace

QByteArray plainPngOf(QSize size)
{
    // A band of rows, each its filter byte and its pixels of one colour.
    const qint64 rowBytes = 1 + qint64(size.width()) * 3;
    const int bandRows = int(qMax<qint64>(1, (qint64(1) << 20) / rowBytes));
    QByteArray band;
    for (int r = 0; r < bandRows; ++r) {
        band.append('\0');
        for (int x = 0; x < size.width(); ++x)
            band.append("\x1B\x5B\xBB", 3);
    }
    const int bands = size.height() / bandRows;
    const int rest = size.height() % bandRows;
    return colourPngOfStream(size, repeatedDeflate(band, band, bands - 1, band.left(int(rest * rowBytes))));
}

namespace {

// The codes of a GIF frame, packed as an encoder writes them: each of width
// bits, from the lowest bit of each byte up.
struct GifCodes {
    QByteArray bytes;
    int width = 9;
    quint32 pending = 0;
    int bits = 0;

    void put(int code)
    {
        pending |= quint32(code) << bits;
        bits += width;
        while (bits >= 8) {
            bytes.append(char(pending & 0xFF));
            pending >>= 8;
            bits -= 8;
        }
    }
    QByteArray finish()
    {
        if (bits > 0)
            bytes.append(char(pending & 0xFF));
        bits = 0;
        return bytes;
    }
};

// A GIF's start: its screen, a global table of colours (2 or 256 of them,
// black past those given), and the descriptor of a frame of frame at its
// top left whose codes are of codeSize bits (sent in one more).
QByteArray gifStart(QSize screen, QSize frame, const QList<QRgb> &colours, int entries, int codeSize)
{
    QByteArray out("GIF89a");
    appendLittle16(out, screen.width());
    appendLittle16(out, screen.height());
    out.append(char(entries == 256 ? 0xF7 : 0x80));
    out.append('\0');
    out.append('\0');
    for (int i = 0; i < entries; ++i) {
        const QRgb c = i < colours.size() ? colours.at(i) : 0;
        out.append(char(qRed(c)));
        out.append(char(qGreen(c)));
        out.append(char(qBlue(c)));
    }
    out.append(',');
    appendLittle16(out, 0);
    appendLittle16(out, 0);
    appendLittle16(out, frame.width());
    appendLittle16(out, frame.height());
    out.append('\0');
    out.append(char(codeSize));
    return out;
}

// A GIF's start for a frame of two colours covering its screen.
QByteArray gifStart(QSize size) { return gifStart(size, size, {qRgb(0, 0, 0), qRgb(255, 255, 255)}, 2, 2); }

// codes as a GIF's sub-blocks, then the frame's and the file's end.
QByteArray gifEnd(const QByteArray &codes)
{
    QByteArray out;
    for (qsizetype at = 0; at < codes.size(); at += 255) {
        const qsizetype n = qMin<qsizetype>(255, codes.size() - at);
        out.append(char(n));
        out.append(codes.mid(at, n));
    }
    out.append('\0');
    out.append(';');
    return out;
}

} // namespace

QByteArray gif(const QImage &image, QSize screen)
{
    const QImage indexed = image.format() == QImage::Format_Indexed8 ? image : image.convertToFormat(QImage::Format_Indexed8);
    const QSize logical = screen.isValid() ? screen : indexed.size();
    // A global table of 256 colours; codes of 8 bits, sent in 9.
    QByteArray out = gifStart(logical, indexed.size(), indexed.colorTable(), 256, 8);
    // LZW as a GIF encoder writes it: codes of 9 bits growing to 12, the
    // table cleared before it fills.
    GifCodes codes;
    int &width = codes.width;
    const auto put = [&codes](int code) { codes.put(code); };
    // The code of a string and a following index: table[string * 256 + index], 0 for none.
    std::vector<quint16> table(size_t(4096) * 256, 0);
    int next = 258;
    // A code is added to the table as each code goes; the decoder adds it as
    // it reads the next, and widens its codes once that one fills them.
    const auto added = [&] {
        ++next;
        if (next > (1 << width) && width < 12)
            ++width;
    };
    bool fresh = true; // no code sent since the table was cleared
    put(256);
    int string = -1;
    for (int y = 0; y < indexed.height(); ++y) {
        const uchar *row = indexed.constScanLine(y);
        for (int x = 0; x < indexed.width(); ++x) {
            const int index = row[x];
            if (string < 0) {
                string = index;
                continue;
            }
            quint16 &known = table[size_t(string) * 256 + size_t(index)];
            if (known) {
                string = known;
                continue;
            }
            put(string);
            fresh = false;
            known = quint16(next);
            added();
            if (next >= 4093) {
                put(256);
                std::fill(table.begin(), table.end(), 0);
                next = 258;
                width = 9;
                fresh = true;
            }
            string = index;
        }
    }
    put(string);
    // The decoder adds a code after the last one too, unless it came first.
    if (!fresh)
        added();
    put(257);
    return out + gifEnd(codes.finish());
}

QByteArray interlacedPng(QSize size, const std::function<QRgb(int x, int y)> &pixel)
{
    return pngOf(colourPngStart(size, true), {}, pngRows(size, true, [&pixel](QByteArray &raw, int x, int y) {
        const QRgb c = pixel(x, y);
        raw.append(char(qRed(c)));
        raw.append(char(qGreen(c)));
        raw.append(char(qBlue(c)));
    }));
}

QByteArray widePng(QSize size, int colour, bool interlaced, const std::function<QRgba64(int x, int y)> &pixel,
                   const QByteArray &chunks)
{
    const bool grey = !(colour & 2);
    const bool alpha = colour & 4;
    return pngOf(pngStart(size, 16, colour, interlaced), chunks, pngRows(size, interlaced, [&](QByteArray &raw, int x, int y) {
        const QRgba64 c = pixel(x, y);
        appendBig(raw, c.red(), 2);
        if (!grey) {
            appendBig(raw, c.green(), 2);
            appendBig(raw, c.blue(), 2);
        }
        if (alpha)
            appendBig(raw, c.alpha(), 2);
    }));
}

QByteArray withExifOrientation(const QByteArray &jpeg, int orientation)
{
    QByteArray exif("Exif\0\0", 6);
    exif.append("MM\0\x2A\0\0\0\x08", 8); // big-endian TIFF, first directory at 8
    appendBig(exif, 1, 2);                 // one entry:
    appendBig(exif, 0x0112, 2);            // Orientation,
    appendBig(exif, 3, 2);                 // a SHORT,
    appendBig(exif, 1, 4);                 // one of them,
    appendBig(exif, quint32(orientation) << 16, 4);
    appendBig(exif, 0, 4); // no next directory
    QByteArray segment("\xFF\xE1", 2);
    appendBig(segment, quint32(exif.size() + 2), 2);
    segment.append(exif);
    // After the start of image.
    return jpeg.left(2) + segment + jpeg.mid(2);
}

QImage grainyPage(QSize size, QImage::Format format, int dpi)
{
    QImage page = scannedPage(size, QImage::Format_RGB32, dpi);
    QRandomGenerator grain(11);
    for (int y = 0; y < size.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(page.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const int n = int(grain.bounded(5)) - 2;
            const QRgb p = line[x];
            line[x] = qRgb(qBound(0, qRed(p) + n, 255), qBound(0, qGreen(p) + n, 255), qBound(0, qBlue(p) + n, 255));
        }
    }
    if (format == QImage::Format_RGB32)
        return page;
    QImage out = page.convertToFormat(format);
    // A sensor's low bits are noise.
    if (format == QImage::Format_Grayscale16 || format == QImage::Format_RGBX64) {
        const int samples = format == QImage::Format_Grayscale16 ? 1 : 4;
        for (int y = 0; y < size.height(); ++y) {
            auto *line = reinterpret_cast<quint16 *>(out.scanLine(y));
            for (int x = 0; x < size.width() * samples; ++x)
                line[x] = quint16((line[x] & 0xFF00) | grain.bounded(256));
        }
    }
    out.setDotsPerMeterX(page.dotsPerMeterX());
    out.setDotsPerMeterY(page.dotsPerMeterY());
    return out;
}

namespace {

// The Paeth predictor of a pixel's byte from its left, upper and upper-left neighbours.
int paethOf(int a, int b, int c)
{
    const int p = a + b - c;
    const int pa = qAbs(p - a);
    const int pb = qAbs(p - b);
    const int pc = qAbs(p - c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// A zlib stream written as it comes, at zlib's fastest.
class ScanDeflate {
public:
    ScanDeflate() { deflateInit(&_z, 1); }
    ~ScanDeflate() { deflateEnd(&_z); }
    void put(const QByteArray &in, int flush = Z_NO_FLUSH)
    {
        _z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(in.constData()));
        _z.avail_in = uInt(in.size());
        do {
            char block[1 << 16];
            _z.next_out = reinterpret_cast<Bytef *>(block);
            _z.avail_out = sizeof block;
            deflate(&_z, flush);
            _out.append(block, qsizetype(sizeof block - _z.avail_out));
        } while (_z.avail_out == 0 || (flush == Z_FINISH && _z.avail_in > 0));
    }
    QByteArray finish()
    {
        put(QByteArray(), Z_FINISH);
        return _out;
    }

private:
    z_stream _z{};
    QByteArray _out;
};

} // namespace

QByteArray scanPng(const QImage &image, bool interlaced)
{
    const QImage::Format format = image.format();
    const bool mono = format == QImage::Format_Mono;
    const bool grey = mono || format == QImage::Format_Grayscale8 || format == QImage::Format_Grayscale16;
    const bool wide = format == QImage::Format_Grayscale16 || format == QImage::Format_RGBX64;
    const int depth = mono ? 1 : wide ? 16 : 8;
    const int samples = grey ? 1 : 3;
    const QImage rgb = grey || wide ? image : image.convertToFormat(QImage::Format_RGB32);
    QByteArray out = pngStart(image.size(), depth, grey ? 0 : 2, interlaced);
    if (image.dotsPerMeterX() > 0) {
        QByteArray phys;
        appendBig(phys, quint32(image.dotsPerMeterX()), 4);
        appendBig(phys, quint32(image.dotsPerMeterY()), 4);
        phys.append('\1');
        appendChunk(out, "pHYs", phys);
    }
    // Mono's first colour is black, as a PNG's 0 is.
    const bool inverted = mono && image.colorTable().value(0) != qRgb(0, 0, 0);
    const auto sampleAt = [&](int x, int y, int channel) -> int {
        switch (format) {
        case QImage::Format_Mono: {
            const int bit = (rgb.constScanLine(y)[x >> 3] >> (7 - (x & 7))) & 1;
            return inverted ? 1 - bit : bit;
        }
        case QImage::Format_Grayscale8: return rgb.constScanLine(y)[x];
        case QImage::Format_Grayscale16: return reinterpret_cast<const quint16 *>(rgb.constScanLine(y))[x];
        case QImage::Format_RGBX64: return reinterpret_cast<const quint16 *>(rgb.constScanLine(y))[4 * x + channel];
        default: {
            const QRgb p = reinterpret_cast<const QRgb *>(rgb.constScanLine(y))[x];
            return channel == 0 ? qRed(p) : channel == 1 ? qGreen(p) : qBlue(p);
        }
        }
    };
    constexpr int startX[7] = {0, 4, 0, 2, 0, 1, 0};
    constexpr int startY[7] = {0, 0, 4, 0, 2, 0, 1};
    constexpr int stepX[7] = {8, 8, 4, 4, 2, 2, 1};
    constexpr int stepY[7] = {8, 8, 8, 4, 4, 2, 2};
    const int bytesPerPixel = qMax(1, samples * depth / 8);
    ScanDeflate deflated;
    for (int pass = 0; pass < (interlaced ? 7 : 1); ++pass) {
        const int x0 = interlaced ? startX[pass] : 0;
        const int dx = interlaced ? stepX[pass] : 1;
        if (x0 >= image.width())
            continue;
        const int across = (image.width() - x0 + dx - 1) / dx;
        const int rowBytes = (across * samples * depth + 7) / 8;
        QByteArray previous(rowBytes, '\0');
        for (int y = interlaced ? startY[pass] : 0; y < image.height(); y += interlaced ? stepY[pass] : 1) {
            QByteArray raw(rowBytes, '\0');
            for (int i = 0; i < across; ++i) {
                const int x = x0 + i * dx;
                if (depth == 1) {
                    raw[i >> 3] = char(uchar(raw[i >> 3]) | sampleAt(x, y, 0) << (7 - (i & 7)));
                    continue;
                }
                for (int c = 0; c < samples; ++c) {
                    const int v = sampleAt(x, y, c);
                    if (depth == 16) {
                        raw[(i * samples + c) * 2] = char(v >> 8);
                        raw[(i * samples + c) * 2 + 1] = char(v & 0xFF);
                    } else {
                        raw[i * samples + c] = char(v);
                    }
                }
            }
            QByteArray row(1, '\4');
            row.resize(rowBytes + 1);
            for (int i = 0; i < rowBytes; ++i) {
                const int a = i >= bytesPerPixel ? uchar(raw[i - bytesPerPixel]) : 0;
                const int c = i >= bytesPerPixel ? uchar(previous[i - bytesPerPixel]) : 0;
                row[i + 1] = char(uchar(raw[i]) - paethOf(a, uchar(previous[i]), c));
            }
            deflated.put(row);
            previous = raw;
        }
    }
    const QByteArray stream = deflated.finish();
    for (qsizetype at = 0; at < stream.size(); at += 8192)
        appendChunk(out, "IDAT", stream.mid(at, 8192));
    appendChunk(out, "IEND", QByteArray());
    return out;
}

QByteArray pngWithDataPastRows(QSize size, qint64 extra)
{
    QByteArray rows;
    for (int y = 0; y < size.height(); ++y) {
        rows.append('\0');
        for (int x = 0; x < size.width(); ++x)
            rows.append("\x1B\x5B\xBB", 3);
    }
    // The rows, then bands of zeros.
    const QByteArray band(1 << 20, '\0');
    return colourPngOfStream(size, repeatedDeflate(rows, band, qMax<qint64>(1, extra / band.size()), QByteArray()));
}

QByteArray pngWithEmptyChunks(QSize size, int count)
{
    const QByteArray png = written(scannedPage(size, QImage::Format_RGB32), "png");
    const QByteArray empty = pngChunk("zeRo", QByteArray());
    QByteArray chunks;
    chunks.reserve(qsizetype(count) * empty.size());
    for (int i = 0; i < count; ++i)
        chunks.append(empty);
    return withPngChunks(png, chunks);
}

QByteArray pngHeaderAlone(QSize size)
{
    QByteArray out = colourPngStart(size, false);
    QByteArray row(1 + 64 * 3, '\0');
    appendChunk(out, "IDAT", qCompress(row, 9).mid(4));
    return out;
}

QByteArray gifOfLongCodes(qint64 bytes)
{
    // Codes of a palette of two: clear is 4, the end 5, the first new 6.
    GifCodes codes;
    codes.width = 3;
    codes.put(4);
    codes.put(0);
    // Each code the one the decoder is about to add: a pixel longer than the
    // one before, until the table is full at 4096.
    for (int next = 6; next < 4096; ++next) {
        codes.put(next);
        if (next + 1 == (1 << codes.width) && codes.width < 12)
            ++codes.width;
    }
    while (codes.bytes.size() < bytes)
        codes.put(4095);
    return gifStart(QSize(1, 1)) + gifEnd(codes.finish());
}

QByteArray gifClaiming(QSize size, int dataBytes)
{
    // A clear code and zeros: far fewer codes than pixels.
    QByteArray codes(dataBytes, '\0');
    codes[0] = char(4);
    return gifStart(size) + gifEnd(codes);
}

int coarseDifference(const QImage &a, const QImage &b)
{
    const QSize grid(16, 16);
    const QImage x = a.convertToFormat(QImage::Format_RGB32).scaled(grid, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QImage y = b.convertToFormat(QImage::Format_RGB32).scaled(grid, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    int most = 0;
    for (int row = 0; row < grid.height(); ++row)
        for (int column = 0; column < grid.width(); ++column) {
            const QRgb p = x.pixel(column, row);
            const QRgb q = y.pixel(column, row);
            most = std::max({most, qAbs(qRed(p) - qRed(q)), qAbs(qGreen(p) - qGreen(q)), qAbs(qBlue(p) - qBlue(q))});
        }
    return most;
}

} // namespace pictures
