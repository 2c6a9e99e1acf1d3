#include "services/hosp_service.h"

#include "services/entity_call.h"

namespace {
const service::ServiceName kHospService{"Hosp", service::MessageShape::CodeOnly};
} // namespace

QCoro::Task<Result<Json>> HospService::getHosp(Json &request)
{
    return service::postForObject(kHospService, QStringLiteral("/hosp/detail"), request);
}

QCoro::Task<Result<Json>> HospService::storeHosp(SessionScope session, Json &request)
{
    return service::postForObject(session, kHospService, QStringLiteral("/hosp"), request);
}

QCoro::Task<Result<Json>> HospService::storeHospInitialState(SessionScope session, Json &request)
{
    // The backend's path is spelt this way.
    return service::postForObject(session, kHospService, QStringLiteral("/hosp/intialState"), request);
}

QCoro::Task<Result<bool>> HospService::admissionAllowed(const QString &patientId)
{
    return service::guarded<bool>([patientId]() -> QCoro::Task<bool> {
        const QUrl url = service::address(QStringLiteral("/hosp/admissionAllowed?patient=") + service::queryValue(patientId));
        const HttpResponse reply = co_await service::get(kHospService, url);
        // Only a clear "false" refuses: any other text (a cut "true", a page)
        // is a check that failed, not a patient with a stay open.
        co_return service::booleanBody(reply, QStringLiteral("Hosp admission check"));
    });
}
