#include "services/insurer_service.h"

#include "services/core/lookup.h"

namespace {
const service::ServiceName kService{"Insurer", service::MessageShape::CodeOnly};
}

QCoro::Task<Result<QList<Insurer>>> InsurerService::getInsurersForDropdown()
{
    return service::lookupList<Insurer>(kService, QStringLiteral("/insurer/for_dropdown"));
}
