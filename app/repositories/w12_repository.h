/*
 * Forwards the W12 calls to a shared W12Service. List, detail and upsert answer with a
 * W12Envelope; the upsert alone runs under a SessionScope, and getW12Data takes no request.
 */
#pragma once

#include "services/w12_service.h"

#include <memory>

class W12Repository {
public:
    explicit W12Repository(std::shared_ptr<W12Service> service) : _service(std::move(service)) {}

    QCoro::Task<Result<W12Envelope>> getW12List(Json &request) { return _service->getW12List(request); }
    QCoro::Task<Result<W12Envelope>> getW12Detail(Json &request) { return _service->getW12Detail(request); }
    QCoro::Task<Result<W12Envelope>> upsertW12(SessionScope session, Json &request) { return _service->upsertW12(session, request); }
    QCoro::Task<Result<W12Data>> getW12Data() { return _service->getW12Data(); }

private:
    std::shared_ptr<W12Service> _service;
};
