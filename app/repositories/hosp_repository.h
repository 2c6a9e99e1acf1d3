/*
 * Forwards hospitalization reads, writes and the W300 calls to a shared HospService, and builds
 * two queries itself: one by hospital code, one for a patient's stays. Writes carry a
 * SessionScope, reads none. The built queries are coroutines that keep their Json in their own
 * frame while they await the service, whereas the plain forwards pass on the caller's reference.
 */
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

    // A patient's hospitalizations as the W300 register lists them, newest
    // admission first; up to 100 in one page.
    static constexpr int kPatientStaysPage = 100;
    QCoro::Task<Result<W300ReadEnvelope>> stayListOfPatient(QString patientId)
    {
        Json request = Json::object();
        // Only the first page is asked for: of 130 stays, the 30 with the oldest admissions would
        // be left out.
        request["Page"] = 1;
        request["PageSize"] = kPatientStaysPage;
        request["OrderBy"] = "HospAdmitionDate";
        request["OrderDir"] = "DESC";
        // patientId came in by value, so the caller's string may go away while the task is
        // pending.
        request["HospPatient"] = json::str(patientId);
        co_return co_await _service->getW300List(request);
    }

    // W300 grid operations.
    QCoro::Task<Result<W300ReadEnvelope>> getW300List(const Json &request) { return _service->getW300List(request); }
    QCoro::Task<Result<W300ReadEnvelope>> getW300Detail(const Json &request) { return _service->getW300Detail(request); }
    QCoro::Task<Result<W300WriteEnvelope>> updateW300Hosp(SessionScope session, const Json &request) { return _service->updateW300Hosp(session, request); }

private:
    std::shared_ptr<HospService> _service;
};
