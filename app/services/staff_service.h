/*
 * Declares two independent asynchronous lookups of doctors, both delivering lists of Staff.
 */
#pragma once

#include "models/staff/staff.h"
#include "utils/result.h"

#include <QList>
#include <qcorotask.h>

class StaffService {
public:
    QCoro::Task<Result<QList<Staff>>> getAllDoctors();
    QCoro::Task<Result<QList<Staff>>> getAttendingDoctors();
};
