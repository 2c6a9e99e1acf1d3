/*
 * Hands the insurer dropdown query to a shared InsurerService; each call asks the service anew,
 * nothing is stored here.
 */
#pragma once

#include "services/insurer_service.h"

#include <memory>

class InsurerRepository {
public:
    explicit InsurerRepository(std::shared_ptr<InsurerService> service) : _service(std::move(service)) {}

    QCoro::Task<Result<QList<Insurer>>> getInsurersForDropdown() { return _service->getInsurersForDropdown(); }

private:
    std::shared_ptr<InsurerService> _service;
};
