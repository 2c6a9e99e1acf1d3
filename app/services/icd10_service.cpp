/*
 * Fetches the ICD-10 diagnosis list with one GET and turns the JSON reply into MDiagnosis values,
 * with the paging sent as request headers.
 */
#include "services/icd10_service.h"

#include "services/core/service_core.h"

namespace {
const service::ServiceName kIcd10Service{"ICD10", service::MessageShape::CodeOnly};
}

QCoro::Task<Result<QList<MDiagnosis>>> ICD10Service::getICD10List()
{
    return service::guarded<QList<MDiagnosis>>([]() -> QCoro::Task<QList<MDiagnosis>> {
        // One page that holds the whole list.
        const HttpHeaders paging{{QByteArrayLiteral("X-Paging-Page"), QByteArrayLiteral("1")},
                                 {QByteArrayLiteral("X-Paging-PageSize"), QByteArrayLiteral("11008")}};
        // Only page 1 is requested, so a list that grows past 11008 entries needs a larger page
        // size here.
        const HttpResponse reply = co_await service::get(kIcd10Service, service::address(QStringLiteral("/icd10")), paging);
        co_return service::readList<MDiagnosis>(service::jsonBody(reply));
    });
}
