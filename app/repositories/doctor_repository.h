#pragma once

#include "services/doctor_service.h"

#include <memory>

class DoctorRepository {
public:
    explicit DoctorRepository(std::shared_ptr<DoctorService> service) : _service(std::move(service)) {}

    QCoro::Task<Result<QList<Doctor>>> getDoctorsForDropdown() { return _service->getDoctorsForDropdown(); }

private:
    std::shared_ptr<DoctorService> _service;
};
