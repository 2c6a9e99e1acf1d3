#pragma once

#include <QImage>

class QIODevice;

// A PNG of 16 bits a channel read from device's start, each channel rounded
// to 8 bits as the rows come: grey without transparency as Grayscale8, any
// other as RGB32 or ARGB32. Qt's own reader builds such a picture at 64 bits
// a pixel and takes about twice as long. A null image when libpng refuses it.
QImage decodeWidePng(QIODevice *device);
