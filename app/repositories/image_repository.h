/*
 * Passes a Google Drive link on to a shared ImageService and returns its Result, which holds raw
 * bytes on success.
 */
#pragma once

#include "services/image_service.h"

#include <memory>

class ImageRepository {
public:
    explicit ImageRepository(std::shared_ptr<ImageService> service) : _service(std::move(service)) {}

    QCoro::Task<Result<QByteArray>> getImageByGoogleDriveLink(const QString &link) { return _service->getImageByGoogleDriveLink(link); }

private:
    std::shared_ptr<ImageService> _service;
};
