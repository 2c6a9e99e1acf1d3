/*
 * Declares the asynchronous read that fills a dropdown with institutions.
 */
#pragma once

#include "models/institution/institution.h"
#include "utils/result.h"

#include <QList>
#include <qcorotask.h>

class InstitutionService {
public:
    QCoro::Task<Result<QList<Institution>>> getInstitutionsForDropdown();
};
