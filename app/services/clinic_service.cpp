/*
 * Fetches the dropdown's clinics through lookupList; a bad status is reported with both its code
 * and the address.
 */
#include "services/clinic_service.h"

#include "services/core/lookup.h"

namespace {
const service::ServiceName kClinicService{"Clinic", service::MessageShape::WithAddress};
}

QCoro::Task<Result<QList<Clinic>>> ClinicService::getClinicsForDropdown()
{
    return service::lookupList<Clinic>(kClinicService, QStringLiteral("/clinic/for_dropdown"));
}
