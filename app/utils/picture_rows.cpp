/*
 * Takes a decoder's pixels and turns them into one picture of the wanted size, counting the bytes
 * of its images against a fixed allowance. A reader either calls startRows, then row and rowDone
 * for each row, or calls startWhole and fills the image itself; finish then gives the result. Both
 * ways share the running count in _held, which only grows, and _refused, which once set makes
 * finish return null.
 */
#include "utils/picture_readers.h"

#include <utility>

PictureRows::PictureRows(QSize size, qint64 allowance, DecodeDeadline &deadline)
    : _size(size), _allowance(allowance), _deadline(deadline)
{
}

PictureRows::~PictureRows() = default;

QImage PictureRows::allocate(QSize size, QImage::Format format)
{
    // The reader's own allocation limit: the plan's bytes, at the depth the
    // picture really is (Qt's limit is the process's, and counts every
    // picture at 32 bits a pixel at least: it cannot be set for one decode
    // among several running side by side).
    const qint64 bytes = pictureRowBytes(size.width(), format) * size.height();
    // A 100 by 50 picture at 32 bits takes 400 * 50 = 20000 bytes, refused if fewer than that
    // remain.
    if (size.isEmpty() || _held + bytes > _allowance) {
        _refused = true;
        return QImage();
    }
    QImage image(size, format);
    if (image.isNull()) {
        _refused = true;
        return image;
    }
    _held += bytes;
    return image;
}

bool PictureRows::startRows(QSize built, QImage::Format format, const QList<QRgb> &table)
{
    _built = built;
    _whole = false;
    _rowsDone = 0;
    // A row past the picture's last goes nowhere that matters.
    _scratch.assign(size_t(pictureRowBytes(built.width(), format)), 0);
    if (built == _size) {
        _image = allocate(built, format);
        if (_image.isNull())
            return false;
        if (!table.isEmpty())
            _image.setColorTable(table);
        return true;
    }
    // Only the shrunk picture is allocated, so _image stays unfilled and rows pass through
    // _scratch.
    QImage out = allocate(_size, RowShrinker::outFormat(format, table));
    if (out.isNull())
        return false;
    _shrinker = std::make_unique<RowShrinker>(built, format, table, std::move(out));
    return true;
}

uchar *PictureRows::row()
{
    if (_shrinker || _rowsDone >= _image.height())
        return _scratch.data();
    return _image.scanLine(_rowsDone);
}

void PictureRows::rowDone()
{
    // Surplus rows are dropped here, so the shrinker never gets more rows than the built height.
    if (_rowsDone >= _built.height())
        return;
    if (_shrinker)
        _shrinker->add(_scratch.data());
    ++_rowsDone;
}

QImage *PictureRows::startWhole(QSize built, QImage::Format format, const QList<QRgb> &table)
{
    _built = built;
    _whole = true;
    _image = allocate(built, format);
    if (_image.isNull())
        return nullptr;
    if (!table.isEmpty())
        _image.setColorTable(table);
    return &_image;
}

QImage PictureRows::shownFormat(QImage image)
{
    switch (image.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32_Premultiplied:
        return image;
    case QImage::Format_ARGB32:
        image.convertTo(QImage::Format_ARGB32_Premultiplied);
        return image;
    default: {
        const QImage::Format shown = image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
        // Source and converted copy exist together, so both count: 1000 by 1000 at 8 bits holds
        // 1000000 bytes and needs 4000000 more.
        const qint64 bytes = pictureRowBytes(image.width(), shown) * image.height();
        if (_held + bytes > _allowance) {
            _refused = true;
            return QImage();
        }
        _held += bytes;
        return image.convertToFormat(shown);
    }
    }
}

QImage PictureRows::finish()
{
    // A whole picture has no row count to check, so its reader must judge completeness itself.
    if (_refused || (!_whole && _rowsDone < _built.height()))
        return QImage();
    if (_shrinker)
        return _shrinker->take();
    // Moving the image out leaves no second reference that would force a copy on conversion; the
    // pointer startWhole gave now sees an empty image.
    QImage built = std::exchange(_image, QImage());
    if (built.isNull() || built.size() == _size)
        return built.isNull() ? built : shownFormat(std::move(built));
    const QImage::Format shown = RowShrinker::outFormat(built.format(), built.colorTable());
    const qint64 bytes = pictureRowBytes(_size.width(), shown) * _size.height() + kShrinkRowBytes * built.width();
    if (_held + bytes > _allowance) {
        _refused = true;
        return QImage();
    }
    _held += bytes;
    return shrunkImage(built, _size, [this] { return _deadline.due(); });
}
