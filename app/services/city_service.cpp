#include "services/city_service.h"

#include "services/core/lookup.h"

namespace {
const service::ServiceName kService{"City", service::MessageShape::CodeOnly};
}

QCoro::Task<Result<QList<City>>> CityService::getCitiesForDropdown()
{
    return service::lookupList<City>(kService, QStringLiteral("/city/for_dropdown"));
}
