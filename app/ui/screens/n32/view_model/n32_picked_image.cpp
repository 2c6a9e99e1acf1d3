#include "ui/screens/n32/view_model/n32_picked_image.h"

#include "services/core/multipart.h"
#include "utils/image_decode.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>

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

N32Decoded n32ReadForUpload(QImageReader &reader)
{
    const QSize full = imageSizeOf(reader);
    const bool wide = full.isValid() && full.width() > n32::kPickedImageMaxWidth;
    QSize tooLarge;
    QImage image = readImageAt(reader, wide ? QSize(n32::kPickedImageMaxWidth, n32HeightAtLimit(full)) : full, &tooLarge);
    if (tooLarge.isValid())
        throw OVFailure(FailureKind::Plain, imageTooLargeText(tooLarge));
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

std::optional<N32PickedFile> readPickedImage(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw OVFailure(FailureKind::Plain, QStringLiteral("Δεν ήταν δυνατή η ανάγνωση του αρχείου «%1».").arg(name));
    // Decoded from the file, not from a copy of it in memory: only a picture
    // sent as it is must fit an upload, and its size is looked at before
    // any of it is read.
    QImageReader reader(&file);
    if (const QSize full = imageSizeOf(reader); full.isValid() && full.width() <= kPickedImageMaxWidth)
        service::checkUploadSize(file.size(), name);
    const N32Decoded decoded = n32ReadForUpload(reader);
    if (decoded.image.isNull())
        return std::nullopt;
    if (decoded.scaled) {
        const QByteArray encoded = n32Encode(decoded.image, name);
        if (!encoded.isEmpty()) {
            service::checkUploadSize(encoded.size(), name);
            return N32PickedFile{encoded, name};
        }
    }
    file.close();
    const service::UploadFile whole = service::readUploadFile(path);
    return N32PickedFile{whole.bytes, name};
}

std::optional<N32PickedFile> preparePickedImage(const QByteArray &bytes, const QString &fileName)
{
    QBuffer source;
    source.setData(bytes);
    source.open(QIODevice::ReadOnly);
    QImageReader reader(&source);
    const N32Decoded decoded = n32ReadForUpload(reader);
    if (decoded.image.isNull())
        return std::nullopt;
    if (!decoded.scaled)
        return N32PickedFile{bytes, fileName};
    const QByteArray encoded = n32Encode(decoded.image, fileName);
    // An encoder that gives nothing leaves the image as it was picked.
    return N32PickedFile{encoded.isEmpty() ? bytes : encoded, fileName};
}

} // namespace n32
