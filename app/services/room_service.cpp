/*
 * Fetches a room by posting the caller's request and delivering the reply's JSON object.
 */
#include "services/room_service.h"

#include "services/entity_call.h"

namespace {
const service::ServiceName kRoomService{"Room", service::MessageShape::CodeOnly};
}

QCoro::Task<Result<Json>> RoomService::getRoom(Json &request)
{
    return service::postForObject(kRoomService, QStringLiteral("/room/detail"), request);
}
