/*
 * Passes discharge writes and reads through to a shared DischargeService; storing needs a
 * SessionScope, reading by id takes none, and neither result is altered here.
 */
#pragma once

#include "services/discharge_service.h"

#include <memory>

class DischargeRepository {
public:
    explicit DischargeRepository(std::shared_ptr<DischargeService> service) : _service(std::move(service)) {}

    QCoro::Task<Result<Unit>> storeDischarge(SessionScope session, const Discharge &discharge) { return _service->storeDischarge(session, discharge); }
    QCoro::Task<Result<Discharge>> getDischarge(const QString &id) { return _service->getDischarge(id); }

private:
    std::shared_ptr<DischargeService> _service;
};
