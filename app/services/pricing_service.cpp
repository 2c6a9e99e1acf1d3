/*
 * Posts pricing requests through one shared helper and reads the replies as PricingResponse. List
 * and detail pass no session, while the store hands its own on. The helper gives failOnErrors to
 * postGrid, so that a reply that was read but holds error messages does not count as a success.
 */
#include "services/pricing_service.h"

#include "services/core/grid_call.h"

namespace {
const service::ServiceName kPricingService{"Pricing", service::MessageShape::WithAddress};

// Errors "A" and "B" reach formatFailure as one text of two lines; a response without errors
// passes untouched.
void failOnErrors(const PricingResponse &response)
{
    if (response.hasErrors())
        json::formatFailure(response.errors.join(QLatin1Char('\n')));
}
} // namespace

QCoro::Task<Result<PricingResponse>> PricingService::_postPricing(std::optional<SessionScope> session, const QString &path, Json &request)
{
    return service::postGrid<PricingResponse>(session, kPricingService, service::StaffRule::D, path, request, failOnErrors);
}

QCoro::Task<Result<PricingResponse>> PricingService::getPricingList(Json &request)
{
    return _postPricing(std::nullopt, QStringLiteral("/pricing/list"), request);
}

QCoro::Task<Result<PricingResponse>> PricingService::getPricingDetail(Json &request)
{
    return _postPricing(std::nullopt, QStringLiteral("/pricing/detail"), request);
}

QCoro::Task<Result<PricingResponse>> PricingService::storePricing(SessionScope session, Json &request)
{
    return _postPricing(session, QStringLiteral("/pricing"), request);
}

QCoro::Task<Result<W11Data>> PricingService::getW11Data()
{
    // The check waits for a root "enums" too, but the reader takes everything
    // from "responseEntity".
    return service::fetchBootstrap<W11Data>(kPricingService, QStringLiteral("/screen/w11/data"),
                                            {.onlyWithoutRootEnums = true, .messageFallback = true});
}
