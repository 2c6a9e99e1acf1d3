/*
 * Hands the insurance dropdown query to a shared InsuranceService, keeping no list of its own
 * between calls.
 */
#pragma once

#include "services/insurance_service.h"

#include <memory>

class InsuranceRepository {
public:
    explicit InsuranceRepository(std::shared_ptr<InsuranceService> service) : _service(std::move(service)) {}

    QCoro::Task<Result<QList<Insurance>>> getInsurancesForDropdown() { return _service->getInsurancesForDropdown(); }

private:
    std::shared_ptr<InsuranceService> _service;
};
