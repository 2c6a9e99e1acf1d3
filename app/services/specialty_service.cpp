/*
 * Loads the specialties for a dropdown, giving the lookup a singular and a plural path so that
 * either can supply the list.
 */
#include "services/specialty_service.h"

#include "services/core/lookup.h"

namespace {
const service::ServiceName kSpecialtyService{"Specialty", service::MessageShape::CodeOnly};
}

QCoro::Task<Result<QList<Specialty>>> SpecialtyService::getSpecialtiesForDropdown()
{
    return service::lookupListFirstAvailable<Specialty>(kSpecialtyService, {QStringLiteral("/specialty/for_dropdown"), QStringLiteral("/specialties/for_dropdown")});
}
