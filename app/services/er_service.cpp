/*
 * Posts the ER query and the ER save through postForObject with its default rule A, which puts the
 * staff name into the caller's map.
 */
#include "services/er_service.h"

#include "services/entity_call.h"

namespace {
const service::ServiceName kErService{"ER", service::MessageShape::CodeOnly};
}

QCoro::Task<Result<Json>> ERService::getER(Json &request)
{
    return service::postForObject(kErService, QStringLiteral("/er/detail"), request);
}

QCoro::Task<Result<Json>> ERService::storeER(SessionScope session, Json &request)
{
    return service::postForObject(session, kErService, QStringLiteral("/er"), request);
}
