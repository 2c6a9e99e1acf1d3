#pragma once

// The two calls every grid module makes: a POST answered by an envelope and
// the GET of the screen's bootstrap.

#include "services/core/service_core.h"

#include <functional>

namespace service {

namespace detail {

// Reads a delivered envelope; an envelope that cannot be read is an
// unreadable reply; one the check refuses was read, and the backend said no.
template <typename Envelope>
Envelope readEnvelope(const ServiceName &name, const HttpResponse &reply, const std::function<void(const Envelope &)> &check)
{
    Envelope envelope = readReplyBody(reply, [&reply, &name] { return Envelope::fromJson(jsonObjectBody(reply, notAnObject(name))); });
    if (check)
        check(envelope);
    return envelope;
}

} // namespace detail

// POSTs the body as JSON and reads the reply object as Envelope; a reply that
// is no object fails with the service's notAnObject text. `check` may turn a
// delivered envelope into a failure by throwing. With a session the route may
// store and goes as a write under it; without one it only reads.
template <typename Envelope>
QCoro::Task<Result<Envelope>> postEnvelope(WriteSession session, ServiceName name, QString path, Json body,
                                           std::function<void(const Envelope &)> check = {})
{
    return guarded<Envelope>([session, name, path, body, check]() -> QCoro::Task<Envelope> {
        const HttpResponse reply = co_await postAs(session, name, address(path), body);
        co_return detail::readEnvelope<Envelope>(name, reply, check);
    });
}

// A grid route's POST: the staff-name rule on the caller's map (which it may
// change, as that rule says), then the envelope.
template <typename Envelope>
QCoro::Task<Result<Envelope>> postGrid(WriteSession session, ServiceName name, StaffRule rule, QString path, Json &callerMap,
                                       std::function<void(const Envelope &)> check = {})
{
    return withStaffRule<Envelope>(session, rule, callerMap, [session, name, path, check](Json body) {
        return postEnvelope<Envelope>(session, name, path, std::move(body), check);
    });
}

// When a bootstrap reply counts as the backend's failure report.
struct BootstrapCheck {
    // Only when there is no "enums" at the root either (W12, W11).
    bool onlyWithoutRootEnums = false;
    // "message" stands in for a missing "errorMessage" (all but W4).
    bool messageFallback = true;
};

// Throws the backend's error text when the check applies and there is one.
void checkBootstrapError(const Json &reply, BootstrapCheck check);

template <typename Data>
QCoro::Task<Result<Data>> fetchBootstrap(ServiceName name, QString path, BootstrapCheck check)
{
    return guarded<Data>([name, path, check]() -> QCoro::Task<Data> {
        const QUrl url = address(path);
        const HttpResponse reply = co_await get(name, url);
        const Json obj = jsonObjectBody(reply, notAnObject(name));
        checkBootstrapError(obj, check);
        co_return Data::fromJson(obj);
    });
}

} // namespace service
