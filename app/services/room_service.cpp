#include "services/room_service.h"

#include "services/entity_call.h"

namespace {
const service::ServiceName kService{"Room", service::MessageShape::CodeOnly};
}

QCoro::Task<Result<Json>> RoomService::getRoom(Json &request)
{
    return service::postForObject(kService, QStringLiteral("/room/detail"), request);
}
