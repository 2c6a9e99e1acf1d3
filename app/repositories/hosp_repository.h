#pragma once

#include "services/hosp_service.h"

#include <memory>

class HospRepository {
public:
    explicit HospRepository(std::shared_ptr<HospService> service) : _service(std::move(service)) {}

    QCoro::Task<Result<Json>> getHosp(Json &request) { return _service->getHosp(request); }
    QCoro::Task<Result<Json>> storeHosp(SessionScope session, Json &request) { return _service->storeHosp(session, request); }
    QCoro::Task<Result<Json>> storeHospInitialState(SessionScope session, Json &request) { return _service->storeHospInitialState(session, request); }
    QCoro::Task<Result<bool>> admissionAllowed(const QString &patientId) { return _service->admissionAllowed(patientId); }

    // The query by national hospital code.
    QCoro::Task<Result<Json>> searchWithNpsCode(QString npsCode)
    {
        Json request = Json::object();
        request["HospNpsCode"] = json::str(npsCode);
        co_return co_await _service->getHosp(request);
    }

    // W300 grid operations.
    QCoro::Task<Result<W300ReadEnvelope>> getW300List(const Json &request) { return _service->getW300List(request); }
    QCoro::Task<Result<W300ReadEnvelope>> getW300Detail(const Json &request) { return _service->getW300Detail(request); }
    QCoro::Task<Result<W300WriteEnvelope>> updateW300Hosp(SessionScope session, const Json &request) { return _service->updateW300Hosp(session, request); }

private:
    std::shared_ptr<HospService> _service;
};
