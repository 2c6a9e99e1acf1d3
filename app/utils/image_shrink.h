#pragma once

#include <QImage>
#include <QSize>

// The rows of a picture decoded whole that are widened to 32 bits at a time.
inline constexpr int kShrinkBandRows = 16;
// The bytes a stored pixel of width spends while a picture is shrunk: its
// band of rows widened to 32 bits and the sums of the row being built.
inline constexpr qint64 kShrinkRowBytes = 4 * (kShrinkBandRows + 4);

// source at size, each pixel the average of the area it covers, as a smooth
// scale gives; the source is widened to 32 bits only a band of rows at a time,
// so a black-and-white or grey picture is never made four bytes a pixel whole.
QImage shrunkImage(const QImage &source, QSize size);
