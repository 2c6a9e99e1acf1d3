#include "services/med_image_service.h"

#include "services/entity_call.h"

#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>

namespace {
const service::ServiceName kMedImageService{"MedImage", service::MessageShape::CodeOnly};

// Multipart POST of the request map's JSON as the field "request" and the
// bytes as the file part "file".
QCoro::Task<Json> upload(Json body, QByteArray bytes, QString fileName)
{
    auto *parts = new QHttpMultiPart(QHttpMultiPart::FormDataType);

    QHttpPart request;
    request.setRawHeader("Content-Disposition", "form-data; name=\"request\"");
    request.setRawHeader("Content-Type", "text/plain; charset=utf-8");
    request.setBody(QByteArray::fromStdString(body.dump()));
    parts->append(request);

    QHttpPart file;
    file.setRawHeader("Content-Disposition",
                      "form-data; name=\"file\"; filename=\"" + MedImageService::headerFileName(fileName) + "\"");
    file.setRawHeader("Content-Type", "application/octet-stream");
    file.setBody(bytes);
    parts->append(file);

    const QUrl url = service::address(QStringLiteral("/medImage"));
    const HttpResponse reply = co_await httpClient().send(QNetworkRequest(url), parts);
    service::checkStatus(kMedImageService, reply, url);
    co_return service::jsonObjectBody(reply);
}

} // namespace

QByteArray MedImageService::headerFileName(const QString &fileName)
{
    QByteArray out;
    const QByteArray utf8 = fileName.toUtf8();
    out.reserve(utf8.size());
    for (char c : utf8) {
        switch (c) {
        case '"': out += "%22"; break;
        case '\r': out += "%0D"; break;
        case '\n': out += "%0A"; break;
        default: out += c;
        }
    }
    return out;
}

QCoro::Task<Result<Json>> MedImageService::storeMedImage(Json &request, const QString &filePath)
{
    return service::sendWithStaff<Json>(service::StaffRule::A, request, [filePath](Json body) -> QCoro::Task<Json> {
        QFile file(filePath);
        if (!file.open(QIODevice::ReadOnly))
            throw OVFailure(FailureKind::Plain, QStringLiteral("The file to upload cannot be read: %1").arg(file.errorString()));
        const QByteArray bytes = file.readAll();
        if (file.error() != QFileDevice::NoError)
            throw OVFailure(FailureKind::Plain, QStringLiteral("The file to upload cannot be read: %1").arg(file.errorString()));
        file.close();
        co_return co_await upload(std::move(body), bytes, QFileInfo(filePath).fileName());
    });
}

QCoro::Task<Result<Json>> MedImageService::storeMedImageBytes(Json &request, const QByteArray &bytes, const QString &fileName)
{
    return service::sendWithStaff<Json>(service::StaffRule::A, request, [bytes, fileName](Json body) -> QCoro::Task<Json> {
        co_return co_await upload(std::move(body), bytes, fileName);
    });
}

QCoro::Task<Result<Json>> MedImageService::getMedImage(Json &request)
{
    return service::postForObject(kMedImageService, QStringLiteral("/medImage/detail"), request);
}

QCoro::Task<Result<Json>> MedImageService::deleteMedImage(Json &request)
{
    return service::postForObject(kMedImageService, QStringLiteral("/medImage/delete"), request);
}
