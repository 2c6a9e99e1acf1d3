/*
 * Forwards note calls to a shared MednoteService. List, detail, create, update, soft delete and
 * restore answer with a W4Envelope, so a caller can read these replies the same way, while the
 * link call yields a string and getW4Data a W4Data. Calls that create or change something take a
 * SessionScope as their first argument; the three reads take none.
 */
#pragma once

#include "services/mednote_service.h"

#include <memory>

class MednoteRepository {
public:
    explicit MednoteRepository(std::shared_ptr<MednoteService> service) : _service(std::move(service)) {}

    QCoro::Task<Result<QString>> createMednoteLink(SessionScope session, const QString &fileName) { return _service->createMednoteLink(session, fileName); }
    QCoro::Task<Result<W4Envelope>> getMednoteList(const Json &request) { return _service->getMednoteList(request); }
    QCoro::Task<Result<W4Envelope>> getMednoteDetail(const Json &request) { return _service->getMednoteDetail(request); }
    QCoro::Task<Result<W4Envelope>> createMednote(SessionScope session, const Json &request) { return _service->createMednote(session, request); }
    QCoro::Task<Result<W4Envelope>> updateMednote(SessionScope session, const Json &request) { return _service->updateMednote(session, request); }
    QCoro::Task<Result<W4Envelope>> softDeleteMednote(SessionScope session, const Json &request) { return _service->softDeleteMednote(session, request); }
    QCoro::Task<Result<W4Envelope>> restoreMednote(SessionScope session, const Json &request) { return _service->restoreMednote(session, request); }
    QCoro::Task<Result<W4Data>> getW4Data() { return _service->getW4Data(); }

private:
    std::shared_ptr<MednoteService> _service;
};
