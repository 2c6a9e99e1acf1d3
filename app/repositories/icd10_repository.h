/*
 * Hands the ICD10 list query to a shared ICD10Service and returns its task of MDiagnosis entries
 * unchanged.
 */
#pragma once

#include "services/icd10_service.h"

#include <memory>

class ICD10Repository {
public:
    explicit ICD10Repository(std::shared_ptr<ICD10Service> service) : _service(std::move(service)) {}

    QCoro::Task<Result<QList<MDiagnosis>>> getICD10List() { return _service->getICD10List(); }

private:
    std::shared_ptr<ICD10Service> _service;
};
