/*
 * Reads the insurers for a dropdown through the shared lookup call, from one fixed path.
 */
#include "services/insurer_service.h"

#include "services/core/lookup.h"

namespace {
const service::ServiceName kInsurerService{"Insurer", service::MessageShape::CodeOnly};
}

QCoro::Task<Result<QList<Insurer>>> InsurerService::getInsurersForDropdown()
{
    return service::lookupList<Insurer>(kInsurerService, QStringLiteral("/insurer/for_dropdown"));
}
