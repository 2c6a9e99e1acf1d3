#pragma once

#include "services/mednote_service.h"

#include <memory>

class MednoteRepository {
public:
    explicit MednoteRepository(std::shared_ptr<MednoteService> service) : _service(std::move(service)) {}

    QCoro::Task<Result<QString>> createMednoteLink(const QString &fileName) { return _service->createMednoteLink(fileName); }
    QCoro::Task<Result<W4Envelope>> getMednoteList(const Json &request) { return _service->getMednoteList(request); }
    QCoro::Task<Result<W4Envelope>> getMednoteDetail(const Json &request) { return _service->getMednoteDetail(request); }
    QCoro::Task<Result<W4Envelope>> createMednote(const Json &request) { return _service->createMednote(request); }
    QCoro::Task<Result<W4Envelope>> updateMednote(const Json &request) { return _service->updateMednote(request); }
    QCoro::Task<Result<W4Envelope>> softDeleteMednote(const Json &request) { return _service->softDeleteMednote(request); }
    QCoro::Task<Result<W4Envelope>> restoreMednote(const Json &request) { return _service->restoreMednote(request); }
    QCoro::Task<Result<W4Data>> getW4Data() { return _service->getW4Data(); }

private:
    std::shared_ptr<MednoteService> _service;
};
