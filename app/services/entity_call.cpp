#include "services/entity_call.h"

namespace service {

QCoro::Task<Result<Json>> postForObject(ServiceName name, QString path, Json &request, StaffRule rule)
{
    // Runs up to the first suspension inside the call, so the caller's map is
    // changed before the caller gets the task back.
    Json body;
    try {
        body = applyStaffRule(rule, request);
    } catch (...) {
        co_return Result<Json>(Error::fromCurrentException());
    }
    // Named first: g++ 12 destroys a closure passed as a temporary inside co_await twice.
    auto operation = [name, path, body = std::move(body)]() -> QCoro::Task<Json> {
        const HttpResponse reply = co_await postJson(name, address(path), body);
        co_return jsonObjectBody(reply);
    };
    co_return co_await guarded<Json>(std::move(operation));
}

} // namespace service
