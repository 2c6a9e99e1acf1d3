#include "services/er_service.h"

#include "services/entity_call.h"

namespace {
const service::ServiceName kService{"ER", service::MessageShape::CodeOnly};
}

QCoro::Task<Result<Json>> ERService::getER(Json &request)
{
    return service::postForObject(kService, QStringLiteral("/er/detail"), request);
}

QCoro::Task<Result<Json>> ERService::storeER(Json &request)
{
    return service::postForObject(kService, QStringLiteral("/er"), request);
}
