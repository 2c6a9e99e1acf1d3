/*
 * Declares the stateless service that fetches clinics for a dropdown.
 */
#pragma once

#include "models/clinic/clinic.h"
#include "utils/result.h"

#include <QList>
#include <qcorotask.h>

class ClinicService {
public:
    QCoro::Task<Result<QList<Clinic>>> getClinicsForDropdown();
};
