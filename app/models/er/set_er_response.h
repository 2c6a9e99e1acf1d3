#pragma once

#include "models/entity_reply.h"
#include "models/er/er_message.h"

#include <QList>

struct SetERResponseData {
    QString action;
    QString er;
    QString rowsAffected;

    static SetERResponseData fromJson(const Json &obj);
};

struct SetERResponseMetric {
    QString executionMs;
    static SetERResponseMetric fromJson(const Json &obj);
};

// The reply to the save. "Data" is a list here, unlike the hospitalization save.
struct SetERResponse : EntityReply<QList<SetERResponseData>, SetERResponseError, SetERResponseWarning, SetERResponseInfo,
                                    SetERResponseMetric> {
    static SetERResponse fromJson(const Json &obj);
};
