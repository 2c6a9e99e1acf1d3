#pragma once

#include "models/grid/grid_envelope.h"
#include "utils/json.h"
#include "utils/result.h"
#include "utils/session.h"

#include <QString>
#include <qcorotask.h>

// Hospitalizations: the query, the admission and initial-state saves, the
// admission check, and the W300 grid operations.
class HospService {
public:
    // The reply's JSON object; read it with GetHospResponse::fromJson.
    QCoro::Task<Result<Json>> getHosp(Json &request);
    // The reply's JSON object; read it with SetHospResponse::fromJson.
    QCoro::Task<Result<Json>> storeHosp(SessionScope session, Json &request);
    QCoro::Task<Result<Json>> storeHospInitialState(SessionScope session, Json &request);
    // "true" or "false" in any case; any other reply is a failure.
    QCoro::Task<Result<bool>> admissionAllowed(const QString &patientId);

    // W300 grid operations (hosp_service_w300.cpp).
    // The caller's map is copied; "ActiveUser" is always the signed-in staff name.
    QCoro::Task<Result<W300ReadEnvelope>> getW300List(const Json &request);
    QCoro::Task<Result<W300ReadEnvelope>> getW300Detail(const Json &request);
    QCoro::Task<Result<W300WriteEnvelope>> updateW300Hosp(SessionScope session, const Json &request);
};
