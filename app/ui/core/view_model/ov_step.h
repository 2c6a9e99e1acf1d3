#pragma once

#include "utils/result.h"

#include <qcorotask.h>

#include <functional>
#include <optional>

// One server call of a view model: call() is started inside the guard, its
// reply read by onOk on success; its failure, or anything thrown while
// starting or reading, goes to onError (when given) and comes back as the
// outcome's Error.
template <typename T, typename Call>
QCoro::Task<Result<T>> ovStep(Call call, std::function<void(const T &)> onOk,
                              std::function<void(const Error &)> onError = {})
{
    std::optional<Result<T>> outcome;
    try {
        Result<T> reply = co_await call();
        if (reply.isOk())
            onOk(reply.value());
        else if (onError)
            onError(reply.error());
        outcome.emplace(std::move(reply));
    } catch (...) {
        const Error error = Error::fromCurrentException();
        if (onError)
            onError(error);
        outcome.emplace(error);
    }
    co_return std::move(*outcome);
}
