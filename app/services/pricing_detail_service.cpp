/*
 * Posts pricing-line requests and reads the replies as PricingDetailResponse. List, detail and
 * upsert meet in _postPricingDetail, which works on a copy and decides whether the staff rule runs
 * before send posts the body. An upsert converts its amounts first, and only then joins that path.
 * The screen's data comes through fetchBootstrap instead.
 */
#include "services/pricing_detail_service.h"

#include "services/core/grid_call.h"
#include "services/grid_body.h"

namespace {
const service::ServiceName kPricingDetailService{"PricingDetail", service::MessageShape::WithAddress};

QCoro::Task<Result<PricingDetailResponse>> send(const service::WriteSession &session, const QString &path, Json body)
{
    return service::postEnvelope<PricingDetailResponse>(session, kPricingDetailService, path, std::move(body));
}
} // namespace

QCoro::Task<Result<PricingDetailResponse>> PricingDetailService::_postPricingDetail(std::optional<SessionScope> session, const QString &path, const Json &request,
                                                                                  bool includeActiveUser)
{
    // A request that is not an object, such as null or an array, goes on as an empty object.
    Json copy = request.is_object() ? request : Json::object();
    if (!includeActiveUser)
        return send(session, path, std::move(copy));
    // The closure holds session and path by value, so it does not depend on this call's reference
    // parameters.
    return service::withStaffRule<PricingDetailResponse>(session, service::StaffRule::Cp, copy,
                                                         [session, path](Json body) { return send(session, path, std::move(body)); });
}

QCoro::Task<Result<PricingDetailResponse>> PricingDetailService::getPricingDetailList(const Json &request)
{
    return _postPricingDetail(std::nullopt, QStringLiteral("/pricingDetail/list"), request);
}

QCoro::Task<Result<PricingDetailResponse>> PricingDetailService::getPricingDetail(const Json &request)
{
    return _postPricingDetail(std::nullopt, QStringLiteral("/pricingDetail/detail"), request);
}

QCoro::Task<Result<PricingDetailResponse>> PricingDetailService::upsertPricingDetail(SessionScope session, const Json &request)
{
    Json typed = request.is_object() ? request : Json::object();
    try {
        gridbody::typePricingDetailAmounts(typed);
    } catch (...) {
        // This function is no coroutine itself: an exception would reach the caller directly, so
        // it is turned into a task that delivers the error.
        return service::failed<PricingDetailResponse>(Error::fromCurrentException());
    }
    return _postPricingDetail(session, QStringLiteral("/pricingDetail"), typed, true);
}

QCoro::Task<Result<W111Data>> PricingDetailService::getW111Data()
{
    return service::fetchBootstrap<W111Data>(kPricingDetailService, QStringLiteral("/screen/w111/data"),
                                             {.onlyWithoutRootEnums = false, .messageFallback = true});
}
