#pragma once

#include <QByteArray>
#include <QIODevice>

namespace picture_walk {

// The file's bytes from its start, read in blocks: the walks read a byte at a
// time through entropy-coded data without a call per byte.
class Bytes {
public:
    explicit Bytes(QIODevice *device) : _device(device) {}

    int next()
    {
        if (_at == _block.size() && !refill())
            return -1;
        return uchar(_block.at(_at++));
    }
    // Up to n bytes; fewer at the end.
    QByteArray take(qint64 n)
    {
        QByteArray out;
        while (n > 0) {
            if (_at == _block.size() && !refill())
                break;
            const qint64 step = qMin<qint64>(n, _block.size() - _at);
            out.append(_block.constData() + _at, step);
            _at += step;
            n -= step;
        }
        return out;
    }
    // Passes n bytes; false at the end.
    bool skip(qint64 n)
    {
        const qint64 buffered = _block.size() - _at;
        if (n <= buffered) {
            _at += n;
            return true;
        }
        const qint64 to = _device->pos() + (n - buffered);
        _block.clear();
        _at = 0;
        return to <= _device->size() && _device->seek(to);
    }
    quint32 big(int bytes)
    {
        quint32 value = 0;
        for (int i = 0; i < bytes; ++i) {
            const int b = next();
            if (b < 0)
                _ended = true;
            value = value << 8 | quint32(qMax(b, 0));
        }
        return value;
    }
    quint32 little(int bytes)
    {
        quint32 value = 0;
        for (int i = 0; i < bytes; ++i) {
            const int b = next();
            if (b < 0)
                _ended = true;
            value |= quint32(qMax(b, 0)) << (8 * i);
        }
        return value;
    }
    bool ended() const { return _ended; }
    // The bytes of the file after those read so far, and those read.
    qint64 left() const { return _device->size() - _device->pos() + (_block.size() - _at); }
    qint64 read() const { return _device->size() - left(); }
    // The file's bytes.
    qint64 size() const { return _device->size(); }

private:
    bool refill()
    {
        _block = _device->read(1 << 16);
        _at = 0;
        if (_block.isEmpty())
            _ended = true;
        return !_block.isEmpty();
    }

    QIODevice *_device;
    QByteArray _block;
    qsizetype _at = 0;
    bool _ended = false;
};

} // namespace picture_walk
