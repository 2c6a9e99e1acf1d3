/*
 * Posts a document's link to the backend and decodes the Base64 text in the reply into raw bytes.
 */
#include "services/image_service.h"

#include "services/core/service_core.h"

namespace {
const service::ServiceName kImageService{"Obtain Drive Image", service::MessageShape::CodeOnly};
}

QCoro::Task<Result<QByteArray>> ImageService::getImageByGoogleDriveLink(const QString &link)
{
    Json body = Json::object();
    body["driveLink"] = json::str(link);
    // The body is captured by value because this method is no coroutine: its locals are gone once
    // it returns the task.
    return service::guarded<QByteArray>([body]() -> QCoro::Task<QByteArray> {
        const HttpResponse reply = co_await service::postQuery(kImageService, service::address(QStringLiteral("/acquireImage")), body);
        const QString encoded = json::requiredText(service::jsonObjectBody(reply), "base64Image");
        // This runs before toLatin1, whose result is undefined for characters outside Latin-1.
        for (const QChar c : encoded)
            if (c.unicode() > 0x7F)
                json::formatFailure(QStringLiteral("The image is not valid Base64."));
        // Without the abort flag Qt skips illegal characters and returns damaged bytes. "QUJD"
        // gives "ABC", while "QU*D" is refused.
        auto decoded = QByteArray::fromBase64Encoding(encoded.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            json::formatFailure(QStringLiteral("The image is not valid Base64."));
        co_return std::move(*decoded);
    });
}
