/*
 * Forwards the W11 calls to a shared PricingService. List, detail and store answer with a
 * PricingResponse; the store alone needs a SessionScope, and requests go as the caller's own
 * modifiable Json.
 */
#pragma once

#include "services/pricing_service.h"

#include <memory>

class PricingRepository {
public:
    explicit PricingRepository(std::shared_ptr<PricingService> service) : _service(std::move(service)) {}

    QCoro::Task<Result<PricingResponse>> getPricingList(Json &request) { return _service->getPricingList(request); }
    QCoro::Task<Result<PricingResponse>> getPricingDetail(Json &request) { return _service->getPricingDetail(request); }
    QCoro::Task<Result<PricingResponse>> storePricing(SessionScope session, Json &request) { return _service->storePricing(session, request); }
    QCoro::Task<Result<W11Data>> getW11Data() { return _service->getW11Data(); }

private:
    std::shared_ptr<PricingService> _service;
};
