#pragma once

#include <QSize>
#include <QString>

class QIODevice;

// What a picture file holds, read from its own structure before any reader
// sees it. Its format is told by its content, never by its name; only the
// formats the client reads itself are read (PNG, JPEG, GIF, BMP): any other
// (an ICO wrapping a PNG, a TIFF, an SVG, a PDF) is named and left alone.
//
// For each, the picture is the one its reader (image_decode.cpp) really
// builds, not the size a header claims: a GIF is built on its whole logical
// screen, however small its first frame. Besides the pixels, it counts what
// the reader holds while it reads: a progressive JPEG's coefficients, the
// rows and tables of the library beneath. Texts, profiles and comments cost
// nothing: no reader keeps them.
//
// A file whose bytes cannot hold what its header describes is damaged, and
// no reader is given it: a PNG chunk longer than the rest of the file, a PNG
// whose compressed rows are too few to inflate to its size (with its end
// chunk or without), a JPEG whose entropy-coded data (its segments of
// comments, profiles and padding left out) are fewer than its blocks need (a
// bit for each, two when sequential), a GIF whose first frame's codes are
// too few for its pixels, an uncompressed BMP shorter than its rows.
enum class PictureFormat { None, Png, Jpeg, Gif, Bmp, Other };

struct PictureStructure {
    PictureFormat format = PictureFormat::None;
    // For Other: the format's usual name, as the user knows it ("ICO", "TIFF", "PDF").
    QString otherName;
    // The picture the reader builds, as stored (before any EXIF turn);
    // invalid when its header does not read.
    QSize stored;
    // Bits a pixel of the picture the reader builds.
    int bits = 32;
    // The reader builds the whole stored picture before it is shrunk (an
    // interlaced PNG, a GIF, a run-length BMP); every other gives its rows
    // from the top, shrunk as they come.
    bool whole = false;
    // A JPEG coded arithmetically rather than by Huffman codes.
    bool arithmetic = false;
    // What libjpeg holds of a JPEG's coefficients (a progressive one, or one
    // whose first scan does not carry every component).
    qint64 coefficients = 0;
    // Rows and tables the reader holds besides the picture.
    qint64 working = 0;
    // Its bytes cannot hold what its header describes.
    bool damaged = false;
    // A JPEG's scans.
    int scans = 0;
    // The resolution the file states, in dots an inch; 0 when none.
    int dpi = 0;
    // A JPEG's EXIF orientation, 1 (as stored) to 8.
    int orientation = 1;
};

// The structure of the picture on device, read from its start; the device is
// put back where it was. Nothing (format None) on a device that cannot seek.
PictureStructure readPictureStructure(QIODevice *device);
