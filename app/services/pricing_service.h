#pragma once

#include "models/grid/grid_bootstrap.h"
#include "models/grid/grid_envelope.h"
#include "utils/result.h"
#include "utils/session.h"

#include <qcorotask.h>

// The pricing grid: list, one record, store, and the screen's bootstrap. The
// staff name goes into the caller's own map when it has none. A reply whose
// "Errors" hold messages is a failure carrying them, one per line.
class PricingService {
public:
    QCoro::Task<Result<PricingResponse>> getPricingList(Json &request);
    QCoro::Task<Result<PricingResponse>> getPricingDetail(Json &request);
    QCoro::Task<Result<PricingResponse>> storePricing(SessionScope session, Json &request);
    QCoro::Task<Result<W11Data>> getW11Data();

private:
    static QCoro::Task<Result<PricingResponse>> _postPricing(std::optional<SessionScope> session, const QString &path, Json &request);
};
