/*
 * Sends patient requests to the backend and delivers JSON objects, typed lists, plain text or a
 * bare success. Storing and listing apply staff rule A to the body before it is posted; getPatient
 * hands its request straight to postForObject. Errors come back inside the Result: guarded wraps
 * several of the calls, while storePatient and accountSync also have catch blocks for the work
 * they do outside it.
 */
#include "services/patients_service.h"

#include "services/entity_call.h"

namespace {
const service::ServiceName kPatientsService{"Patients", service::MessageShape::CodeOnly};
// The save alone names the service in the singular.
const service::ServiceName kSaveService{"Patient", service::MessageShape::CodeOnly};
} // namespace

QCoro::Task<Result<Json>> PatientsService::getPatient(Json &request)
{
    return service::postForObject(kPatientsService, QStringLiteral("/patients/detail"), request);
}

QCoro::Task<Result<Json>> PatientsService::storePatient(SessionScope session, Json &body)
{
    Json sent;
    try {
        // The staff rule and the edit below work on the caller's own body, so both changes stay
        // visible there after the call.
        service::applyStaffRule(service::StaffRule::A, body, session);
        if (Json *data = body.is_object() && body.contains("Data") ? &body["Data"] : nullptr; data && data->is_object()) {
            // With "IsForeignerId": 1 the data also gets "PatientIsForeignerId": 1; without it the
            // new key is still written, as null. A body that has no "Data" object is left without
            // either.
            const Json *foreigner = json::find(*data, "IsForeignerId");
            (*data)["PatientIsForeignerId"] = foreigner ? *foreigner : Json(nullptr);
        }
        // Copied only after both edits, so the request carries them and later changes to the
        // caller's body cannot reach it.
        sent = body;
    } catch (...) {
        co_return Result<Json>(Error::fromCurrentException());
    }
    // Named first: g++ 12 destroys a closure passed as a temporary inside co_await twice.
    auto operation = [session, sent = std::move(sent)]() -> QCoro::Task<Json> {
        const HttpResponse reply = co_await service::postJson(session, kSaveService, service::address(QStringLiteral("/patients")), sent);
        co_return service::jsonObjectBody(reply);
    };
    co_return co_await service::guarded<Json>(std::move(operation));
}

QCoro::Task<Result<QList<HospCase>>> PatientsService::getPatientsWithoutDischarge()
{
    return service::guarded<QList<HospCase>>([]() -> QCoro::Task<QList<HospCase>> {
        const HttpResponse reply = co_await service::get(kPatientsService, service::address(QStringLiteral("/patients/no_discharge")));
        co_return service::readList<HospCase>(service::jsonBody(reply));
    });
}

QCoro::Task<Result<PatientList>> PatientsService::getPatientsList(Json &filter)
{
    return service::sendWithStaff<PatientList>(service::StaffRule::A, filter, [](Json sent) -> QCoro::Task<PatientList> {
        const HttpResponse reply = co_await service::postQuery(kPatientsService, service::address(QStringLiteral("/patients/list")), sent);
        co_return PatientList::fromJson(service::jsonObjectBody(reply));
    });
}

QCoro::Task<Result<Unit>> PatientsService::accountSync(SessionScope session)
{
    try {
        const QUrl url = service::address(QStringLiteral("/patients/account_sync"));
        const HttpResponse reply = co_await httpClient().post(session, url, {}, QByteArray());
        service::checkStatus(kPatientsService, reply, url);
        // Success carries no value: the reply only has to pass the status check and then this one,
        // and its content is not handed on.
        service::expectWholeReply(reply);
    } catch (...) {
        co_return Result<Unit>(Error::fromCurrentException());
    }
    co_return Result<Unit>(Ok<Unit>{});
}

QCoro::Task<Result<QString>> PatientsService::callAmkaFn(AmkaFnRequest request)
{
    // The request becomes JSON while the closure is built, so the coroutine owns its body and does
    // not refer to the parameter.
    return service::guarded<QString>([body = request.toJson()]() -> QCoro::Task<QString> {
        const HttpResponse reply = co_await service::postQuery(kPatientsService, service::address(QStringLiteral("/patients/validate_amka")), body);
        co_return service::textBody(reply);
    });
}
