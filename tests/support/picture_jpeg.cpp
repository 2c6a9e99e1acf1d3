// The JPEG writer of support/picture_files.h: what Qt's writer cannot be asked
// for (4:4:4 sampling, the scans a file holds), written from the standard's
// tables. A forward DCT in floating point, the example quantisation and
// Huffman tables of its annex K, baseline or progressive by spectral selection.
#include "support/picture_files.h"

#include <QtMath>

#include <csetjmp>
#include <cstdio> // jpeglib.h needs FILE
#include <cstdlib>

#include <jpeglib.h>

#include <array>
#include <cmath>
#include <vector>

namespace pictures {

namespace {

// Index is the place in zigzag order, value the natural index row * 8 + column: kZigzag[2] is 8,
// so the third coefficient sits in row 1, column 0. Blocks and DQT bodies are kept in zigzag order
// but the quantisation tables below in natural order, so a step from one to the other goes through
// this table.
constexpr std::array<int, 64> kZigzag = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                         12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                         35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                         58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// In natural (row) order.
constexpr std::array<int, 64> kLumaQuant = {16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
                                            14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
                                            18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
                                            49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
constexpr std::array<int, 64> kChromaQuant = {17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99,
                                              24, 26, 56, 99, 99, 99, 99, 99, 47, 66, 99, 99, 99, 99, 99, 99,
                                              99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
                                              99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};

// A Huffman table as a DHT segment gives it: how many codes of each length
// from 1 to 16, then the symbols in code order.
struct HuffmanSpec {
    // counts[0] belongs to length 1. The counts must add up to symbols.size(), since codesOf walks
    // symbols by them without a bounds check.
    std::array<quint8, 16> counts;
    std::vector<quint8> symbols;
};

// A DC symbol is the number of bits its difference takes. Coefficients are held to ±1023, so a
// difference reaches at most 2046, eleven bits, and the last symbol here still covers it.
const HuffmanSpec kLumaDc{{0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}};
const HuffmanSpec kChromaDc{{0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}};
// An AC symbol holds the zeros skipped in its high four bits and the value's bit count in its low
// four: 0x21 is two zeros, then a value of one bit. 0x00 ends the band and 0xF0 stands for sixteen
// zeros. No symbol has a bit count above ten, which is why planesOf bounds coefficients at ±1023.
const HuffmanSpec kLumaAc{
    {0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7D},
    {0x01, 0x02, 0x03, 0x00, 0x04, 0x11, 0x05, 0x12, 0x21, 0x31, 0x41, 0x06, 0x13, 0x51, 0x61, 0x07, 0x22, 0x71, 0x14,
     0x32, 0x81, 0x91, 0xA1, 0x08, 0x23, 0x42, 0xB1, 0xC1, 0x15, 0x52, 0xD1, 0xF0, 0x24, 0x33, 0x62, 0x72, 0x82, 0x09,
     0x0A, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2A, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3A,
     0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A, 0x63, 0x64, 0x65,
     0x66, 0x67, 0x68, 0x69, 0x6A, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7A, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88,
     0x89, 0x8A, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9A, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9,
     0xAA, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6, 0xB7, 0xB8, 0xB9, 0xBA, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8, 0xC9, 0xCA,
     0xD2, 0xD3, 0xD4, 0xD5, 0xD6, 0xD7, 0xD8, 0xD9, 0xDA, 0xE1, 0xE2, 0xE3, 0xE4, 0xE5, 0xE6, 0xE7, 0xE8, 0xE9, 0xEA,
     0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8, 0xF9, 0xFA}};
const HuffmanSpec kChromaAc{
    {0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77},
    {0x00, 0x01, 0x02, 0x03, 0x11, 0x04, 0x05, 0x21, 0x31, 0x06, 0x12, 0x41, 0x51, 0x07, 0x61, 0x71, 0x13, 0x22, 0x32,
     0x81, 0x08, 0x14, 0x42, 0x91, 0xA1, 0xB1, 0xC1, 0x09, 0x23, 0x33, 0x52, 0xF0, 0x15, 0x62, 0x72, 0xD1, 0x0A, 0x16,
     0x24, 0x34, 0xE1, 0x25, 0xF1, 0x17, 0x18, 0x19, 0x1A, 0x26, 0x27, 0x28, 0x29, 0x2A, 0x35, 0x36, 0x37, 0x38, 0x39,
     0x3A, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A, 0x63, 0x64,
     0x65, 0x66, 0x67, 0x68, 0x69, 0x6A, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7A, 0x82, 0x83, 0x84, 0x85, 0x86,
     0x87, 0x88, 0x89, 0x8A, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9A, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7,
     0xA8, 0xA9, 0xAA, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6, 0xB7, 0xB8, 0xB9, 0xBA, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8,
     0xC9, 0xCA, 0xD2, 0xD3, 0xD4, 0xD5, 0xD6, 0xD7, 0xD8, 0xD9, 0xDA, 0xE2, 0xE3, 0xE4, 0xE5, 0xE6, 0xE7, 0xE8, 0xE9,
     0xEA, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8, 0xF9, 0xFA}};
// End-of-band runs of every length class, EOB0 to EOB14, four bits each.
const HuffmanSpec kEobRuns{{0, 0, 0, 15, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
                           {0x00, 0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80, 0x90, 0xA0, 0xB0, 0xC0, 0xD0, 0xE0}};

// Each symbol's code and its length.
struct HuffmanCodes {
    // Indexed by symbol. A symbol the table lacks keeps length 0, and BitWriter::put then writes
    // nothing for it, without an error.
    std::array<quint16, 256> code{};
    std::array<quint8, 256> length{};
};

// Canonical codes: count upwards within a length, then shift left for the next. For kLumaDc,
// symbol 0 gets 00, the counter goes from 1 to 2, symbols 1 to 5 get 010 to 110, and symbol 6 gets
// 1110 (7 shifted to 14).
HuffmanCodes codesOf(const HuffmanSpec &spec)
{
    HuffmanCodes out;
    quint16 code = 0;
    size_t at = 0;
    for (int length = 1; length <= 16; ++length) {
        for (int i = 0; i < spec.counts[length - 1]; ++i, ++at) {
            out.code[spec.symbols[at]] = code++;
            out.length[spec.symbols[at]] = quint8(length);
        }
        code <<= 1;
    }
    return out;
}

void putBig16(QByteArray &out, int value)
{
    out.append(char((value >> 8) & 0xFF));
    out.append(char(value & 0xFF));
}

// The length field counts its own two bytes but not the marker. A body may therefore hold at most
// 65533 bytes; putBig16 keeps just the low 16 bits of anything longer.
void putSegment(QByteArray &out, int marker, const QByteArray &body)
{
    out.append(char(0xFF));
    out.append(char(marker));
    putBig16(out, int(body.size()) + 2);
    out.append(body);
}

// Gives the body without marker or length, so that several tables can be joined into one DHT
// segment, as startOfFile does. The class is 0 for DC and 1 for AC.
QByteArray huffmanSegmentBody(int tableClass, int id, const HuffmanSpec &spec)
{
    QByteArray body;
    body.append(char(tableClass << 4 | id));
    for (quint8 c : spec.counts)
        body.append(char(c));
    for (quint8 s : spec.symbols)
        body.append(char(s));
    return body;
}

// Entropy-coded bits, 0xFF stuffed, padded with ones at the end.
class BitWriter {
public:
    // Appends straight to out, which must outlive the writer. Up to seven bits wait in _byte
    // between calls, so nothing else may append to out until finish() has run, and no destructor
    // does that for the caller.
    explicit BitWriter(QByteArray &out) : _out(out) {}
    void put(quint32 bits, int count)
    {
        // Highest bit first. Bits above count are ignored, and a count of 0 writes nothing.
        for (int i = count - 1; i >= 0; --i) {
            _byte = quint8(_byte << 1 | ((bits >> i) & 1));
            if (++_filled == 8)
                flushByte();
        }
    }
    void put(const HuffmanCodes &codes, int symbol) { put(codes.code[symbol], codes.length[symbol]); }
    void finish()
    {
        // flushByte sets _filled back to 0, which ends the loop; on a byte boundary nothing is
        // added. Without this the last bits of a scan would be lost.
        while (_filled != 0)
            put(1, 1);
    }

private:
    void flushByte()
    {
        _out.append(char(_byte));
        // A decoder takes 0xFF followed by a non-zero byte for a marker; the zero after it says
        // that it is data.
        if (_byte == 0xFF)
            _out.append('\0');
        _byte = 0;
        _filled = 0;
    }
    QByteArray &_out;
    quint8 _byte = 0;
    int _filled = 0;
};

// How many bits a coefficient's magnitude takes, and those bits as JPEG codes them.
int magnitudeBits(int value)
{
    // 0 takes no bits, 1 takes one, and 5 and -5 both take three.
    int n = 0;
    for (int v = qAbs(value); v; v >>= 1)
        ++n;
    return n;
}

// A negative value is moved up by 2^bits - 1, so its first bit is 0 where a positive one's is 1:
// in three bits 5 is 101 and -5 becomes 2, 010. bits must be magnitudeBits(value).
quint32 magnitudeCode(int value, int bits) { return quint32(value >= 0 ? value : value + (1 << bits) - 1); }

// One component's quantised coefficients, in zigzag order, for every block of
// its MCU-padded plane.
struct Plane {
    // Sampling factors, which are also the component's blocks across (h) and down (v) in one MCU:
    // 2 and 2 for luma at 4:2:0, otherwise 1 and 1.
    int h = 1;
    int v = 1;
    int across = 0; // blocks, padded to whole MCUs
    int down = 0;
    // Can be less than across: at 4:2:0 a picture 20 pixels wide has two MCUs, so four luma blocks
    // across, of which three hold picture.
    int usedAcross = 0; // blocks a scan of this component alone covers
    int usedDown = 0;
    // Selects table 1 rather than 0, for quantisation and for both Huffman classes.
    bool chroma = false;
    std::vector<std::array<qint16, 64>> blocks;
    // A row is across blocks long, padding included, even when a scan visits just usedAcross of
    // them.
    std::array<qint16, 64> &at(int bx, int by) { return blocks[size_t(by) * across + bx]; }
};

std::array<int, 64> scaledQuant(const std::array<int, 64> &base, int quality)
{
    // Quality 50 gives 100, the tables as they are; 25 doubles them; 90 gives 20, so the luma
    // entry 16 becomes (16 * 20 + 50) / 100 = 3. The lower bound of 1 below keeps planesOf from
    // dividing by zero, and 255 is the most a one-byte DQT entry holds.
    const int scale = quality < 50 ? 5000 / qMax(1, quality) : 200 - quality * 2;
    std::array<int, 64> out{};
    for (int i = 0; i < 64; ++i)
        out[i] = qBound(1, (base[i] * scale + 50) / 100, 255);
    return out;
}

// The planes of image at sampling, transformed and quantised.
std::vector<Plane> planesOf(const QImage &source, JpegSampling sampling, int quality, int &mcusAcross, int &mcusDown)
{
    const QImage image = source.convertToFormat(QImage::Format_RGB32);
    const int width = image.width();
    const int height = image.height();
    // The largest sampling factor: an MCU covers 8 * most pixels each way, and the counts round up
    // so that a partial one is still coded.
    const int most = sampling == JpegSampling::S420 ? 2 : 1;
    mcusAcross = (width + 8 * most - 1) / (8 * most);
    mcusDown = (height + 8 * most - 1) / (8 * most);
    std::vector<Plane> planes(3);
    planes[0].h = planes[0].v = most;
    planes[1].chroma = planes[2].chroma = true;
    const std::array<int, 64> lumaQuant = scaledQuant(kLumaQuant, quality);
    const std::array<int, 64> chromaQuant = scaledQuant(kChromaQuant, quality);
    // cosines[x][u] is the weight of sample x in frequency u. The half, and the further 1/√2 for u
    // = 0, are in the table already, so the two passes below need no scaling of their own.
    std::array<std::array<double, 8>, 8> cosines{};
    for (int x = 0; x < 8; ++x)
        for (int u = 0; u < 8; ++u)
            cosines[x][u] = std::cos((2 * x + 1) * u * M_PI / 16) * (u == 0 ? M_SQRT1_2 : 1.0) / 2;
    for (int c = 0; c < 3; ++c) {
        Plane &p = planes[c];
        p.across = mcusAcross * p.h;
        p.down = mcusDown * p.v;
        // The component's own size in samples, rounded up: 21 pixels at 4:2:0 are 21 luma samples
        // but 11 chroma samples.
        const int planeWidth = (width * p.h + most - 1) / most;
        const int planeHeight = (height * p.v + most - 1) / most;
        p.usedAcross = (planeWidth + 7) / 8;
        p.usedDown = (planeHeight + 7) / 8;
        p.blocks.resize(size_t(p.across) * p.down);
        const int step = most / p.h; // source pixels a sample spans
        const std::array<int, 64> &quant = p.chroma ? chromaQuant : lumaQuant;
        for (int by = 0; by < p.down; ++by)
            for (int bx = 0; bx < p.across; ++bx) {
                std::array<double, 64> samples{};
                for (int y = 0; y < 8; ++y)
                    for (int x = 0; x < 8; ++x) {
                        // Past the picture's edge the last sample repeats.
                        const int sx = qMin((bx * 8 + x) * step, width - 1);
                        const int sy = qMin((by * 8 + y) * step, height - 1);
                        double sum = 0;
                        for (int dy = 0; dy < step; ++dy)
                            for (int dx = 0; dx < step; ++dx) {
                                // Chroma at 4:2:0 takes the mean of 2 × 2 pixels. With an odd
                                // width or height the second pixel can lie past the edge even when
                                // sx and sy do not, hence the second bound.
                                const QRgb rgb = image.pixel(qMin(sx + dx, width - 1), qMin(sy + dy, height - 1));
                                const double r = qRed(rgb), g = qGreen(rgb), b = qBlue(rgb);
                                sum += c == 0   ? 0.299 * r + 0.587 * g + 0.114 * b
                                       : c == 1 ? -0.168736 * r - 0.331264 * g + 0.5 * b + 128
                                                : 0.5 * r - 0.418688 * g - 0.081312 * b + 128;
                            }
                        // The DCT works on samples centred on zero, so a mid-grey of 128 becomes
                        // 0.
                        samples[y * 8 + x] = sum / (step * step) - 128;
                    }
                // The transform is done along the rows first, then down the columns: 16
                // multiplications a coefficient instead of 64.
                std::array<double, 64> rows{};
                for (int y = 0; y < 8; ++y)
                    for (int u = 0; u < 8; ++u) {
                        double s = 0;
                        for (int x = 0; x < 8; ++x)
                            s += samples[y * 8 + x] * cosines[x][u];
                        rows[y * 8 + u] = s;
                    }
                std::array<qint16, 64> &block = p.at(bx, by);
                for (int k = 0; k < 64; ++k) {
                    // u is the horizontal frequency (column), v the vertical one (row). Walking k
                    // in zigzag order stores the block in the order in which scans send it.
                    const int u = kZigzag[k] % 8;
                    const int v = kZigzag[k] / 8;
                    double s = 0;
                    for (int y = 0; y < 8; ++y)
                        s += rows[y * 8 + u] * cosines[y][v];
                    // The bound matters at high quality: a black block has a DC of -128 * 8 =
                    // -1024, which a divisor of 1 would leave outside the range.
                    block[k] = qint16(qBound(-1023, int(std::lround(s / quant[kZigzag[k]])), 1023));
                }
            }
    }
    return planes;
}

// Writes the bit count as a Huffman symbol, then the bits themselves. A difference of 0 is the
// symbol alone.
void putDc(BitWriter &bits, const HuffmanCodes &codes, int diff)
{
    const int n = magnitudeBits(diff);
    bits.put(codes, n);
    if (n)
        bits.put(magnitudeCode(diff, n), n);
}

// The coefficients from to last of a block, as a baseline scan or a first
// progressive AC scan codes them; an end of band after the last non-zero.
void putAcBand(BitWriter &bits, const HuffmanCodes &codes, const std::array<qint16, 64> &block, int from, int last)
{
    // Zeros are counted and written with the next non-zero value. Twenty zeros and then a 3 give
    // 0xF0 (sixteen gone, four left), symbol 0x42 and the bits 11.
    int run = 0;
    for (int k = from; k <= last; ++k) {
        const int value = block[k];
        if (value == 0) {
            ++run;
            continue;
        }
        for (; run > 15; run -= 16)
            bits.put(codes, 0xF0);
        const int n = magnitudeBits(value);
        bits.put(codes, run << 4 | n);
        bits.put(magnitudeCode(value, n), n);
        run = 0;
    }
    // A band whose last coefficient is non-zero gets no end code: the decoder already knows it is
    // full, and would read an extra one as part of the next block.
    if (run > 0)
        bits.put(codes, 0x00);
}

// Everything before the first scan header. The size goes into the frame header unchecked against
// planes, which lets callers state a size their data do not fill.
QByteArray startOfFile(QSize size, const std::vector<Plane> &planes, int quality, bool progressive)
{
    QByteArray out("\xFF\xD8", 2);
    // The explicit length is needed because the body contains zero bytes, at which a plain C
    // string would end.
    putSegment(out, 0xE0, QByteArray("JFIF\0\1\1\0\0\1\0\1\0\0", 14));
    for (int t = 0; t < 2; ++t) {
        const std::array<int, 64> quant = scaledQuant(t ? kChromaQuant : kLumaQuant, quality);
        // The byte before the 64 entries is the table number, its high four bits 0 for one-byte
        // entries.
        QByteArray body(1, char(t));
        for (int k = 0; k < 64; ++k)
            body.append(char(quant[kZigzag[k]]));
        putSegment(out, 0xDB, body);
    }
    // Eight bits a sample, then height before width. Both are 16-bit fields, so a side above 65535
    // would wrap.
    QByteArray frame(1, char(8));
    putBig16(frame, size.height());
    putBig16(frame, size.width());
    frame.append(char(planes.size()));
    for (size_t c = 0; c < planes.size(); ++c) {
        // Component numbers start at 1, and scanHeader must use the same index + 1 for a decoder
        // to match them.
        frame.append(char(c + 1));
        frame.append(char(planes[c].h << 4 | planes[c].v));
        frame.append(char(planes[c].chroma ? 1 : 0));
    }
    putSegment(out, progressive ? 0xC2 : 0xC0, frame);
    // All four tables go in even for a grey picture, which leaves the chroma ones unused.
    putSegment(out, 0xC4, huffmanSegmentBody(0, 0, kLumaDc) + huffmanSegmentBody(0, 1, kChromaDc) +
                              huffmanSegmentBody(1, 0, kLumaAc) + huffmanSegmentBody(1, 1, kChromaAc));
    return out;
}

// A scan header: the components (with their table numbers), the band and the bit positions.
QByteArray scanHeader(const std::vector<std::pair<int, int>> &components, int from, int last, int ah = 0, int al = 0)
{
    QByteArray body(1, char(components.size()));
    for (const auto &[index, tables] : components) {
        body.append(char(index + 1));
        // The DC table number is in the high four bits and the AC one in the low four: 0x11 is
        // table 1 for both.
        body.append(char(tables));
    }
    body.append(char(from));
    body.append(char(last));
    // ah is the bit position the scan before reached and al the one this scan reaches. 0 and 0
    // send whole values at once; 1 and 0 add the lowest bit to values sent without it.
    body.append(char(ah << 4 | al));
    QByteArray out;
    putSegment(out, 0xDA, body);
    return out;
}

// Every component's blocks MCU by MCU: the baseline scan, or the first
// progressive scan (DC only).
void putInterleaved(QByteArray &out, std::vector<Plane> &planes, int mcusAcross, int mcusDown, bool dcOnly)
{
    const HuffmanCodes dc[2] = {codesOf(kLumaDc), codesOf(kChromaDc)};
    const HuffmanCodes ac[2] = {codesOf(kLumaAc), codesOf(kChromaAc)};
    // DC values are sent as differences from the same component's block before, starting from 0 in
    // each scan.
    std::vector<int> previous(planes.size(), 0);
    BitWriter bits(out);
    for (int my = 0; my < mcusDown; ++my)
        for (int mx = 0; mx < mcusAcross; ++mx)
            for (size_t c = 0; c < planes.size(); ++c) {
                Plane &p = planes[c];
                for (int y = 0; y < p.v; ++y)
                    for (int x = 0; x < p.h; ++x) {
                        // At 4:2:0 an MCU is four luma blocks, left to right and top to bottom,
                        // then one of each chroma. Padding blocks are included, since an
                        // interleaved scan is made of whole MCUs.
                        const std::array<qint16, 64> &block = p.at(mx * p.h + x, my * p.v + y);
                        putDc(bits, dc[p.chroma], block[0] - previous[c]);
                        previous[c] = block[0];
                        if (!dcOnly)
                            putAcBand(bits, ac[p.chroma], block, 1, 63);
                    }
            }
    bits.finish();
}

} // namespace

QByteArray jpegOf(const QImage &image, JpegSampling sampling, bool progressive, int quality)
{
    int mcusAcross = 0;
    int mcusDown = 0;
    std::vector<Plane> planes = planesOf(image, sampling, quality, mcusAcross, mcusDown);
    QByteArray out = startOfFile(image.size(), planes, quality, progressive);
    const std::vector<std::pair<int, int>> all = {{0, 0x00}, {1, 0x11}, {2, 0x11}};
    if (!progressive) {
        out.append(scanHeader(all, 0, 63));
        putInterleaved(out, planes, mcusAcross, mcusDown, false);
    } else {
        out.append(scanHeader(all, 0, 0));
        putInterleaved(out, planes, mcusAcross, mcusDown, true);
        // The bands of libjpeg's own progression, without its refinements.
        const int bands[][3] = {{0, 1, 5}, {2, 1, 63}, {1, 1, 63}, {0, 6, 63}};
        // With the DC scan before them, these bands send each coefficient of each component
        // exactly once, at full precision.
        for (const auto &[component, from, last] : bands) {
            Plane &p = planes[size_t(component)];
            const HuffmanCodes codes = codesOf(p.chroma ? kChromaAc : kLumaAc);
            out.append(scanHeader({{component, p.chroma ? 0x11 : 0x00}}, from, last));
            // Made after the header is appended, one for each scan, so that the scan's data start
            // on a byte boundary.
            BitWriter bits(out);
            // A scan of one component leaves out the MCU padding. Going to down and across would
            // add blocks the decoder does not expect and shift the rows after them.
            for (int by = 0; by < p.usedDown; ++by)
                for (int bx = 0; bx < p.usedAcross; ++bx)
                    putAcBand(bits, codes, p.at(bx, by), from, last);
            bits.finish();
        }
    }
    out.append("\xFF\xD9", 2);
    return out;
}

QByteArray manyScanJpeg(QSize size, int scans)
{
    // One grey level: every block's DC difference is 0 after the first.
    QImage grey(QSize(16, 16), QImage::Format_RGB32);
    // This level becomes 0 once centred, so the whole block quantises to zeros. A small picture is
    // enough, as its first block is repeated below.
    grey.fill(QColor(0x80, 0x80, 0x80));
    int mcusAcross = 0;
    int mcusDown = 0;
    std::vector<Plane> planes = planesOf(grey, JpegSampling::S444, 90, mcusAcross, mcusDown);
    // At 4:4:4 the one remaining component has one block an MCU, so the counts of MCUs below are
    // also counts of blocks.
    planes.resize(1);
    Plane &luma = planes[0];
    mcusAcross = (size.width() + 7) / 8;
    mcusDown = (size.height() + 7) / 8;
    // A copy, because assign below replaces the vector this block lives in. The full vector takes
    // 128 bytes a block.
    const std::array<qint16, 64> block = luma.blocks.front();
    luma.across = luma.usedAcross = mcusAcross;
    luma.down = luma.usedDown = mcusDown;
    luma.blocks.assign(size_t(mcusAcross) * mcusDown, block);
    QByteArray out = startOfFile(size, planes, 90, true);
    out.append(scanHeader({{0, 0x00}}, 0, 0));
    putInterleaved(out, planes, mcusAcross, mcusDown, true);
    QByteArray runs = huffmanSegmentBody(1, 1, kEobRuns);
    // Replaces AC table 1, which startOfFile filled with the chroma codes. It must come before the
    // scans that name it (0x01 in their header), as the ordinary AC tables have no symbols for
    // end-of-band runs longer than one block.
    putSegment(out, 0xC4, runs);
    const HuffmanCodes codes = codesOf(kEobRuns);
    const qint64 blocks = qint64(mcusAcross) * mcusDown;
    // Every scan the same: its whole band ends at once on every block.
    QByteArray scan = scanHeader({{0, 0x01}}, 1, 63);
    {
        BitWriter bits(scan);
        for (qint64 left = blocks; left > 0;) {
            // The longest run one symbol can state: 2^14 from EOB14 and 2^14 - 1 in its extra
            // bits. A size of 4961 × 7016 has 621 * 877 = 544617 blocks, so 17 runs.
            const int run = int(qMin<qint64>(left, 32767));
            // Symbol k << 4 stands for 2^k blocks and is followed by k bits for the rest: a run of
            // 1000 gives k = 9, symbol 0x90 and 1000 - 512 = 488 in nine bits.
            const int k = magnitudeBits(run) - 1;
            bits.put(codes, k << 4);
            bits.put(quint32(run - (1 << k)), k);
            left -= run;
        }
        bits.finish();
    }
    for (int i = 0; i < scans; ++i)
        out.append(scan);
    out.append("\xFF\xD9", 2);
    return out;
}

QByteArray jpegHeaderAlone(QSize size)
{
    QImage grey(QSize(8, 8), QImage::Format_RGB32);
    grey.fill(Qt::gray);
    int mcusAcross = 0;
    int mcusDown = 0;
    // Eight pixels at 4:2:0 still make one whole MCU, four luma blocks and two chroma, and that is
    // all the data the file gets whatever size says.
    std::vector<Plane> planes = planesOf(grey, JpegSampling::S420, 90, mcusAcross, mcusDown);
    QByteArray out = startOfFile(size, planes, 90, false);
    const std::vector<std::pair<int, int>> all = {{0, 0x00}, {1, 0x11}, {2, 0x11}};
    out.append(scanHeader(all, 0, 63));
    // The first MCU, then the file ends.
    putInterleaved(out, planes, 1, 1, false);
    out.append("\xFF\xD9", 2);
    return out;
}

QByteArray jpegPaddedClaiming(QSize size, qint64 padding)
{
    const QByteArray jpeg = jpegHeaderAlone(size);
    QByteArray segments;
    // The largest body a segment can have: with the length field's own two bytes it makes 65535.
    const QByteArray filler(65533, '\0');
    // Whole segments, so the total rounds up: a padding of 100000 gives two, 131066 bytes of
    // filler. Zero gives none.
    for (qint64 put = 0; put < padding; put += filler.size())
        putSegment(segments, 0xEF, filler);
    // After the start of image.
    return jpeg.left(2) + segments + jpeg.mid(2);
}

namespace {

struct TestJpegError {
    // Must stay the first member: testJpegErrorExit turns libjpeg's pointer to the manager back
    // into a pointer to the whole struct.
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

// libjpeg requires that error_exit does not return, and its default one ends the process. The jump
// lands in writeArithmetic, whose frame must still be active.
[[noreturn]] void testJpegErrorExit(j_common_ptr info) { std::longjmp(reinterpret_cast<TestJpegError *>(info->err)->jump, 1); }

// The whole file libjpeg writes of rgb: progressive, coded arithmetically.
bool writeArithmetic(jpeg_compress_struct &info, TestJpegError &error, const QImage &rgb, unsigned char **out, unsigned long *size)
{
    // Comes before any libjpeg call that may fail. The jump skips destructors, so no C++ object
    // that needs one may be created below; info, error and the image belong to the caller, which
    // also destroys info after a failure.
    if (setjmp(error.jump))
        return false;
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, out, size);
    info.image_width = JDIMENSION(rgb.width());
    info.image_height = JDIMENSION(rgb.height());
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // Needs in_color_space set before it, and resets the coding choices, so quality, progression
    // and arith_code have to follow it.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    jpeg_simple_progression(&info);
    info.arith_code = TRUE;
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        // libjpeg's row type is not const, though compression just reads the row. Going row by row
        // also steps over the padding QImage puts at the end of its lines.
        auto *row = const_cast<JSAMPROW>(rgb.constScanLine(int(info.next_scanline)));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    return true;
}

} // namespace

QByteArray arithmeticRefinedJpeg(const QImage &image, int repeats)
{
    // Three bytes a pixel in the order red, green, blue, as JCS_RGB with three components expects.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    // Zeroed, so that jpeg_destroy_compress below can run even if creating the compressor failed.
    jpeg_compress_struct info{};
    TestJpegError error;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = testJpegErrorExit;
    unsigned char *out = nullptr;
    unsigned long size = 0;
    const bool written = writeArithmetic(info, error, rgb, &out, &size);
    jpeg_destroy_compress(&info);
    // Copies the bytes, since libjpeg's buffer is freed on the next line. A failure, such as a
    // libjpeg built without arithmetic coding, gives an empty array.
    const QByteArray jpeg = written ? QByteArray(reinterpret_cast<const char *>(out), qsizetype(size)) : QByteArray();
    std::free(out);
    if (jpeg.isEmpty())
        return jpeg;
    // The luma's AC refinement scan, again and again, its data empty: the
    // arithmetic decoder reads zeros past a scan's data and walks every
    // block's coefficients as before.
    const QByteArray refinement = scanHeader({{0, 0x00}}, 1, 63, 1, 0);
    // Each repeat is a bare scan header of ten bytes, so 1000 repeats add 10000 bytes to the file.
    QByteArray more;
    for (int i = 0; i < repeats; ++i)
        more.append(refinement);
    // Before the end of image.
    return jpeg.chopped(2) + more + jpeg.right(2);
}

} // namespace pictures
