#include "services/hosp_service.h"

#include "services/core/service_core.h"

namespace {
const service::ServiceName kService{"Hosp", service::MessageShape::CodeOnly};

// The three entity writes and the query share one shape: the caller's map gets
// the staff name in place and is posted; the reply must be a JSON object.
QCoro::Task<Result<Json>> postEntity(const QString &path, Json &request)
{
    Json body;
    try {
        body = service::applyStaffRule(service::StaffRule::A, request);
    } catch (...) {
        co_return Result<Json>(Error::fromCurrentException());
    }
    // Named first: g++ 12 destroys a closure passed as a temporary inside co_await twice.
    auto operation = [path, body]() -> QCoro::Task<Json> {
        const HttpResponse reply = co_await service::postJson(kService, service::address(path), body);
        co_return service::jsonObjectBody(reply);
    };
    co_return co_await service::guarded<Json>(std::move(operation));
}
} // namespace

QCoro::Task<Result<Json>> HospService::getHosp(Json &request)
{
    return postEntity(QStringLiteral("/hosp/detail"), request);
}

QCoro::Task<Result<Json>> HospService::storeHosp(Json &request)
{
    return postEntity(QStringLiteral("/hosp"), request);
}

QCoro::Task<Result<Json>> HospService::storeHospInitialState(Json &request)
{
    // The backend's path is spelt this way.
    return postEntity(QStringLiteral("/hosp/intialState"), request);
}

QCoro::Task<Result<bool>> HospService::admissionAllowed(const QString &patientId)
{
    return service::guarded<bool>([patientId]() -> QCoro::Task<bool> {
        const QUrl url = service::address(QStringLiteral("/hosp/admissionAllowed?patient=") + service::queryValue(patientId));
        const HttpResponse reply = co_await service::get(kService, url);
        // Surrounding white space (a trailing newline) does not turn a yes into a no.
        co_return service::textBody(reply).trimmed().toLower() == QLatin1String("true");
    });
}
