#include "services/staff_service.h"

#include "services/core/lookup.h"

namespace {
const service::ServiceName kService{"Staff", service::MessageShape::CodeOnly};
}

QCoro::Task<Result<QList<Staff>>> StaffService::getAllDoctors()
{
    return service::lookupList<Staff>(kService, QStringLiteral("/staff/all_doctors"));
}

QCoro::Task<Result<QList<Staff>>> StaffService::getAttendingDoctors()
{
    return service::lookupList<Staff>(kService, QStringLiteral("/staff/attending_doctors"));
}
