/*
 * Counts the bytes a zlib stream of n stored bytes unpacks to, overwriting one 64 KiB buffer so
 * the output is not kept, then passes whatever of the n bytes it did not read.
 */
#include "utils/picture_bytes.h"

#include <zlib.h>

#include <vector>

namespace picture_walk {

qint64 Bytes::inflated(qint64 n, qint64 cap)
{
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return 0;
    std::vector<Bytef> out(1 << 16);
    QByteArray in;
    qint64 total = 0;
    for (;;) {
        if (z.avail_in == 0 && n > 0) {
            in = take(qMin<qint64>(n, 1 << 16));
            if (in.isEmpty())
                break;
            n -= in.size();
            z.next_in = reinterpret_cast<Bytef *>(in.data());
            z.avail_in = uInt(in.size());
        }
        z.next_out = out.data();
        z.avail_out = uInt(out.size());
        const uInt before = z.avail_in;
        const int status = inflate(&z, Z_NO_FLUSH);
        const qint64 produced = qint64(out.size()) - z.avail_out;
        total += produced;
        // The cap is tested after each block, so the total can exceed it by up to 65536.
        if (status == Z_STREAM_END || total > cap || (status != Z_OK && status != Z_BUF_ERROR))
            break;
        // Z_BUF_ERROR alone is no end: the loop stops when nothing moved and no new input can
        // help.
        if (produced == 0 && z.avail_in == before && (z.avail_in > 0 || n == 0))
            break;
    }
    inflateEnd(&z);
    // What was not read of the chunk is passed.
    skip(n);
    return total;
}

} // namespace picture_walk
