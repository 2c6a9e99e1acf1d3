#pragma once

#include "models/grid/grid_bootstrap.h"
#include "models/grid/grid_envelope.h"
#include "utils/result.h"
#include "utils/session.h"

#include <qcorotask.h>

// The ER-visit grid: list, one visit, store, and the screen's bootstrap. The
// staff name goes into the caller's own map when it has none.
class W12Service {
public:
    QCoro::Task<Result<W12Envelope>> getW12List(Json &request);
    QCoro::Task<Result<W12Envelope>> getW12Detail(Json &request);
    QCoro::Task<Result<W12Envelope>> upsertW12(SessionScope session, Json &request);
    QCoro::Task<Result<W12Data>> getW12Data();

private:
    static QCoro::Task<Result<W12Envelope>> _postEnvelope(std::optional<SessionScope> session, const QString &path, Json &request);
};
