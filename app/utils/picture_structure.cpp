#include "utils/picture_structure.h"

#include "utils/picture_bytes.h"

#include <QIODevice>
#include <QtMath>

#include <limits>
#include <optional>
#include <vector>

namespace picture_walk {

// Whether count rows of rowBytes each take more than bytes. Compared by
// division: a header's numbers multiplied can pass any integer.
bool rowsPast(qint64 count, qint64 rowBytes, qint64 bytes)
{
    if (bytes < 0)
        return true;
    return rowBytes > 0 && count > bytes / rowBytes;
}

int dpiOf(double dotsPerMetre) { return dotsPerMetre > 0 && dotsPerMetre < 1e6 ? qRound(dotsPerMetre * 0.0254) : 0; }

// The most a zlib stream inflates to for each of its bytes: a match of 258
// bytes coded in two bits.
constexpr qint64 kMostInflatedPerByte = 1032;

void walkPng(Bytes &in, PictureStructure &s)
{
    in.skip(8);
    bool header = false;
    int depth = 0;
    int colour = 0;
    bool interlaced = false;
    bool palette = false;
    bool transparency = false;
    // The walk saw every chunk: it met the end chunk or the file's end.
    bool walked = false;
    qint64 pictureData = 0;
    for (;;) {
        const quint32 length = in.big(4);
        const QByteArray type = in.take(4);
        if (in.ended() || type.size() < 4) {
            walked = true;
            break;
        }
        // A chunk longer than what is left of the file (and its CRC) is not
        // read: a reader would allocate all it says first.
        if (length > 0x7FFFFFFFu || qint64(length) + 4 > in.left()) {
            s.damaged = true;
            break;
        }
        qint64 left = length;
        if (!header) {
            // Nothing is read before its header.
            if (type != "IHDR" || length < 13)
                return;
            const quint32 width = in.big(4);
            const quint32 height = in.big(4);
            depth = int(in.big(1));
            colour = int(in.big(1));
            in.big(2);
            interlaced = in.big(1) != 0;
            left -= 13;
            if (width == 0 || height == 0 || width > 0x7FFFFFFFu || height > 0x7FFFFFFFu)
                return;
            s.stored = QSize(int(width), int(height));
            header = true;
        } else if (type == "PLTE") {
            palette = length > 0 && length / 3 <= 256;
        } else if (type == "tRNS") {
            transparency = true;
        } else if (type == "IDAT") {
            pictureData += length;
        } else if (type == "pHYs" && length >= 9) {
            const quint32 x = in.big(4);
            in.big(4);
            const bool metre = in.big(1) == 1;
            left -= 9;
            if (metre)
                s.dpi = dpiOf(x);
        } else if (type == "IEND") {
            walked = true;
            break;
        }
        // The rest of the chunk, and its CRC.
        if (!in.skip(left + 4)) {
            walked = true;
            break;
        }
    }
    if (!header)
        return;
    s.whole = interlaced;
    // The reader's depth: black and white or grey as stored (16 bits read
    // at 8), a palette's indices, anything transparent or in colour at 32.
    if ((colour == 0 && !transparency) || (colour == 3 && palette))
        s.bits = depth == 1 ? 1 : 8;
    else if (colour == 2 && !transparency && interlaced)
        s.bits = 24; // held whole, three bytes a pixel
    else
        s.bits = 32;
    // libpng's current and previous rows at up to eight bytes a pixel, a row
    // more for an interlaced one, and zlib's window.
    s.working = qint64(s.stored.width()) * 24 + (1 << 16);
    // The rows as stored, each after its filter byte, inflate from no fewer
    // bytes than these (an interlaced picture's rows are more), whether the
    // file ends with its end chunk or not.
    const int samples = colour == 2 ? 3 : colour == 4 ? 2 : colour == 6 ? 4 : 1;
    const qint64 rowBytes = 1 + (qint64(s.stored.width()) * samples * depth + 7) / 8;
    if (walked && rowsPast(s.stored.height(), rowBytes, pictureData * kMostInflatedPerByte + 1024))
        s.damaged = true;
}

// What libjpeg holds of coefficients, decided at the first scan: none when
// it is sequential and carries every component; otherwise the whole
// picture's, two bytes a sample in blocks of 8 × 8.
struct JpegFrame {
    struct Component {
        int id = 0;
        int h = 1;
        int v = 1;
    };
    std::vector<Component> components;
    int width = 0;
    int height = 0;
    bool progressive = false;
    bool arithmetic = false;

