/*
 * Reads the insurances for a dropdown through the shared lookup call, from a single fixed path.
 */
#include "services/insurance_service.h"

#include "services/core/lookup.h"

namespace {
const service::ServiceName kInsuranceService{"Insurance", service::MessageShape::CodeOnly};
}

QCoro::Task<Result<QList<Insurance>>> InsuranceService::getInsurancesForDropdown()
{
    return service::lookupList<Insurance>(kInsuranceService, QStringLiteral("/insurance/for_dropdown"));
}
