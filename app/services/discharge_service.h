#pragma once

#include "models/discharge/discharge.h"
#include "utils/result.h"
#include "utils/session.h"

#include <qcorotask.h>

class DischargeService {
public:
    // Posts the store body built from the discharge when the call starts; the
    // reply body is not read, only checked to be whole (expectWholeReply).
    QCoro::Task<Result<Unit>> storeDischarge(SessionScope session, const Discharge &discharge);
    // The discharge of a hospitalization, by its NPS code.
    QCoro::Task<Result<Discharge>> getDischarge(const QString &id);
};
