/*
 * Posts a request map as JSON and returns the reply object, for reads and writes alike. Both
 * public overloads end in one helper, where the optional session decides the staff name and how
 * postAs sends.
 */
#include "services/entity_call.h"

namespace service {

namespace {

QCoro::Task<Result<Json>> postForObjectAs(WriteSession session, ServiceName name, QString path, Json &request, StaffRule rule)
{
    return sendWithStaff<Json>(session, rule, request, [session, name, path](Json body) -> QCoro::Task<Json> {
        const HttpResponse reply = co_await postAs(session, name, address(path), body);
        co_return jsonObjectBody(reply);
    });
}

} // namespace

QCoro::Task<Result<Json>> postForObject(ServiceName name, QString path, Json &request, StaffRule rule)
{
    // With no session postAs uses postQuery, which refuses a path that may store.
    return postForObjectAs(std::nullopt, std::move(name), std::move(path), request, rule);
}

QCoro::Task<Result<Json>> postForObject(SessionScope session, ServiceName name, QString path, Json &request, StaffRule rule)
{
    return postForObjectAs(std::move(session), std::move(name), std::move(path), request, rule);
}

} // namespace service
