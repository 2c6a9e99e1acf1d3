#pragma once

// Picture files as a clinic's scanner or camera writes them, and as a hostile
// sender would, made in the test: Qt writes PNG, JPEG and BMP itself; what it
// does not write (GIF, an interlaced PNG, a JPEG turned by its EXIF tag, text
// chunks that inflate far, an icon around a picture) is written here.

#include <QByteArray>
#include <QImage>
#include <QRgb>
#include <QRgba64>
#include <QSize>

#include <functional>

namespace pictures {

// An A4 page scanned at dpi: 3307 × 4677 at 400 dpi, 4961 × 7016 at 600.
QSize a4At(int dpi);

// A page as a scanner gives it, in format: white, a block of colour and lines
// of "text" across it. Format_Mono is a black-and-white scan (dithered),
// Format_Grayscale8 a grey one, Format_Indexed8 a colour one of 256 colours.
// With dpi, the picture states that resolution, as a scanner writes it
// (a PNG's pHYs, a JPEG's JFIF density, a BMP's header).
QImage scannedPage(QSize size, QImage::Format format, int dpi = 0);

// image written by Qt in format ("png", "jpeg", "bmp"); progressive only for
// JPEG; quality as QImageWriter takes it (-1: its default).
QByteArray written(const QImage &image, const char *format, bool progressive = false, int quality = -1);

// A scene as a camera gives it: light across it and a sensor's grain on every
// pixel, so that a JPEG of quality 90 holds about 2 bits a pixel, as a
// camera's does.
QImage cameraPhoto(QSize size);

// A colour PNG of one colour, as large as size says, its rows compressed once
// and their deflate blocks repeated: a file of about a thousandth of its
// rows, never held whole here.
QByteArray plainPngOf(QSize size);

// image as a GIF (its colours taken down to 256 first), its first frame;
// with screen, on a logical screen of that size.
QByteArray gif(const QImage &image, QSize screen = QSize());

// An 8-bit colour PNG stored interlaced (Adam7), each pixel from pixel(x, y).
QByteArray interlacedPng(QSize size, const std::function<QRgb(int x, int y)> &pixel);

// A PNG of 16 bits a sample of PNG colour type colour (0 grey, taken from
// red; 2 colour; 4 grey and alpha; 6 colour and alpha), each pixel from
// pixel(x, y), with chunks (a tRNS, say) before its picture data.
QByteArray widePng(QSize size, int colour, bool interlaced, const std::function<QRgba64(int x, int y)> &pixel,
                   const QByteArray &chunks = {});

// jpeg with an EXIF orientation tag (6: the camera was turned a quarter clockwise).
QByteArray withExifOrientation(const QByteArray &jpeg, int orientation);

// A PNG chunk of type holding data, between its length and its CRC.
QByteArray pngChunk(const char *type, const QByteArray &data);

// png with chunks put after its header, before its picture data.
QByteArray withPngChunks(const QByteArray &png, const QByteArray &chunks);

// A chunk of type whose length field says declared, holding data: a chunk
// that claims more than it holds.
QByteArray pngChunkClaiming(const char *type, quint32 declared, const QByteArray &data);

// A compressed text chunk ("zTXt", or "iTXt" with its compression flag) whose
// text is length bytes of one letter: about a thousandth of that on disk.
QByteArray compressedTextChunk(const char *type, qint64 length);

// A BMP header (file header, information header and a palette of 16
// colours, 118 bytes) saying size at bits a pixel, and no pixels.
QByteArray bmpHeaderAlone(QSize size, int bits = 4);

// An icon file whose one entry says claimed, around png.
QByteArray icoAround(const QByteArray &png, QSize claimed);

// jpeg with comment segments (COM) of about bytes in all after its start.
QByteArray withJpegComments(const QByteArray &jpeg, qint64 bytes);

// JPEG files Qt's writer does not make (support/picture_jpeg.cpp).
enum class JpegSampling { S420, S444 };
// image as a colour JPEG at sampling: baseline, or progressive in five scans
// (the DC of all components, then bands of each as libjpeg's progression
// has them, without its refinement scans).
QByteArray jpegOf(const QImage &image, JpegSampling sampling, bool progressive, int quality = 90);
// A grey progressive JPEG of size, one level all over: its DC scan, then
// scans more scans of the whole AC band, each ending every block at once
// (a few bytes a scan, each walking every block).
QByteArray manyScanJpeg(QSize size, int scans);
// A baseline colour JPEG whose header says size and whose data end after
// its first block.
QByteArray jpegHeaderAlone(QSize size);

// Pages as a scanner writes them, and files no scanner writes, the way a
// hostile sender would (support/picture_scans.cpp).
//
// A page as a scanner gives it, with the grain of paper on every pixel (a
// few levels either way, at random; at 16 bits a sample its low byte is
// noise), in format: Format_Mono (dithered), Format_Grayscale8,
// Format_Grayscale16, Format_RGB32 or Format_RGBX64; stating dpi. A colour
// A4 page at 400 dpi holds about 13 MB as PNG.
QImage grainyPage(QSize size, QImage::Format format, int dpi);
// image as a PNG the way a scanner's software writes it: black and white at
// one bit, grey or colour at 8 or 16 bits a sample as image is, Paeth-filtered
// rows in chunks of 8 KB, interlaced (Adam7) when asked, stating its dpi.
QByteArray scanPng(const QImage &image, bool interlaced);
// A colour PNG of size whose compressed data go on after its last row, for
// extra bytes more (a thousandth of them on disk).
QByteArray pngWithDataPastRows(QSize size, qint64 extra);
// A colour PNG of size with count empty ancillary chunks before its picture data.
QByteArray pngWithEmptyChunks(QSize size, int count);
// A PNG whose header says size, with a few bytes of picture data and no end chunk.
QByteArray pngHeaderAlone(QSize size);
// A GIF of one pixel whose codes, about bytes of them, each stand for some
// four thousand pixels (its table built to the full, then its longest code
// again and again).
QByteArray gifOfLongCodes(qint64 bytes);
// A GIF whose frame says size, with dataBytes bytes of codes.
QByteArray gifClaiming(QSize size, int dataBytes);
// A baseline JPEG whose header says size, padded with about padding bytes
// of APP15 segments before its few bytes of data.
QByteArray jpegPaddedClaiming(QSize size, qint64 padding);
// image as libjpeg writes a progressive JPEG coded arithmetically, with
// repeats more scans refining the luma's AC band, each empty (a few bytes)
// yet walking every block's coefficients again.
QByteArray arithmeticRefinedJpeg(const QImage &image, int repeats);

// How far a and b differ, seen at a coarse grid (both reduced to one size):
// the largest difference of a channel's mean, 0 to 255.
int coarseDifference(const QImage &a, const QImage &b);

} // namespace pictures
