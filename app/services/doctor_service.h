#pragma once

#include "models/doctor/doctor.h"
#include "models/doctor/doctor_list.h"
#include "utils/json.h"
#include "utils/result.h"
#include "utils/session.h"

#include <QList>
#include <qcorotask.h>

class DoctorService {
public:
    QCoro::Task<Result<QList<Doctor>>> getDoctorsForDropdown();

    // The doctors register.
    QCoro::Task<Result<DoctorList>> getDoctorsList(Json &filter);
    // The first row of the reply's "Data", or an empty map.
    QCoro::Task<Result<Json>> getDoctor(Json &filter);
    // The whole reply object, which must hold "ResultCode".
    QCoro::Task<Result<Json>> storeDoctor(SessionScope session, Json &body);
};
