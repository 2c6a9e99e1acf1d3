/*
 * Forwards image reads, stores and deletes to a shared MedImageService. An image can be stored
 * from a file path or from bytes already in memory, which need a file name beside them. Storing
 * and deleting run under a SessionScope, fetching does not.
 */
#pragma once

#include "services/med_image_service.h"

#include <memory>

class MedImageRepository {
public:
    explicit MedImageRepository(std::shared_ptr<MedImageService> service) : _service(std::move(service)) {}

    QCoro::Task<Result<Json>> storeMedImage(SessionScope session, Json &request, const QString &filePath) { return _service->storeMedImage(session, request, filePath); }
    QCoro::Task<Result<Json>> storeMedImageBytes(SessionScope session, Json &request, const QByteArray &bytes, const QString &fileName)
    {
        return _service->storeMedImageBytes(session, request, bytes, fileName);
    }
    QCoro::Task<Result<Json>> getMedImage(Json &request) { return _service->getMedImage(request); }
    QCoro::Task<Result<Json>> deleteMedImage(SessionScope session, Json &request) { return _service->deleteMedImage(session, request); }

private:
    std::shared_ptr<MedImageService> _service;
};
