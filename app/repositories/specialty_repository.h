/*
 * Hands the specialty dropdown query to a shared SpecialtyService and returns the service's task
 * without waiting for it here.
 */
#pragma once

#include "services/specialty_service.h"

#include <memory>

class SpecialtyRepository {
public:
    explicit SpecialtyRepository(std::shared_ptr<SpecialtyService> service) : _service(std::move(service)) {}

    QCoro::Task<Result<QList<Specialty>>> getSpecialtiesForDropdown() { return _service->getSpecialtiesForDropdown(); }

private:
    std::shared_ptr<SpecialtyService> _service;
};
