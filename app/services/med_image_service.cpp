/*
 * Stores, reads and deletes medical images. Both store methods pass the request through
 * sendWithStaff under rule A, and the body it hands to their lambda goes to upload, which sends it
 * with the image as one multipart POST. Reading and deleting are plain JSON posts, and only the
 * read goes without a session.
 */
#include "services/med_image_service.h"

#include "services/core/multipart.h"
#include "services/entity_call.h"

#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>

namespace {
const service::ServiceName kMedImageService{"MedImage", service::MessageShape::CodeOnly};

// Multipart POST of the request map's JSON as the field "request" and the
// bytes as the file part "file".
QCoro::Task<Json> upload(SessionScope session, Json body, QByteArray bytes, QString fileName)
{
    // The JSON is dumped to one form field, so the backend receives the metadata and the image in
    // the same request.
    QHttpMultiPart *parts = service::multipartUpload("request", QByteArray::fromStdString(body.dump()),
                                                     service::UploadFile{fileName, bytes});
    const QUrl url = service::address(QStringLiteral("/medImage"));
    const HttpResponse reply = co_await httpClient().send(session, QNetworkRequest(url), parts);
    // The status is checked before parsing, so an error page is reported by its status and not as
    // malformed JSON.
    service::checkStatus(kMedImageService, reply, url);
    co_return service::jsonObjectBody(reply);
}

} // namespace

QByteArray MedImageService::headerFileName(const QString &fileName) { return service::headerFileName(fileName); }

QCoro::Task<Result<Json>> MedImageService::storeMedImage(SessionScope session, Json &request, const QString &filePath)
{
    // The file is read inside the operation, before the upload starts, so a file that cannot be
    // read ends the store with nothing sent. The path is captured by value because the lambda can
    // run after the caller's string is gone.
    return service::sendWithStaff<Json>(session, service::StaffRule::A, request, [session, filePath](Json body) -> QCoro::Task<Json> {
        const service::UploadFile file = service::readUploadFile(filePath);
        co_return co_await upload(session, std::move(body), file.bytes, file.fileName);
    });
}

QCoro::Task<Result<Json>> MedImageService::storeMedImageBytes(SessionScope session, Json &request, const QByteArray &bytes,
                                                              const QString &fileName)
{
    // Takes an image already in memory, with the name supplied by the caller, and otherwise
    // follows the same route as a file from disk.
    return service::sendWithStaff<Json>(session, service::StaffRule::A, request, [session, bytes, fileName](Json body) -> QCoro::Task<Json> {
        co_return co_await upload(session, std::move(body), bytes, fileName);
    });
}

QCoro::Task<Result<Json>> MedImageService::getMedImage(Json &request)
{
    return service::postForObject(kMedImageService, QStringLiteral("/medImage/detail"), request);
}

QCoro::Task<Result<Json>> MedImageService::deleteMedImage(SessionScope session, Json &request)
{
    return service::postForObject(session, kMedImageService, QStringLiteral("/medImage/delete"), request);
}
