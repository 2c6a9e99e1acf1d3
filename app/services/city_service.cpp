/*
 * Fetches the dropdown's cities through lookupList; a bad status is reported by its code, without
 * the address.
 */
#include "services/city_service.h"

#include "services/core/lookup.h"

namespace {
const service::ServiceName kCityService{"City", service::MessageShape::CodeOnly};
}

QCoro::Task<Result<QList<City>>> CityService::getCitiesForDropdown()
{
    return service::lookupList<City>(kCityService, QStringLiteral("/city/for_dropdown"));
}
