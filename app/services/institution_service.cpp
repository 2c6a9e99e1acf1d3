/*
 * Reads the institutions for a dropdown through the shared lookup call, which gets two candidate
 * paths, the singular spelling before the plural one.
 */
#include "services/institution_service.h"

#include "services/core/lookup.h"

namespace {
const service::ServiceName kInstitutionService{"Institution", service::MessageShape::CodeOnly};
}

QCoro::Task<Result<QList<Institution>>> InstitutionService::getInstitutionsForDropdown()
{
    return service::lookupListFirstAvailable<Institution>(kInstitutionService, {QStringLiteral("/institution/for_dropdown"), QStringLiteral("/institutions/for_dropdown")});
}
