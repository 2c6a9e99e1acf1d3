/*
 * Declares one asynchronous lookup that delivers specialties for a dropdown.
 */
#pragma once

#include "models/specialty/specialty.h"
#include "utils/result.h"

#include <QList>
#include <qcorotask.h>

class SpecialtyService {
public:
    QCoro::Task<Result<QList<Specialty>>> getSpecialtiesForDropdown();
};
