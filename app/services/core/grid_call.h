#pragma once

// The two calls every grid module makes: a POST answered by an envelope and
// the GET of the screen's bootstrap.

#include "services/core/service_core.h"

#include <functional>

namespace service {

// POSTs the body as JSON and reads the reply object as Envelope; a reply that
// is no object fails with the service's notAnObject text. `check` may
// turn a delivered envelope into a failure by throwing.
template <typename Envelope>
QCoro::Task<Result<Envelope>> postEnvelope(ServiceName name, QString path, Json body,
                                           std::function<void(const Envelope &)> check = {})
{
    return guarded<Envelope>([name, path, body, check]() -> QCoro::Task<Envelope> {
        const QUrl url = address(path);
        const HttpResponse reply = co_await postJson(name, url, body);
        // An envelope that cannot be read is an unreadable reply; one the
        // check refuses was read, and the backend said no.
        Envelope envelope = readReplyBody(reply, [&reply, &name] { return Envelope::fromJson(jsonObjectBody(reply, notAnObject(name))); });
        if (check)
            check(envelope);
        co_return envelope;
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
