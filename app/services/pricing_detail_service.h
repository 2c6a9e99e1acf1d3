#pragma once

#include "models/grid/grid_bootstrap.h"
#include "models/grid/grid_envelope.h"
#include "utils/result.h"
#include "utils/session.h"

#include <qcorotask.h>

// The pricing-line grid: list, one line, the four write modes, and the
// screen's bootstrap. The caller's map is never changed. Only writes carry a
// staff name, and only when the caller gave none.
class PricingDetailService {
public:
    QCoro::Task<Result<PricingDetailResponse>> getPricingDetailList(const Json &request);
    QCoro::Task<Result<PricingDetailResponse>> getPricingDetail(const Json &request);
    // A price or total given as text is sent as a number (a comma is the
    // decimal point); one that is not a number is refused before sending.
    QCoro::Task<Result<PricingDetailResponse>> upsertPricingDetail(SessionScope session, const Json &request);
    QCoro::Task<Result<W111Data>> getW111Data();

private:
    static QCoro::Task<Result<PricingDetailResponse>> _postPricingDetail(std::optional<SessionScope> session, const QString &path, const Json &request,
                                                                       bool includeActiveUser = false);
};