    int hMax() const
    {
        int most = 1;
        for (const Component &c : components)
            most = qMax(most, c.h);
        return most;
    }
    int vMax() const
    {
        int most = 1;
        for (const Component &c : components)
            most = qMax(most, c.v);
        return most;
    }
    // The blocks of a component's own samples.
    qint64 blocksOf(const Component &c) const
    {
        const qint64 across = (qint64(width) * c.h + hMax() - 1) / hMax();
        const qint64 down = (qint64(height) * c.v + vMax() - 1) / vMax();
        return (across + 7) / 8 * ((down + 7) / 8);
    }
    qint64 blocks() const
    {
        qint64 all = 0;
        for (const Component &c : components)
            all += blocksOf(c);
        return all;
    }

    qint64 coefficientBytes() const
    {
        qint64 bytes = 0;
        for (const Component &c : components) {
            const qint64 across = (qint64(width) * c.h + 8 * hMax() - 1) / (8 * hMax());
            const qint64 down = (qint64(height) * c.v + 8 * vMax() - 1) / (8 * vMax());
            bytes += (across + c.h - 1) / c.h * c.h * ((down + c.v - 1) / c.v * c.v) * 128;
        }
        return bytes;
    }
};

// The orientation an EXIF segment states (a TIFF header after "Exif"):
// 1, as stored, when it states none.
int exifOrientation(const QByteArray &app)
{
    if (!app.startsWith(QByteArrayLiteral("Exif\0\0")))
        return 1;
    const QByteArray tiff = app.mid(6);
    const bool little = tiff.startsWith("II");
    if (!little && !tiff.startsWith("MM"))
        return 1;
    const auto number = [&tiff, little](qint64 at, int bytes) -> qint64 {
        if (at < 0 || at + bytes > tiff.size())
            return -1;
        qint64 value = 0;
        for (int i = 0; i < bytes; ++i) {
            const qint64 b = uchar(tiff.at(at + (little ? bytes - 1 - i : i)));
            value = value << 8 | b;
        }
        return value;
    };
    const qint64 directory = number(4, 4);
    const qint64 entries = number(directory, 2);
    for (qint64 i = 0; i < entries; ++i) {
        const qint64 entry = directory + 2 + 12 * i;
        if (number(entry, 2) != 0x0112)
            continue;
        // A SHORT, its value in the first two bytes of the entry's last four.
        const qint64 value = number(entry + 2, 2) == 3 ? number(entry + 8, 2) : -1;
        return value >= 1 && value <= 8 ? int(value) : 1;
    }
    return 1;
}

void walkJpeg(Bytes &in, PictureStructure &s)
{
    in.skip(2);
    JpegFrame frame;
    bool scanned = false;
    bool oriented = false;
    // The bytes of the start marker and of every marker segment: what is not
    // entropy-coded data.
    qint64 segments = 2;
    for (;;) {
        // libjpeg passes over stray bytes (entropy-coded data among them)
        // before a marker.
        int marker = in.next();
        while (marker >= 0 && marker != 0xFF)
            marker = in.next();
        while (marker == 0xFF)
            marker = in.next();
        if (marker < 0 || marker == 0xD9)
            break;
        if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8))
            continue;
        const int length = int(in.big(2)) - 2;
        if (in.ended() || length < 0)
            break;
        segments += qint64(length) + 4;
        const bool sof = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (sof && frame.components.empty() && length >= 6) {
            in.next();
            frame.height = int(in.big(2));
            frame.width = int(in.big(2));
            const int count = in.next();
            frame.progressive = (marker & 0x03) == 0x02;
            frame.arithmetic = marker >= 0xC9;
            int read = 6;
            for (int i = 0; i < count && read + 3 <= length; ++i, read += 3) {
                const int id = in.next();
                const int factors = in.next();
                in.next();
                frame.components.push_back({id, qMax(1, factors >> 4), qMax(1, factors & 0x0F)});
            }
            in.skip(length - read);
        } else if (marker == 0xDA) {
            const int count = in.next();
            in.skip(length - 1);
            ++s.scans;
            if (frame.components.empty())
                continue;
            if (!scanned && (frame.progressive || count < int(frame.components.size())))
                s.coefficients = frame.coefficientBytes();
            scanned = true;
        } else if (marker == 0xE0 && length >= 12) {
            const QByteArray app = in.take(length);
            if (app.startsWith(QByteArrayLiteral("JFIF\0"))) {
                const int units = uchar(app.at(7));
                const int x = uchar(app.at(8)) << 8 | uchar(app.at(9));
                s.dpi = units == 1 ? x : units == 2 ? qRound(x * 2.54) : s.dpi;
            }
        } else if (marker == 0xE1 && !oriented) {
            // The first EXIF segment says how the picture is turned.
            const QByteArray app = in.take(length);
            oriented = app.startsWith(QByteArrayLiteral("Exif\0\0"));
            s.orientation = exifOrientation(app);
        } else if (!in.skip(length)) {
            break;
        }
    }
    // The entropy-coded data the picture is decoded from.
    const qint64 codedBytes = qMax<qint64>(0, in.read() - segments);
    if (frame.components.empty() || frame.width <= 0 || frame.height <= 0)
        return;
    s.stored = QSize(frame.width, frame.height);
    s.bits = frame.components.size() == 1 ? 8 : 32;
    s.arithmetic = frame.arithmetic;
    // A progressive JPEG whose header does not say what its first scan holds
    // is counted as one.
    if (!scanned && frame.progressive)
        s.coefficients = frame.coefficientBytes();
    // libjpeg's rows: a band of 16 rows, with context above and below, for
    // each component.
    s.working = qint64(frame.width) * qint64(frame.components.size()) * 64;
    // Huffman codes are a bit at least: a block takes one in a progressive
    // JPEG's first scan, two (its DC and its end) in a sequential one.
    // Arithmetic coding has no such floor. Comments, profiles and padding are
    // no picture data, wherever they stand.
    if (!frame.arithmetic && frame.blocks() * (frame.progressive ? 1 : 2) > codedBytes * 8)
        s.damaged = true;
}

