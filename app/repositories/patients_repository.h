#pragma once

#include "models/patient/patient_request.h"
#include "services/patients_service.h"

#include <memory>

class PatientsRepository {
public:
    explicit PatientsRepository(std::shared_ptr<PatientsService> service) : _service(std::move(service)) {}

    QCoro::Task<Result<Json>> getPatient(Json &request) { return _service->getPatient(request); }
    // The query by AMKA: only the filter's "AMKA" is set (an empty text stays a text).
    QCoro::Task<Result<Json>> searchPatientByAmka(QString amka)
    {
        GetPatientRequest request;
        request.filter = GetPatientRequestFilter{};
        request.filter->amka = amka;
        Json map = request.toJson();
        co_return co_await _service->getPatient(map);
    }
    // Every patient whose name begins with the text.
    QCoro::Task<Result<Json>> searchPatientByLastName(QString lastName)
    {
        GetPatientRequest request;
        request.filter = GetPatientRequestFilter{};
        request.filter->nameLike = lastName + QLatin1Char('%');
        Json map = request.toJson();
        co_return co_await _service->getPatient(map);
    }
    QCoro::Task<Result<Json>> storePatient(Json &body) { return _service->storePatient(body); }
    QCoro::Task<Result<QList<HospCase>>> getPatientsWithoutDischarge() { return _service->getPatientsWithoutDischarge(); }

    QCoro::Task<Result<PatientList>> getPatientsList(Json &filter) { return _service->getPatientsList(filter); }
    QCoro::Task<Result<Unit>> accountSync() { return _service->accountSync(); }
    QCoro::Task<Result<QString>> callAmkaFn(AmkaFnRequest request) { return _service->callAmkaFn(std::move(request)); }

private:
    std::shared_ptr<PatientsService> _service;
};
