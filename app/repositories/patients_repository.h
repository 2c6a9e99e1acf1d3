/*
 * Forwards patient calls to a shared PatientsService and adds two searches that build their own
 * request. Each search sets one field of a filter and moves it into queryBy, which wraps it in a
 * request, writes that as Json and awaits the service. Storing and the account sync carry a
 * SessionScope.
 */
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
        GetPatientRequestFilter filter;
        filter.amka = amka;
        return queryBy(std::move(filter));
    }
    // Every patient whose name begins with the text.
    QCoro::Task<Result<Json>> searchPatientByLastName(QString lastName)
    {
        GetPatientRequestFilter filter;
        // The trailing "%" makes a prefix pattern: "Pap" becomes "Pap%", and an empty text becomes
        // "%" alone.
        filter.nameLike = lastName + QLatin1Char('%');
        return queryBy(std::move(filter));
    }
    QCoro::Task<Result<Json>> storePatient(SessionScope session, Json &body) { return _service->storePatient(session, body); }
    QCoro::Task<Result<QList<HospCase>>> getPatientsWithoutDischarge() { return _service->getPatientsWithoutDischarge(); }

    QCoro::Task<Result<PatientList>> getPatientsList(Json &filter) { return _service->getPatientsList(filter); }
    QCoro::Task<Result<Unit>> accountSync(SessionScope session) { return _service->accountSync(session); }
    QCoro::Task<Result<QString>> callAmkaFn(AmkaFnRequest request) { return _service->callAmkaFn(std::move(request)); }

private:
    // Takes the filter by value: the searches are plain functions that return at once, so the
    // filter must live in this coroutine's frame.
    QCoro::Task<Result<Json>> queryBy(GetPatientRequestFilter filter)
    {
        GetPatientRequest request;
        request.filter = std::move(filter);
        Json map = request.toJson();
        co_return co_await _service->getPatient(map);
    }

    std::shared_ptr<PatientsService> _service;
};
