// The picture planner and reader, which every picture the client decodes goes
// through (a picked file, a stored document, an account photo), and the
// admission documents' picker behind them. The input's first byte chooses the
// room the picture is shown in and how; the rest is the file. scripts/fuzz.sh
// runs this target with its allocations bounded at the decode budget.

#include "fuzz_support.h"

#include "ui/screens/n32/view_model/n32_picked_image.h"
#include "utils/image_decode.h"

ORV_FUZZ_TARGET(pictures)
{
    const fuzz::Choice in = fuzz::choose(data, size);
    static const QSize rooms[] = {{1200, 1200}, {360, 200}, {36, 36}, {1, 1}};
    const QSize room = rooms[in.selector % 4];
    const Qt::AspectRatioMode mode = (in.selector / 4) % 2 ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio;
    PictureRefusal refusal;
    const QImage shown = decodeImageAtSize(in.rest, room, mode, &refusal);
    fuzz::check(shown.isNull() == bool(refusal), "a picture is shown, or refused with a reason");
    fuzz::check(!refusal || refusal.why == PictureRefusal::Why::NotAPicture || !refusal.text.isEmpty(),
                "a refused picture is told why");
    if (!shown.isNull()) {
        const QSize whole = imageSizeOf(in.rest);
        fuzz::check(whole.isValid(), "a picture shown has a size");
        fuzz::check(shown.width() <= whole.width() && shown.height() <= whole.height(),
                    "a picture is never decoded larger than it is");
    }
    if (in.selector & 8) {
        fuzz::refusable([&] {
            if (const std::optional<N32PickedFile> picked = n32::preparePickedImage(in.rest, QStringLiteral("σάρωση.jpg")))
                fuzz::check(!picked->bytes.isEmpty(), "a picked picture keeps bytes");
        });
    }
    return 0;
}
