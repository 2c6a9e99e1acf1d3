#pragma once

#include "utils/result.h"

#include <qcorotask.h>

#include <functional>
#include <memory>

// The lifetime rule of a page-owned view model's actions: the caller takes
// keep = weak_from_this().lock() before the first co_await and hands it here,
// so a page closed mid-request leaves a live object until the action ends;
// every exception of body becomes the action's Error (after onThrow, which
// can record it and notify), so no command stays running for ever.
template <typename T, typename Owner>
QCoro::Task<Result<T>> ovKeptAction(std::shared_ptr<Owner> keep, std::function<QCoro::Task<Result<T>>()> body,
                                    std::function<void(const Error &)> onThrow = {})
{
    std::optional<Error> thrown;
    try {
        Result<T> outcome = co_await body();
        co_return outcome;
    } catch (...) {
        thrown = Error::fromCurrentException();
    }
    if (onThrow)
        onThrow(*thrown);
    (void)keep;
    co_return Result<T>(*thrown);
}
