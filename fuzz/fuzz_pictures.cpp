// The picture planner and readers, which every picture the client decodes
// goes through (a picked file, a stored document, an account photo), and the
// admission documents' picker behind them. The input's first byte chooses
// the room the picture is shown in and how, or the picker; the rest is the
// file. scripts/fuzz.sh runs this target with its allocations bounded at the
// decode's memory and each input at the decode's time (which it asks this
// target for: ORV_FUZZ_PRINT_DECODE_BOUND prints it and ends).

#include "fuzz_support.h"

#include "ui/screens/n32/view_model/n32_picked_image.h"
#include "utils/decode_deadline.h"
#include "utils/image_decode.h"

#include <QtGlobal>

// The decode's time bound is measured once, as the program starts: before
// the first input's clock does.
static const bool kPicturesBoundMeasured = [] {
    const qint64 bound = decodeTimeBound();
    if (qEnvironmentVariableIsSet("ORV_FUZZ_PRINT_DECODE_BOUND")) {
        std::printf("decode bound: %.3f s\n", double(bound) / 1e9);
        std::exit(0);
    }
    return bound > 0;
}();

ORV_FUZZ_TARGET(pictures)
{
    fuzz::check(kPicturesBoundMeasured, "the decode's time bound is measured");
    const fuzz::Choice in = fuzz::choose(data, size);
    // One decode an input, within the decode's bound.
    if (in.selector & 8) {
        fuzz::refusable([&] {
            if (const std::optional<N32PickedFile> picked = n32::preparePickedImage(in.rest, QStringLiteral("σάρωση.jpg")))
                fuzz::check(!picked->bytes.isEmpty(), "a picked picture keeps bytes");
        });
        return 0;
    }
    static const QSize rooms[] = {{1200, 1200}, {360, 200}, {36, 36}, {1, 1}};
    const QSize room = rooms[in.selector % 4];
    const Qt::AspectRatioMode mode = (in.selector / 4) % 2 ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio;
    PictureRefusal refusal;
    const QImage shown = decodeImageAtSize(in.rest, room, mode, &refusal);
    fuzz::check(shown.isNull() == bool(refusal), "a picture is shown, or refused with a reason");
    fuzz::check(!refusal || refusal.why == PictureRefusal::Why::NotAPicture || !refusal.text.isEmpty(),
                "a refused picture is told why");
    fuzz::check(refusal.why != PictureRefusal::Why::Dropped, "a decode nobody dropped is not dropped");
    if (!shown.isNull()) {
        const QSize whole = refusal.size;
        fuzz::check(whole.isValid() && whole == imageSizeOf(in.rest), "a picture shown has its size");
        fuzz::check(shown.width() <= whole.width() && shown.height() <= whole.height(),
                    "a picture is never decoded larger than it is");
        fuzz::check(shown.format() == QImage::Format_RGB32 || shown.format() == QImage::Format_ARGB32_Premultiplied,
                    "a picture comes as a pixmap takes it");
    }
    return 0;
}
