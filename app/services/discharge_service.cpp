/*
 * Saves and fetches a discharge through the shared service helpers, handing a failure of sending
 * or decoding back as an Error. The save reads the caller's record only before its first
 * suspension, so the reference need not outlive the request.
 */
#include "services/discharge_service.h"

#include "services/core/service_core.h"

namespace {
const service::ServiceName kDischargeService{"Discharge", service::MessageShape::CodeOnly};
}

QCoro::Task<Result<Unit>> DischargeService::storeDischarge(SessionScope session, const Discharge &discharge)
{
    // Nobody signed in sends "ActiveUser" null rather than nothing. Built now,
    // so later edits of the record do not reach the request.
    const Json body = discharge.toStoreJson(session.staffName());
    try {
        const HttpResponse reply = co_await service::postJson(session, kDischargeService, service::address(QStringLiteral("/discharge")), body);
        // A 200 alone does not prove the save: a JSON text cut by a closed connection throws here,
        // and the outcome is reported as unknown.
        service::expectWholeReply(reply);
    } catch (...) {
        co_return Result<Unit>(Error::fromCurrentException());
    }
    co_return Result<Unit>(Ok<Unit>{});
}

QCoro::Task<Result<Discharge>> DischargeService::getDischarge(const QString &id)
{
    return service::guarded<Discharge>([id]() -> QCoro::Task<Discharge> {
        const QUrl url = service::address(QStringLiteral("/discharge/") + service::segment(id));
        const HttpResponse reply = co_await service::get(kDischargeService, url);
        co_return Discharge::fromJson(service::jsonObjectBody(reply));
    });
}
