#include "ui/screens/n32/view_model/n32_picked_image.h"

#include "services/core/multipart.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>

namespace n32 {

std::optional<N32PickedFile> readPickedImage(const QString &path)
{
    // Its size is looked at before any of it is read, as every upload's is.
    const service::UploadFile file = service::readUploadFile(path);
    return preparePickedImage(file.bytes, file.fileName);
}

std::optional<N32PickedFile> preparePickedImage(const QByteArray &bytes, const QString &fileName)
{
    QBuffer source;
    source.setData(bytes);
    source.open(QIODevice::ReadOnly);
    QImageReader reader(&source);
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    if (image.width() <= kPickedImageMaxWidth)
        return N32PickedFile{bytes, fileName};
    const int height = qRound(double(image.height()) * kPickedImageMaxWidth / image.width());
    const QImage scaled = image.scaled(kPickedImageMaxWidth, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const bool png = fileName.endsWith(QLatin1String(".png"), Qt::CaseInsensitive);
    QByteArray encoded;
    QBuffer target(&encoded);
    target.open(QIODevice::WriteOnly);
    QImageWriter writer(&target, png ? QByteArrayLiteral("png") : QByteArrayLiteral("jpeg"));
    if (!png)
        writer.setQuality(90);
    // An encoder that gives nothing leaves the image as it was picked.
    if (!writer.write(scaled) || encoded.isEmpty())
        return N32PickedFile{bytes, fileName};
    return N32PickedFile{encoded, fileName};
}

} // namespace n32
