#pragma once

#include "models/entity_reply.h"
#include "models/hosp/hosp_message.h"

#include <QList>

struct SetHospResponseData {
    QString hosp;
    QString npsCode;
    QString isInsert;
    QString isUpdate;
    QString tempNpsCode;
    QString tempNps;

    static SetHospResponseData fromJson(const Json &obj);
};

struct SetHospResponseMetric {
    QString executionMs;
    static SetHospResponseMetric fromJson(const Json &obj);
};

// The reply to both saves. "Data" is one object here, not a list.
struct SetHospResponse : EntityReply<SetHospResponseData, HospMessage, HospMessage, HospMessage, SetHospResponseMetric> {
    static SetHospResponse fromJson(const Json &obj);
};
