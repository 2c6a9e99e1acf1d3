/*
 * Hands the city dropdown query straight to a shared CityService and returns its task as is.
 */
#pragma once

#include "services/city_service.h"

#include <memory>

class CityRepository {
public:
    explicit CityRepository(std::shared_ptr<CityService> service) : _service(std::move(service)) {}

    QCoro::Task<Result<QList<City>>> getCitiesForDropdown() { return _service->getCitiesForDropdown(); }

private:
    std::shared_ptr<CityService> _service;
};
