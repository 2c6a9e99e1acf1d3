#pragma once

#include "models/doctor/doctor.h"
#include "utils/result.h"

#include <QList>
#include <qcorotask.h>

class DoctorService {
public:
    QCoro::Task<Result<QList<Doctor>>> getDoctorsForDropdown();
};
