/*
 * Asks alternative paths in order, moving on only at a 404, then checks the last reply's status.
 */
#include "services/core/lookup.h"

namespace service {

QCoro::Task<HttpResponse> firstAvailable(ServiceName name, QStringList paths)
{
    HttpResponse reply;
    QUrl url;
    for (const QString &path : paths) {
        url = address(path);
        reply = co_await getUnchecked(url);
        // A 500 ends the search too and is reported below.
        if (reply.statusCode != 404)
            break;
    }
    checkStatus(name, reply, url);
    co_return reply;
}

} // namespace service
