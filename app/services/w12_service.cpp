/*
 * Posts W12 list, detail and upsert requests through one helper, so the three share the staff
 * rule, the service name and the reply type. Only the upsert hands on a session. The screen's data
 * takes its own route through fetchBootstrap.
 */
#include "services/w12_service.h"

#include "services/core/grid_call.h"

namespace {
const service::ServiceName kW12Service{"W12", service::MessageShape::WithAddress};
} // namespace

QCoro::Task<Result<W12Envelope>> W12Service::_postEnvelope(std::optional<SessionScope> session, const QString &path, Json &request)
{
    // The request is passed on without a copy, which is how the staff name ends up in the caller's
    // map.
    return service::postGrid<W12Envelope>(session, kW12Service, service::StaffRule::D, path, request);
}

QCoro::Task<Result<W12Envelope>> W12Service::getW12List(Json &request)
{
    return _postEnvelope(std::nullopt, QStringLiteral("/er/w12/list"), request);
}

QCoro::Task<Result<W12Envelope>> W12Service::getW12Detail(Json &request)
{
    return _postEnvelope(std::nullopt, QStringLiteral("/er/w12/detail"), request);
}

QCoro::Task<Result<W12Envelope>> W12Service::upsertW12(SessionScope session, Json &request)
{
    return _postEnvelope(session, QStringLiteral("/er/w12"), request);
}

QCoro::Task<Result<W12Data>> W12Service::getW12Data()
{
    // A reply that carries "enums" at its root is read from the root.
    return service::fetchBootstrap<W12Data>(kW12Service, QStringLiteral("/screen/w12/data"),
                                            {.onlyWithoutRootEnums = true, .messageFallback = true});
}
