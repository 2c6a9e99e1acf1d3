/*
 * Declares the asynchronous read that fills a dropdown with insurances.
 */
#pragma once

#include "models/insurance/insurance.h"
#include "utils/result.h"

#include <QList>
#include <qcorotask.h>

class InsuranceService {
public:
    QCoro::Task<Result<QList<Insurance>>> getInsurancesForDropdown();
};
