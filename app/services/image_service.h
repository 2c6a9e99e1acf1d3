#pragma once

#include "utils/result.h"

#include <QByteArray>
#include <QString>
#include <qcorotask.h>

class ImageService {
public:
    // The bytes of a stored document, by its link.
    QCoro::Task<Result<QByteArray>> getImageByGoogleDriveLink(const QString &link);
};
