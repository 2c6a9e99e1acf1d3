/*
 * Fetches two lists of staff, all doctors and attending doctors, through the same lookup helper;
 * only the backend path differs between the calls.
 */
#include "services/staff_service.h"

#include "services/core/lookup.h"

namespace {
const service::ServiceName kStaffService{"Staff", service::MessageShape::CodeOnly};
}

QCoro::Task<Result<QList<Staff>>> StaffService::getAllDoctors()
{
    return service::lookupList<Staff>(kStaffService, QStringLiteral("/staff/all_doctors"));
}

QCoro::Task<Result<QList<Staff>>> StaffService::getAttendingDoctors()
{
    return service::lookupList<Staff>(kStaffService, QStringLiteral("/staff/attending_doctors"));
}
