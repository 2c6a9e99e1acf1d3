/*
 * Forwards two doctor queries to a shared StaffService; both yield Staff entries, so the type does
 * not tell which list one came from.
 */
#pragma once

#include "services/staff_service.h"

#include <memory>

class StaffRepository {
public:
    explicit StaffRepository(std::shared_ptr<StaffService> service) : _service(std::move(service)) {}

    QCoro::Task<Result<QList<Staff>>> getAllDoctors() { return _service->getAllDoctors(); }
    QCoro::Task<Result<QList<Staff>>> getAttendingDoctors() { return _service->getAttendingDoctors(); }

private:
    std::shared_ptr<StaffService> _service;
};
