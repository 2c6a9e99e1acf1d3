#pragma once

#include "utils/json.h"
#include "utils/result.h"
#include "utils/session.h"

#include <qcorotask.h>

// ER visits of the admission wizard: the query and the save.
class ERService {
public:
    // The reply's object; read it with GetERResponse::fromJson.
    QCoro::Task<Result<Json>> getER(Json &request);
    // The reply's object; read it with SetERResponse::fromJson.
    QCoro::Task<Result<Json>> storeER(SessionScope session, Json &request);
};
