#pragma once

#include "utils/json.h"

#include <QString>

#include <optional>

// The room filter. The keys keep the backend's spellings ("RoomNpsCod",
// "RoomAssigment…"); every key is written, an unset one as null.
struct GetRoomFilter {
    std::optional<QString> room;
    std::optional<QString> roomNpsCode;
    std::optional<QString> roomPatientName;
    std::optional<QString> clinicName;
    std::optional<QString> roomName;
    std::optional<QString> roomBed;
    std::optional<QString> roomFloor;
    std::optional<QString> roomBuilding;
    std::optional<QString> roomAssignmentType;
    std::optional<QString> roomAssignmentStartFrom;
    std::optional<QString> roomAssignmentStartTo;
    std::optional<QString> roomAssignmentEndFrom;
    std::optional<QString> roomAssignmentEndTo;
    std::optional<QString> hosp;
    std::optional<QString> hospNpsCode;
    std::optional<QString> hospDischargeDateFrom;
    std::optional<QString> hospDischargeDateTo;
    std::optional<QString> roomComments;
    std::optional<QString> operatorName;
    std::optional<QString> deleted;

    Json toJson() const;
};

struct GetRoomPaging {
    std::optional<QString> pageKey;
    std::optional<QString> pageMaxSize;

    Json toJson() const;
};

// {"Mode", "OrderBy", "Filter", "Paging", "Options": null}
struct GetRoomRequest {
    std::optional<QString> mode;
    std::optional<QString> orderBy;
    GetRoomFilter filter;
    GetRoomPaging paging;

    Json toJson() const;
};
