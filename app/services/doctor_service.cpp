#include "services/doctor_service.h"

#include "services/core/lookup.h"

namespace {
const service::ServiceName kService{"Doctor", service::MessageShape::WithAddress};
}

QCoro::Task<Result<QList<Doctor>>> DoctorService::getDoctorsForDropdown()
{
    return service::lookupList<Doctor>(kService, QStringLiteral("/doctor/for_dropdown"));
}
