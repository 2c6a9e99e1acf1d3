#include "support/picture_files.h"

#include <QBuffer>
#include <QImageWriter>
#include <QPainter>

#include <algorithm>
#include <array>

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

} // namespace

QByteArray pngChunk(const char *type, const QByteArray &data)
{
    QByteArray out;
    appendBig(out, quint32(data.size()), 4);
    const QByteArray typed = QByteArray(type) + data;
    out.append(typed);
    appendBig(out, crc32Of(typed), 4);
    return out;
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

QByteArray written(const QImage &image, const char *format, bool progressive)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setProgressiveScanWrite(progressive);
    return writer.write(image) ? bytes : QByteArray();
}

QByteArray gif(const QImage &image, QSize screen)
{
    const QImage indexed = image.format() == QImage::Format_Indexed8 ? image : image.convertToFormat(QImage::Format_Indexed8);
    const QSize logical = screen.isValid() ? screen : indexed.size();
    QByteArray out("GIF89a");
    appendLittle16(out, logical.width());
    appendLittle16(out, logical.height());
    out.append(char(0xF7)); // a global table of 256 colours
    out.append('\0');
    out.append('\0');
    const QList<QRgb> colours = indexed.colorTable();
    for (int i = 0; i < 256; ++i) {
        const QRgb c = i < colours.size() ? colours.at(i) : 0;
        out.append(char(qRed(c)));
        out.append(char(qGreen(c)));
        out.append(char(qBlue(c)));
    }
    out.append(',');
    appendLittle16(out, 0);
    appendLittle16(out, 0);
    appendLittle16(out, indexed.width());
    appendLittle16(out, indexed.height());
    out.append('\0');
    out.append(char(8)); // codes of 8 bits, sent in 9
    // Every index sent as its own code, with a clear code before the table
    // would need a tenth bit: valid LZW, only not compressed.
    QByteArray codes;
    quint32 pending = 0;
    int bits = 0;
    const auto put = [&](int code) {
        pending |= quint32(code) << bits;
        bits += 9;
        while (bits >= 8) {
            codes.append(char(pending & 0xFF));
            pending >>= 8;
            bits -= 8;
        }
    };
    int sinceClear = 0;
    put(256);
    for (int y = 0; y < indexed.height(); ++y) {
        const uchar *row = indexed.constScanLine(y);
        for (int x = 0; x < indexed.width(); ++x) {
            if (sinceClear == 250) {
                put(256);
                sinceClear = 0;
            }
            put(row[x]);
            ++sinceClear;
        }
    }
    put(257);
    if (bits > 0)
        codes.append(char(pending & 0xFF));
    for (qsizetype at = 0; at < codes.size(); at += 255) {
        const qsizetype n = qMin<qsizetype>(255, codes.size() - at);
        out.append(char(n));
        out.append(codes.mid(at, n));
    }
    out.append('\0');
    out.append(';');
    return out;
}

QByteArray interlacedPng(QSize size, const std::function<QRgb(int x, int y)> &pixel)
{
    QByteArray out("\x89PNG\r\n\x1A\n", 8);
    QByteArray header;
    appendBig(header, quint32(size.width()), 4);
    appendBig(header, quint32(size.height()), 4);
    header.append(char(8)); // 8 bits a sample
    header.append(char(2)); // RGB
    header.append('\0');
    header.append('\0');
    header.append(char(1)); // Adam7
    appendChunk(out, "IHDR", header);
    // The seven passes: where each starts and how far it steps.
    constexpr int startX[7] = {0, 4, 0, 2, 0, 1, 0};
    constexpr int startY[7] = {0, 0, 4, 0, 2, 0, 1};
    constexpr int stepX[7] = {8, 8, 4, 4, 2, 2, 1};
    constexpr int stepY[7] = {8, 8, 8, 4, 4, 2, 2};
    QByteArray raw;
    for (int pass = 0; pass < 7; ++pass) {
        if (startX[pass] >= size.width())
            continue;
        for (int y = startY[pass]; y < size.height(); y += stepY[pass]) {
            raw.append('\0'); // no filter
            for (int x = startX[pass]; x < size.width(); x += stepX[pass]) {
                const QRgb c = pixel(x, y);
                raw.append(char(qRed(c)));
                raw.append(char(qGreen(c)));
                raw.append(char(qBlue(c)));
            }
        }
    }
    // qCompress gives a zlib stream after four bytes of length.
    appendChunk(out, "IDAT", qCompress(raw, 9).mid(4));
    appendChunk(out, "IEND", QByteArray());
    return out;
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
