#pragma once

#include "services/core/service_core.h"

// The call shape of the older entity families: the caller's map takes the
// staff name by the rule (in place for the in-place rules) at once, before the
// call returns, and is posted as JSON; the reply must be a JSON object.
namespace service {

QCoro::Task<Result<Json>> postForObject(ServiceName name, QString path, Json &request, StaffRule rule = StaffRule::A);
// The same for a route that stores, under the session it was started in,
// with the session's staff name.
QCoro::Task<Result<Json>> postForObject(SessionScope session, ServiceName name, QString path, Json &request,
                                        StaffRule rule = StaffRule::A);

} // namespace service

namespace service {

// The staff name by the rule first (at once, in place for the in-place rules),
// then send(body) under the boundary. A missing staff member ends the call
// before anything is sent. A write takes its session's staff name.
template <typename T, typename F>
QCoro::Task<Result<T>> sendWithStaff(const WriteSession &session, StaffRule rule, Json &request, F send)
{
    return withStaffRule<T>(session, rule, request, [send](Json body) {
        return guarded<T>([send, body = std::move(body)]() { return send(body); });
    });
}

template <typename T, typename F>
QCoro::Task<Result<T>> sendWithStaff(StaffRule rule, Json &request, F send)
{
    return sendWithStaff<T>(WriteSession{}, rule, request, std::move(send));
}

} // namespace service