// The most pixels the codes of a GIF frame's bytes stand for: a code is 3
// bits at least, and stands for at most 4096 pixels; before its table fills,
// its n-th code for at most n.
qint64 mostGifPixels(qint64 codedBytes)
{
    return qint64(4096) * 4097 / 2 + codedBytes * 8 / 3 * 4096;
}

void walkGif(Bytes &in, PictureStructure &s)
{
    in.skip(6);
    const int screenWidth = int(in.little(2));
    const int screenHeight = int(in.little(2));
    const int flags = in.next();
    in.skip(2);
    if (in.ended())
        return;
    if (flags & 0x80)
        in.skip(3 * (2 << (flags & 7)));
    for (;;) {
        const int introducer = in.next();
        if (introducer == 0x21) {
            in.next(); // its label
            int size = in.next();
            while (size > 0) {
                in.skip(size);
                size = in.next();
            }
            if (in.ended())
                return;
            continue;
        }
        if (introducer != 0x2C)
            return;
        const int left = int(in.little(2));
        const int top = int(in.little(2));
        const int width = int(in.little(2));
        const int height = int(in.little(2));
        if (in.ended())
            return;
        // The reader builds the first frame on the logical screen, or on
        // the frame's own extent where the screen says nothing.
        const int canvasWidth = screenWidth > 0 ? screenWidth : left + width;
        const int canvasHeight = screenHeight > 0 ? screenHeight : top + height;
        if (canvasWidth <= 0 || canvasHeight <= 0)
            return;
        s.stored = QSize(canvasWidth, canvasHeight);
        // Its coded data: after its own colours and its code size, sub-blocks.
        const int frameFlags = in.next();
        if (frameFlags & 0x80)
            in.skip(3 * (2 << (frameFlags & 7)));
        in.next();
        qint64 codedBytes = 0;
        for (int size = in.next(); size > 0 && in.skip(size); size = in.next())
            codedBytes += size;
        // The reader builds the screen whole, one byte a pixel, from its
        // frame's rows as its codes give them.
        s.bits = 8;
        s.whole = true;
        s.working = qint64(width) + (1 << 16);
        if (width == 0 || height == 0 || qint64(width) * height > mostGifPixels(codedBytes))
            s.damaged = true;
        return;
    }
}

