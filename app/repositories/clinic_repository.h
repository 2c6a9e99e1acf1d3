/*
 * Forwards the clinic dropdown query to the ClinicService it shares ownership of and returns that
 * service's task unchanged.
 */
#pragma once

#include "services/clinic_service.h"

#include <memory>

class ClinicRepository {
public:
    explicit ClinicRepository(std::shared_ptr<ClinicService> service) : _service(std::move(service)) {}

    QCoro::Task<Result<QList<Clinic>>> getClinicsForDropdown() { return _service->getClinicsForDropdown(); }

private:
    std::shared_ptr<ClinicService> _service;
};
