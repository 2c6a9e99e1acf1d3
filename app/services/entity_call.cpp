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
    co_return co_await guarded<Json>([name, path, body = std::move(body)]() -> QCoro::Task<Json> {
        const HttpResponse reply = co_await postJson(name, address(path), body);
        co_return jsonObjectBody(reply);
    });
}

} // namespace service
