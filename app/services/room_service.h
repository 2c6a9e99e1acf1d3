#pragma once

#include "utils/json.h"
#include "utils/result.h"

#include <qcorotask.h>

class RoomService {
public:
    // The reply's object; read it with GetRoomResponse::fromJson.
    QCoro::Task<Result<Json>> getRoom(Json &request);
};
