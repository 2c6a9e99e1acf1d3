#pragma once

#include "services/core/service_core.h"

#include <QStringList>

namespace service {

// GET of a lookup list: an array of objects, each read as T.
template <typename T>
QCoro::Task<Result<QList<T>>> lookupList(ServiceName name, QString path)
{
    return guarded<QList<T>>([name, path]() -> QCoro::Task<QList<T>> {
        const QUrl url = address(path);
        const HttpResponse reply = co_await get(name, url);
        co_return readList<T>(jsonBody(reply));
    });
}

// Tries each path in turn: the first reply that is not 404 is the reply; when
// all are 404 the last one is, and fails on its status.
QCoro::Task<HttpResponse> firstAvailable(ServiceName name, QStringList paths);

template <typename T>
QCoro::Task<Result<QList<T>>> lookupListFirstAvailable(ServiceName name, QStringList paths)
{
    return guarded<QList<T>>([name, paths]() -> QCoro::Task<QList<T>> {
        const HttpResponse reply = co_await firstAvailable(name, paths);
        co_return readList<T>(jsonBody(reply));
    });
}

} // namespace service
