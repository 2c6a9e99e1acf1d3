/*
 * Writes the room query as JSON and reads its reply. GetRoomRequest::toJson nests the filter and
 * the paging, each written by its own method. In the other direction GetRoomResponse::fromJson
 * checks the types of the reply's parts and then reads the rows, of which only three texts are
 * kept. The checks cover keys whose values are dropped, so a change of type in the reply shows up
 * as a failure.
 */
#include "models/room/get_room_request.h"
#include "models/room/get_room_response.h"
#include "models/text_table.h"

namespace {

// The members are spelled out properly, the keys are not: correcting "RoomNpsCod" or
// "RoomAssigmentType" here would change what is sent.
const wire::TextTable<GetRoomFilter> &roomFilterTable()
{
    using F = GetRoomFilter;
    static const wire::TextTable<F> t{
        {"Room", &F::room},
        {"RoomNpsCod", &F::roomNpsCode}, // sic: the backend's key
        {"RoomPatientName", &F::roomPatientName},
        {"ClinicName", &F::clinicName},
        {"RoomName", &F::roomName},
        {"RoomBed", &F::roomBed},
        {"RoomFloor", &F::roomFloor},
        {"RoomBuilding", &F::roomBuilding},
        {"RoomAssigmentType", &F::roomAssignmentType},
        {"RoomAssigmentStartFrom", &F::roomAssignmentStartFrom},
        {"RoomAssigmentStartTo", &F::roomAssignmentStartTo},
        {"RoomAssigmentEndFrom", &F::roomAssignmentEndFrom},
        {"RoomAssigmentEndTo", &F::roomAssignmentEndTo},
        {"Hosp", &F::hosp},
        {"HospNpsCode", &F::hospNpsCode},
        {"HospDischargeDateFrom", &F::hospDischargeDateFrom},
        {"HospDischargeDateTo", &F::hospDischargeDateTo},
        {"RoomComments", &F::roomComments},
        {"OperatorName", &F::operatorName},
        {"Deleted", &F::deleted},
    };
    return t;
}

} // namespace

Json GetRoomFilter::toJson() const { return roomFilterTable().write(*this); }

Json GetRoomPaging::toJson() const
{
    Json out = Json::object();
    out["PageKey"] = json::fromOptText(pageKey);
    out["PageMaxSize"] = json::fromOptText(pageMaxSize);
    return out;
}

Json GetRoomRequest::toJson() const
{
    Json out = Json::object();
    out["Mode"] = json::fromOptText(mode);
    out["OrderBy"] = json::fromOptText(orderBy);
    // Filter and paging are plain members, so they go out as objects even when nothing in them is
    // set, unlike the optional filter of GetPatientRequest.
    out["Filter"] = filter.toJson();
    out["Paging"] = paging.toJson();
    out["Options"] = nullptr;
    return out;
}

GetRoomResponseData GetRoomResponseData::fromJson(const Json &obj)
{
    // Checks 29 keys, though three are used below: a "RowNum" of 7 instead of "7" fails the whole
    // reply. The reply spells "RoomNpsCode" in full, unlike the filter.
    wire::expectTexts(obj, {"RowNum", "Room", "RoomNpsCode", "RoomPatientName", "RoomClinic", "RoomName", "RoomFloor", "RoomBed",
                            "RoomBuilding", "RoomAssigmentType", "RoomAssigmentStart", "RoomAssigmentEnd", "RoomAssigmentStartTime",
                            "RoomAssigmentEndTime", "RoomComments", "Hosp", "HospNpsCode", "HospDischargeDate", "HospDischargeTime",
                            "ClinicName", "PatientName", "RoomChanges", "RoomOperator", "RoomOperatorName", "Deleted",
                            "RoomBedDescription", "RoomFloorDescription", "RoomBuildingDescription", "RoomAssigmentTypeDescription"});
    GetRoomResponseData row;
    row.roomName = json::text(obj, "RoomName");
    row.bedDescription = json::text(obj, "RoomBedDescription");
    row.floorDescription = json::text(obj, "RoomFloorDescription");
    return row;
}

GetRoomResponse GetRoomResponse::fromJson(const Json &obj)
{
    json::expectObject(obj);
    // "Warnings" and "Errors" are expected as texts here, whereas PatientResponse reads them as
    // lists; a list would fail.
    wire::expectTexts(obj, {"Eligible", "ResultCode", "Message", "Warnings", "Errors", "CorrelationId"});
    wire::expectTexts(wire::objectOrEmpty(obj, "Metrics"), {"TotalRows", "PageRows", "PageKey", "NextPageKey", "PageCount"});
    wire::expectTexts(wire::objectOrEmpty(obj, "Derived"), {"Entity", "Action", "MatchMode", "ActiveUser"});
    GetRoomResponse r;
    // A missing or null "Data" gives an empty list, not a failure.
    r.data = wire::objectList<GetRoomResponseData>(obj, "Data", [](const Json &row) { return GetRoomResponseData::fromJson(row); });
    return r;
}
