/*
 * Sends the two reads and the update of the W300 grid through one helper, postW300, which copies
 * the caller's body and hands it to the shared grid call under staff rule B. The reads pass no
 * session, while the update passes the caller's.
 */
#include "services/hosp_service.h"

#include "services/core/grid_call.h"

// The hospitalization grid's operations. Unlike the other grids their status
// failures do not name the address.

namespace {
const service::ServiceName kHospServiceW300{"Hosp", service::MessageShape::CodeOnly};

template <typename Envelope>
QCoro::Task<Result<Envelope>> postW300(const service::WriteSession &session, const QString &path, const Json &request)
{
    // The request is const and stays the caller's, so the grid call gets this local copy to work
    // on.
    Json copy = request;
    return service::postGrid<Envelope>(session, kHospServiceW300, service::StaffRule::B, path, copy);
}
} // namespace

QCoro::Task<Result<W300ReadEnvelope>> HospService::getW300List(const Json &request)
{
    return postW300<W300ReadEnvelope>(std::nullopt, QStringLiteral("/hosp/w300/list"), request);
}

QCoro::Task<Result<W300ReadEnvelope>> HospService::getW300Detail(const Json &request)
{
    return postW300<W300ReadEnvelope>(std::nullopt, QStringLiteral("/hosp/w300/detail"), request);
}

QCoro::Task<Result<W300WriteEnvelope>> HospService::updateW300Hosp(SessionScope session, const Json &request)
{
    return postW300<W300WriteEnvelope>(session, QStringLiteral("/hosp/w300/update"), request);
}
