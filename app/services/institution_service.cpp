#include "services/institution_service.h"

#include "services/core/lookup.h"

namespace {
const service::ServiceName kService{"Institution", service::MessageShape::CodeOnly};
}

QCoro::Task<Result<QList<Institution>>> InstitutionService::getInstitutionsForDropdown()
{
    return service::lookupListFirstAvailable<Institution>(kService, {QStringLiteral("/institution/for_dropdown"), QStringLiteral("/institutions/for_dropdown")});
}
