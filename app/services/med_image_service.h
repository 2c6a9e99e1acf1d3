#pragma once

#include "utils/json.h"
#include "utils/result.h"
#include "utils/session.h"

#include <QByteArray>
#include <QString>
#include <qcorotask.h>

// Scanned documents and files of a hospitalization.
class MedImageService {
public:
    // Uploads a file read from its path, under the path's last segment. The
    // reply's object; read it with SetMedImageResponse::fromJson.
    QCoro::Task<Result<Json>> storeMedImage(SessionScope session, Json &request, const QString &filePath);
    // Uploads bytes under the given file name.
    QCoro::Task<Result<Json>> storeMedImageBytes(SessionScope session, Json &request, const QByteArray &bytes, const QString &fileName);
    // The reply's object; read it with GetMedImageResponse::fromJson.
    QCoro::Task<Result<Json>> getMedImage(Json &request);
    QCoro::Task<Result<Json>> deleteMedImage(SessionScope session, Json &request);

    // The file name as it goes into a part header: quotes and line breaks
    // percent-escaped so the name cannot end the header or add one; UTF-8.
    static QByteArray headerFileName(const QString &fileName);
};
