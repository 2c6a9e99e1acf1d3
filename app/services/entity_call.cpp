#include "services/entity_call.h"

namespace service {

QCoro::Task<Result<Json>> postForObject(ServiceName name, QString path, Json &request, StaffRule rule)
{
    return sendWithStaff<Json>(rule, request, [name, path](Json body) -> QCoro::Task<Json> {
        const HttpResponse reply = co_await postQuery(name, address(path), body);
        co_return jsonObjectBody(reply);
    });
}

QCoro::Task<Result<Json>> postForObject(SessionScope session, ServiceName name, QString path, Json &request, StaffRule rule)
{
    return sendWithStaff<Json>(session, rule, request, [session, name, path](Json body) -> QCoro::Task<Json> {
        const HttpResponse reply = co_await postJson(session, name, address(path), body);
        co_return jsonObjectBody(reply);
    });
}

} // namespace service
