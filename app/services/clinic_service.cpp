#include "services/clinic_service.h"

#include "services/core/lookup.h"

namespace {
const service::ServiceName kService{"Clinic", service::MessageShape::WithAddress};
}

QCoro::Task<Result<QList<Clinic>>> ClinicService::getClinicsForDropdown()
{
    return service::lookupList<Clinic>(kService, QStringLiteral("/clinic/for_dropdown"));
}
