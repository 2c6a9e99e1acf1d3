#include "ui/screens/n32/view_model/n32_picked_image.h"

#include "services/core/multipart.h"
#include "ui/core/view_model/ov_picked_picture.h"
#include "utils/image_decode.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>

#include <functional>

namespace {

// The height of a picture taken at the limit's width.
int n32HeightAtLimit(QSize full)
{
    return qMax(1, qRound(double(full.height()) * n32::kPickedImageMaxWidth / full.width()));
}

// A picture no wider than the limit, its height in proportion; scaled when
// it was wider.
struct N32Decoded {
    QImage image;
    bool scaled = false;
};

// The picture as its slot takes it, its structure read once. notWide, when
// given, is called (and may throw) before a picture no wider than the limit
// is decoded.
N32Decoded n32ReadForUpload(QIODevice *device, const DecodeWanted &wanted, const std::function<void()> &notWide = {})
{
    bool wide = false;
    const auto atTheLimit = [&wide, &notWide](QSize full) {
        wide = full.width() > n32::kPickedImageMaxWidth;
        if (!wide && notWide)
            notWide();
        return wide ? QSize(n32::kPickedImageMaxWidth, n32HeightAtLimit(full)) : full;
    };
    PictureRefusal refusal;
    QImage image = readImageSizedBy(device, atTheLimit, &refusal, wanted);
    // A picture refused for what it is says so, with its size; only what is
    // no picture at all is left to the caller's words, unless there is more
    // to say (a PDF). One nobody waits for any more is nothing.
    if (refusal.why == PictureRefusal::Why::Dropped)
        return {};
    if (refusal && (refusal.why != PictureRefusal::Why::NotAPicture || !refusal.text.isEmpty()))
        throw OVFailure(FailureKind::Plain, refusal.text);
    return {std::move(image), wide};
}

// The scaled picture in the format its name asks for; nothing when the
// encoder gives nothing.
QByteArray n32Encode(const QImage &image, const QString &fileName)
{
    const bool png = fileName.endsWith(QLatin1String(".png"), Qt::CaseInsensitive);
    QByteArray encoded;
    QBuffer target(&encoded);
    target.open(QIODevice::WriteOnly);
    QImageWriter writer(&target, png ? QByteArrayLiteral("png") : QByteArrayLiteral("jpeg"));
    if (!png)
        writer.setQuality(90);
    if (!writer.write(image))
        return {};
    return encoded;
}

} // namespace

namespace n32 {

std::optional<N32PickedFile> readPickedImage(const QString &path, const DecodeWanted &wanted)
{
    const QString name = QFileInfo(path).fileName();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw OVFailure(FailureKind::Plain, QStringLiteral("Δεν ήταν δυνατή η ανάγνωση του αρχείου «%1».").arg(name));
    // A file an upload takes is read once, whole: the bytes decoded are the
    // bytes kept, whatever is written to the file afterwards.
    if (file.size() <= service::kUploadMaxBytes) {
        file.close();
        const service::UploadFile whole = readPickedPicture(path);
        return preparePickedImage(whole.bytes, name, wanted);
    }
    // A larger one is taken only as a wide picture's re-encoding, decoded
    // from the file rather than from a copy of it in memory.
    const N32Decoded decoded = n32ReadForUpload(&file, wanted, [&file, &name] { checkPickedPictureSize(file.size(), name); });
    if (decoded.image.isNull())
        return std::nullopt;
    const QByteArray encoded = decoded.scaled ? n32Encode(decoded.image, name) : QByteArray();
    checkPickedPictureSize(encoded.isEmpty() ? file.size() : encoded.size(), name);
    return N32PickedFile{encoded, name};
}

std::optional<N32PickedFile> preparePickedImage(const QByteArray &bytes, const QString &fileName, const DecodeWanted &wanted)
{
    QBuffer source;
    source.setData(bytes);
    source.open(QIODevice::ReadOnly);
    const N32Decoded decoded = n32ReadForUpload(&source, wanted);
    if (decoded.image.isNull())
        return std::nullopt;
    if (!decoded.scaled)
        return N32PickedFile{bytes, fileName};
    const QByteArray encoded = n32Encode(decoded.image, fileName);
    // An encoder that gives nothing leaves the image as it was picked.
    return N32PickedFile{encoded.isEmpty() ? bytes : encoded, fileName};
}

} // namespace n32
