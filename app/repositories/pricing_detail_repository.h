/*
 * Forwards the W111 calls to a shared PricingDetailService. List, detail and upsert share the
 * PricingDetailResponse type, and the upsert is the one call that takes a SessionScope.
 * getW111Data takes no request and has its own result type.
 */
#pragma once

#include "services/pricing_detail_service.h"

#include <memory>

class PricingDetailRepository {
public:
    explicit PricingDetailRepository(std::shared_ptr<PricingDetailService> service) : _service(std::move(service)) {}

    QCoro::Task<Result<PricingDetailResponse>> getPricingDetailList(const Json &request) { return _service->getPricingDetailList(request); }
    QCoro::Task<Result<PricingDetailResponse>> getPricingDetail(const Json &request) { return _service->getPricingDetail(request); }
    QCoro::Task<Result<PricingDetailResponse>> upsertPricingDetail(SessionScope session, const Json &request) { return _service->upsertPricingDetail(session, request); }
    QCoro::Task<Result<W111Data>> getW111Data() { return _service->getW111Data(); }

private:
    std::shared_ptr<PricingDetailService> _service;
};
