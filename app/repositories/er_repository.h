/*
 * Turns a date, an ER value or an AMKA into a GetERRequest and asks the shared ERService with it.
 * Each search fills its own fields alone and ends in query(); ready-made Json requests and the
 * store, which needs a SessionScope, go to the service directly.
 */
#pragma once

#include "models/er/get_er_request.h"
#include "services/er_service.h"

#include <memory>

class ERRepository {
public:
    explicit ERRepository(std::shared_ptr<ERService> service) : _service(std::move(service)) {}

    QCoro::Task<Result<Json>> getER(Json &request) { return _service->getER(request); }
    // The visits of one day: the date goes as given into both ends.
    QCoro::Task<Result<Json>> searchWithDate(QString date)
    {
        GetERRequest request;
        request.dateFrom = date;
        request.dateTo = date;
        co_return co_await query(request);
    }
    QCoro::Task<Result<Json>> searchWithER(QString er)
    {
        GetERRequest request;
        request.er = er;
        co_return co_await query(request);
    }
    QCoro::Task<Result<Json>> searchWithAMKA(QString amka)
    {
        GetERRequest request;
        request.erAmka = amka;
        co_return co_await query(request);
    }
    QCoro::Task<Result<Json>> storeER(SessionScope session, Json &request) { return _service->storeER(session, request); }

private:
    QCoro::Task<Result<Json>> query(const GetERRequest &request)
    {
        // getER takes a non-const reference, so the Json needs a named local; it stays in this
        // coroutine's frame until the awaited call is done.
        Json map = request.toJson();
        co_return co_await _service->getER(map);
    }

    std::shared_ptr<ERService> _service;
};
