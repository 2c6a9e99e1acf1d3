#include "services/insurance_service.h"

#include "services/core/lookup.h"

namespace {
const service::ServiceName kService{"Insurance", service::MessageShape::CodeOnly};
}

QCoro::Task<Result<QList<Insurance>>> InsuranceService::getInsurancesForDropdown()
{
    return service::lookupList<Insurance>(kService, QStringLiteral("/insurance/for_dropdown"));
}
