#pragma once

// Picture files as a clinic's scanner or camera writes them, and as a hostile
// sender would, made in the test: Qt writes PNG, JPEG and BMP itself; what it
// does not write (GIF, an interlaced PNG, a JPEG turned by its EXIF tag, text
// chunks that inflate far, an icon around a picture) is written here.

#include <QByteArray>
#include <QImage>
#include <QRgb>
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

// image written by Qt in format ("png", "jpeg", "bmp"); progressive only for JPEG.
QByteArray written(const QImage &image, const char *format, bool progressive = false);

// image as a GIF (its colours taken down to 256 first), its first frame;
// with screen, on a logical screen of that size.
QByteArray gif(const QImage &image, QSize screen = QSize());

// An 8-bit colour PNG stored interlaced (Adam7), each pixel from pixel(x, y).
QByteArray interlacedPng(QSize size, const std::function<QRgb(int x, int y)> &pixel);

// jpeg with an EXIF orientation tag (6: the camera was turned a quarter clockwise).
QByteArray withExifOrientation(const QByteArray &jpeg, int orientation);

// A PNG chunk of type holding data, between its length and its CRC.
QByteArray pngChunk(const char *type, const QByteArray &data);

// png with chunks put after its header, before its picture data.
QByteArray withPngChunks(const QByteArray &png, const QByteArray &chunks);

// A compressed text chunk ("zTXt", or "iTXt" with its compression flag) whose
// text is length bytes of one letter: about a thousandth of that on disk.
QByteArray compressedTextChunk(const char *type, qint64 length);

// An icon file whose one entry says claimed, around png.
QByteArray icoAround(const QByteArray &png, QSize claimed);

// jpeg with comment segments (COM) of about bytes in all after its start.
QByteArray withJpegComments(const QByteArray &jpeg, qint64 bytes);

// How far a and b differ, seen at a coarse grid (both reduced to one size):
// the largest difference of a channel's mean, 0 to 255.
int coarseDifference(const QImage &a, const QImage &b);

} // namespace pictures
