// A GIF's first frame read through giflib, a line at a time, onto its
// logical screen at one byte a pixel: the deadline is checked between lines
// and as giflib takes its input. Codes past the frame's last line are passed
// over without being decoded.
#include "utils/picture_readers.h"

#include <gif_lib.h>

#include <cstring>
#include <vector>

namespace gif_rows {

struct GifInput {
    const uchar *data = nullptr;
    qint64 size = 0;
    qint64 at = 0;
    DecodeDeadline *deadline = nullptr;
    bool stopped = false;
};

int gifRead(GifFileType *gif, GifByteType *buffer, int length)
{
    auto *input = static_cast<GifInput *>(gif->UserData);
    if (input->deadline->due()) {
        input->stopped = true;
        return 0;
    }
    const int n = int(qMin<qint64>(length, input->size - input->at));
    if (n > 0)
        std::memcpy(buffer, input->data + input->at, size_t(n));
    input->at += qMax(n, 0);
    return qMax(n, 0);
}

// The frame's transparent index, from the graphic control before it; -1 when none.
int gifTransparentIndex(const GifByteType *extension)
{
    return extension && extension[0] >= 4 && (extension[1] & 1) ? extension[4] : -1;
}

// Passes the extensions before the first frame; false when there is none.
bool gifToFirstFrame(GifFileType *gif, int *transparent)
{
    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif, &type) == GIF_ERROR)
            return false;
        if (type == IMAGE_DESC_RECORD_TYPE)
            return DGifGetImageDesc(gif) != GIF_ERROR;
        if (type != EXTENSION_RECORD_TYPE)
            return false;
        int code = 0;
        GifByteType *extension = nullptr;
        if (DGifGetExtension(gif, &code, &extension) == GIF_ERROR)
            return false;
        if (code == GRAPHICS_EXT_FUNC_CODE)
            *transparent = gifTransparentIndex(extension);
        while (extension)
            if (DGifGetExtensionNext(gif, &extension) == GIF_ERROR)
                return false;
    }
}

// The frame's colours, 256 of them (an index past its table shows black);
// where the screen shows outside the frame (covers false), an entry for it:
// the transparent one, or one more made transparent.
QList<QRgb> gifColours(const GifFileType *gif, int transparent, bool covers, int *outside)
{
    const ColorMapObject *map = gif->Image.ColorMap ? gif->Image.ColorMap : gif->SColorMap;
    const int count = map ? qMin(map->ColorCount, 256) : 0;
    QList<QRgb> table;
    for (int i = 0; i < 256; ++i) {
        const QRgb c = i < count ? qRgb(map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue) : qRgb(0, 0, 0);
        table.append(i == transparent ? (c & 0x00FFFFFF) : c);
    }
    *outside = transparent >= 0 ? transparent : count < 256 ? count : 0;
    if (!covers && transparent < 0 && count < 256)
        table[count] = 0;
    return table;
}

ReadEnd gifReadFrame(GifFileType *gif, GifInput &input, PictureRows &rows)
{
    int transparent = -1;
    if (!gifToFirstFrame(gif, &transparent))
        return input.stopped ? ReadEnd::Stopped : ReadEnd::Damaged;
    const GifImageDesc &frame = gif->Image;
    if (frame.Width <= 0 || frame.Height <= 0 || frame.Left < 0 || frame.Top < 0)
        return ReadEnd::Damaged;
    // The screen the frame is on, or its own extent where the screen says nothing.
    const QSize screen(gif->SWidth > 0 ? gif->SWidth : frame.Left + frame.Width, gif->SHeight > 0 ? gif->SHeight : frame.Top + frame.Height);
    const bool covers = frame.Left == 0 && frame.Top == 0 && frame.Width >= screen.width() && frame.Height >= screen.height();
    int outside = 0;
    QImage *picture = rows.startWhole(screen, QImage::Format_Indexed8, gifColours(gif, transparent, covers, &outside));
    if (!picture)
        return ReadEnd::TooLarge;
    picture->fill(uint(outside));
    std::vector<GifPixelType> line(size_t(frame.Width));
    // An interlaced frame's lines come in four passes.
    static const int starts[] = {0, 4, 2, 1};
    static const int steps[] = {8, 8, 4, 2};
    const int passes = frame.Interlace ? 4 : 1;
    int done = 0;
    for (int pass = 0; pass < passes; ++pass) {
        for (int y = frame.Interlace ? starts[pass] : 0; y < frame.Height; y += frame.Interlace ? steps[pass] : 1) {
            if (rows.deadline().due())
                return ReadEnd::Stopped;
            if (DGifGetLine(gif, line.data(), frame.Width) == GIF_ERROR)
                return input.stopped ? ReadEnd::Stopped : ReadEnd::Damaged;
            rows.deadline().setDone(double(++done) / frame.Height);
            const int top = frame.Top + y;
            if (top >= screen.height() || frame.Left >= screen.width())
                continue;
            const int width = qMin(frame.Width, screen.width() - frame.Left);
            std::memcpy(picture->scanLine(top) + frame.Left, line.data(), size_t(width));
        }
    }
    return ReadEnd::Read;
}

} // namespace gif_rows

ReadEnd readGifRows(const uchar *data, qint64 size, PictureRows &rows)
{
    using namespace gif_rows;
    GifInput input{data, size, 0, &rows.deadline(), false};
    int error = 0;
    GifFileType *gif = DGifOpen(&input, gifRead, &error);
    if (!gif)
        return input.stopped ? ReadEnd::Stopped : ReadEnd::Damaged;
    const ReadEnd end = gifReadFrame(gif, input, rows);
    DGifCloseFile(gif, &error);
    return end;
}
