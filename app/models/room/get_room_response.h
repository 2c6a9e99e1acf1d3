#pragma once

#include "utils/json.h"

#include <QList>
#include <QString>

// What a room row gives the discharge note: the room, the bed and the floor.
struct GetRoomResponseData {
    QString roomName;
    QString bedDescription;
    QString floorDescription;

    // Checks every key of the row (each a text, missing or null) and keeps three.
    static GetRoomResponseData fromJson(const Json &obj);
};

// The room reply. Every part is checked for its type; only the rows are kept.
struct GetRoomResponse {
    QList<GetRoomResponseData> data;

    static GetRoomResponse fromJson(const Json &obj);
};