void walkBmp(Bytes &in, PictureStructure &s)
{
    in.skip(10);
    const qint64 offset = in.little(4);
    const quint32 headerSize = in.little(4);
    qint64 width = 0;
    qint64 height = 0;
    int bitCount = 0;
    quint32 compression = 0;
    if (headerSize == 12) {
        width = in.little(2);
        height = in.little(2);
        in.little(2);
        bitCount = int(in.little(2));
    } else if (headerSize >= 40) {
        width = qint32(in.little(4));
        height = qint32(in.little(4));
        in.little(2);
        bitCount = int(in.little(2));
        compression = in.little(4);
        in.little(4);
        s.dpi = dpiOf(qint32(in.little(4)));
    }
    if (in.ended() || width <= 0 || height == 0 || height == qint64(std::numeric_limits<qint32>::min()))
        return;
    s.stored = QSize(int(width), int(qAbs(height)));
    // Rows stored as they are (no run-length coding), each to four bytes,
    // are read from the top as they are wanted; run-length rows are unpacked
    // into the whole picture first.
    const bool plain = compression == 0 || compression == 3 || compression == 6;
    s.whole = !plain;
    s.bits = bitCount == 1 && plain ? 1 : bitCount <= 8 ? 8 : 32;
    // One row of the file's pixels at a time.
    s.working = width * 4;
    const qint64 rowBytes = (width * bitCount + 31) / 32 * 4;
    if (plain && rowsPast(qAbs(height), rowBytes, in.size() - qMax<qint64>(offset, 14 + headerSize)))
        s.damaged = true;
}

// The usual name of a picture format the client does not read; empty when
// the bytes are no picture it knows.
QString otherFormatName(const QByteArray &head)
{
    const auto starts = [&head](const char *magic, int length) { return head.startsWith(QByteArray(magic, length)); };
    if (starts("\0\0\1\0", 4))
        return QStringLiteral("ICO");
    if (starts("\0\0\2\0", 4))
        return QStringLiteral("CUR");
    if (starts("II*\0", 4) || starts("MM\0*", 4))
        return QStringLiteral("TIFF");
    if (starts("RIFF", 4) && head.mid(8, 4) == "WEBP")
        return QStringLiteral("WebP");
    if (head.mid(4, 4) == "ftyp") {
        const QByteArray brand = head.mid(8, 4);
        if (brand == "avif" || brand == "avis")
            return QStringLiteral("AVIF");
        if (brand.startsWith("hei") || brand.startsWith("hev") || brand == "mif1" || brand == "msf1")
            return QStringLiteral("HEIC");
    }
    if (head.size() >= 3 && head.at(0) == 'P' && head.at(1) >= '1' && head.at(1) <= '7' && QByteArray(" \t\r\n#").contains(head.at(2)))
        return QStringLiteral("PNM");
    if (starts("/* XPM */", 9))
        return QStringLiteral("XPM");
    if (starts("#define ", 8))
        return QStringLiteral("XBM");
    if (starts("8BPS", 4))
        return QStringLiteral("PSD");
    // A scanner's other usual format.
    if (starts("%PDF-", 5))
        return QStringLiteral("PDF");
    if (head.trimmed().startsWith('<') && head.contains("<svg"))
        return QStringLiteral("SVG");
    return QString();
}

} // namespace picture_walk

PictureStructure readPictureStructure(QIODevice *device)
{
    using namespace picture_walk;
    PictureStructure s;
    if (!device || device->isSequential())
        return s;
    const qint64 at = device->pos();
    if (!device->seek(0))
        return s;
    const QByteArray head = device->peek(1024);
    Bytes in(device);
    if (head.startsWith(QByteArrayLiteral("\x89PNG\r\n\x1A\n"))) {
        s.format = PictureFormat::Png;
        walkPng(in, s);
    } else if (head.startsWith(QByteArrayLiteral("\xFF\xD8\xFF"))) {
        s.format = PictureFormat::Jpeg;
        walkJpeg(in, s);
    } else if (head.startsWith("GIF87a") || head.startsWith("GIF89a")) {
        s.format = PictureFormat::Gif;
        walkGif(in, s);
    } else if (head.startsWith("BM")) {
        s.format = PictureFormat::Bmp;
        walkBmp(in, s);
    } else if (const QString name = otherFormatName(head); !name.isEmpty()) {
        s.format = PictureFormat::Other;
        s.otherName = name;
    }
    device->seek(at);
    return s;
}
