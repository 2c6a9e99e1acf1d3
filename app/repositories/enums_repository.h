/*
 * Forwards enum look-ups to a shared EnumsService: one name yields a list, while the plural call
 * takes its names in a single string and yields an EnumMap.
 */
#pragma once

#include "services/enums_service.h"

#include <memory>

class EnumsRepository {
public:
    explicit EnumsRepository(std::shared_ptr<EnumsService> service) : _service(std::move(service)) {}

    QCoro::Task<Result<QList<Enum>>> getEnumValues(const QString &name) { return _service->getEnumValues(name); }
    QCoro::Task<Result<EnumMap>> getMultipleEnumValues(const QString &names) { return _service->getMultipleEnumValues(names); }

private:
    std::shared_ptr<EnumsService> _service;
};
