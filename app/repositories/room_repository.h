/*
 * Forwards room queries to a shared RoomService, handing it the caller's own Json object by
 * reference.
 */
#pragma once

#include "services/room_service.h"

#include <memory>

class RoomRepository {
public:
    explicit RoomRepository(std::shared_ptr<RoomService> service) : _service(std::move(service)) {}

    QCoro::Task<Result<Json>> getRoom(Json &request) { return _service->getRoom(request); }

private:
    std::shared_ptr<RoomService> _service;
};
