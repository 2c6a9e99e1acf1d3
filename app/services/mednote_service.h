#pragma once

#include "models/grid/grid_bootstrap.h"
#include "models/grid/grid_envelope.h"
#include "utils/result.h"

#include <qcorotask.h>

// The medical-note grid (list, one note, writes, soft delete and restore, the
// screen's bootstrap) and the link of a new note document for an admission.
// The caller's map is never changed: the staff name goes into a copy, as
// "activeUser", when it has none.
class MednoteService {
public:
    // The reply's text: the link of the note document the backend created.
    QCoro::Task<Result<QString>> createMednoteLink(const QString &fileName);

    QCoro::Task<Result<W4Envelope>> getMednoteList(const Json &request);
    QCoro::Task<Result<W4Envelope>> getMednoteDetail(const Json &request);
    QCoro::Task<Result<W4Envelope>> createMednote(const Json &request);
    QCoro::Task<Result<W4Envelope>> updateMednote(const Json &request);
    QCoro::Task<Result<W4Envelope>> softDeleteMednote(const Json &request);
    QCoro::Task<Result<W4Envelope>> restoreMednote(const Json &request);
    QCoro::Task<Result<W4Data>> getW4Data();

private:
    static QCoro::Task<Result<W4Envelope>> _postEnvelope(const QString &path, const Json &request);
};
