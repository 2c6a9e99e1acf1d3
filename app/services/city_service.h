/*
 * Declares the stateless service that fetches cities for a dropdown.
 */
#pragma once

#include "models/city/city.h"
#include "utils/result.h"

#include <QList>
#include <qcorotask.h>

class CityService {
public:
    QCoro::Task<Result<QList<City>>> getCitiesForDropdown();
};
