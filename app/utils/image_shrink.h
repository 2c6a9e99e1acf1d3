#pragma once

#include <QImage>
#include <QSize>

// The rows of a picture decoded whole that are widened to 32 bits at a time,
// where its depth is not one read as it is stored.
inline constexpr int kShrinkBandRows = 16;
// The bytes a stored pixel of width spends while a picture is shrunk, at
// most: its band of rows widened to 32 bits, and two rows of sums of 32
// bytes a column.
inline constexpr qint64 kShrinkRowBytes = 4 * kShrinkBandRows + 2 * 32;

// source at size, each pixel the average of the area it covers, as a smooth
// scale gives. A black-and-white, grey, palette or 32-bit picture is read as
// it is stored; any other is widened to 32 bits only a band of rows at a
// time, so no picture is made four bytes a pixel whole.
QImage shrunkImage(const QImage &source, QSize size);
