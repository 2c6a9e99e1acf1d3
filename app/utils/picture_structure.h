#pragma once

#include <QSize>
#include <QString>

class QIODevice;

// What a picture file holds, read from its own structure before any decoder
// sees it. Its format is told by its content, never by its name; only the
// formats whose decoders the client bounds are read (PNG, JPEG, GIF, BMP):
// any other (an ICO wrapping a PNG, a TIFF, an SVG) is named and left alone,
// since its header promises nothing of what its decoder builds.
//
// For each, the picture is the one its decoder (Qt's) really builds, not the
// size a header claims: a GIF is built on its whole logical screen, however
// small its first frame. Besides the pixels, it counts what that decoder
// keeps while it reads: a PNG's text chunks and colour profile (inflated, as
// libpng inflates them), a JPEG's comments, EXIF and profile segments
// anywhere in the file, and the rows and tables the decoder holds. And what
// its decoder walks: every stored pixel, and for a JPEG every block once for
// each scan that holds it.
//
// A file whose bytes cannot hold what its header describes is damaged, and
// no decoder is given it: a PNG chunk longer than the rest of the file (libpng
// allocates the length before it reads), a PNG whose compressed rows are too
// few to inflate to its size, a JPEG whose coded data are fewer than its
// blocks need (a bit for each, two when sequential), an uncompressed BMP
// shorter than its rows.
enum class PictureFormat { None, Png, Jpeg, Gif, Bmp, Other };

struct PictureStructure {
    PictureFormat format = PictureFormat::None;
    // For Other: the format's usual name, as the user knows it ("ICO", "TIFF").
    QString otherName;
    // The picture the decoder builds, as stored (before any EXIF turn);
    // invalid when its header does not read.
    QSize stored;
    // Bits a pixel of the picture the decoder builds.
    int bits = 32;
    // The decoder builds a smaller picture itself when asked (JPEG; a PNG
    // decoded to 32 bits a pixel and stored without interlacing).
    bool scalesItself = false;
    // A PNG stored interlaced (Adam7), or as indices into its palette.
    bool interlaced = false;
    bool palette = false;
    // A PNG of 16 bits a channel, which the client reads itself at 8; and
    // whether it is transparent anywhere (an alpha channel or a colour).
    bool wideChannels = false;
    bool wideAlpha = false;
    // What libjpeg holds of a JPEG's coefficients (a progressive one, or one
    // whose first scan does not carry every component).
    qint64 coefficients = 0;
    // Bytes of texts, profiles and segments the reader keeps, as inflated;
    // counted up to a little past what any decode may spend, no further.
    qint64 metadata = 0;
    // Rows and tables the decoder holds besides the picture.
    qint64 working = 0;
    // Its bytes cannot hold what its header describes.
    bool damaged = false;
    // A JPEG's blocks (of all its components), and the blocks its scans walk
    // in all: as many again for each scan over the whole picture.
    qint64 blocks = 0;
    qint64 blockWalks = 0;
    int scans = 0;
    // The file's bytes, and those its decoder decodes the picture from (a
    // PNG's picture data, a JPEG to its end, a GIF's first frame).
    qint64 fileBytes = 0;
    qint64 codedBytes = 0;
    // The resolution the file states, in dots an inch; 0 when none.
    int dpi = 0;
};

// The structure of the picture on device, read from its start; the device is
// put back where it was. Nothing (format None) on a device that cannot seek.
// metadataCap: how much text and profile is worth inflating before the
// count is past any use.
PictureStructure readPictureStructure(QIODevice *device, qint64 metadataCap);
