/*
 * Hands the institution dropdown query to a shared InstitutionService; the list or the failure
 * comes back exactly as the service gave it.
 */
#pragma once

#include "services/institution_service.h"

#include <memory>

class InstitutionRepository {
public:
    explicit InstitutionRepository(std::shared_ptr<InstitutionService> service) : _service(std::move(service)) {}

    QCoro::Task<Result<QList<Institution>>> getInstitutionsForDropdown() { return _service->getInstitutionsForDropdown(); }

private:
    std::shared_ptr<InstitutionService> _service;
};
