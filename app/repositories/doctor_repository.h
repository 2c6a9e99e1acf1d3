/*
 * Forwards the doctor queries and the doctor write to one shared DoctorService. The store is the
 * one call that takes a SessionScope; filters and bodies go by non-const reference, so the service
 * receives the caller's own Json.
 */
#pragma once

#include "services/doctor_service.h"

#include <memory>

class DoctorRepository {
public:
    explicit DoctorRepository(std::shared_ptr<DoctorService> service) : _service(std::move(service)) {}

    QCoro::Task<Result<QList<Doctor>>> getDoctorsForDropdown() { return _service->getDoctorsForDropdown(); }
    QCoro::Task<Result<DoctorList>> getDoctorsList(Json &filter) { return _service->getDoctorsList(filter); }
    QCoro::Task<Result<Json>> getDoctor(Json &filter) { return _service->getDoctor(filter); }
    QCoro::Task<Result<Json>> storeDoctor(SessionScope session, Json &body) { return _service->storeDoctor(session, body); }

private:
    std::shared_ptr<DoctorService> _service;
};
