/*
 * Fetches enumerations by name, either one list or several keyed by name in a single reply.
 */
#include "services/enums_service.h"

#include "services/core/service_core.h"

namespace {
const service::ServiceName kEnumsService{"Enums", service::MessageShape::CodeOnly};
}

QCoro::Task<Result<QList<Enum>>> EnumsService::getEnumValues(const QString &name)
{
    return service::guarded<QList<Enum>>([name]() -> QCoro::Task<QList<Enum>> {
        const QUrl url = service::address(QStringLiteral("/enums/") + service::segment(name));
        const HttpResponse reply = co_await service::get(kEnumsService, url);
        co_return service::readList<Enum>(service::jsonBody(reply));
    });
}

QCoro::Task<Result<EnumMap>> EnumsService::getMultipleEnumValues(const QString &names)
{
    // For the names "a,b" the path ends in /enums/a,b and not in /enums/a%2Cb, so the whole list
    // travels as one segment.
    return service::guarded<EnumMap>([names]() -> QCoro::Task<EnumMap> {
        // The commas that join the names stay as they are.
        const QUrl url = service::address(QStringLiteral("/enums/") + service::segment(names, ","));
        const HttpResponse reply = co_await service::get(kEnumsService, url);
        co_return readMultiple(service::jsonBody(reply));
    });
}

// Turns an object such as {"a": [...], "b": []} into two entries, the second an empty list. It
// throws when the reply is not an object or when one value is not a list of objects, so a partly
// readable reply yields no map at all.
EnumMap EnumsService::readMultiple(const Json &reply)
{
    json::expectObject(reply);
    EnumMap map;
    for (const auto &[key, items] : reply.items())
        map.insert(json::qs(key), service::readList<Enum>(items));
    return map;
}
