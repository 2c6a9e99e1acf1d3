#pragma once

#include "models/grid/grid_bootstrap.h"
#include "models/grid/grid_envelope.h"
#include "utils/result.h"
#include "utils/session.h"

#include <qcorotask.h>

// The medical-note grid (list, one note, writes, soft delete and restore, the
// screen's bootstrap) and the link of a new note document for an admission.
// The caller's map is never changed: the staff name goes into a copy, as
// "activeUser", when it has none.
class MednoteService {
public:
    // The reply's text: the link of the note document the backend created,
    // taken only when it is a whole web link.
    QCoro::Task<Result<QString>> createMednoteLink(SessionScope session, const QString &fileName);

    QCoro::Task<Result<W4Envelope>> getMednoteList(const Json &request);
    QCoro::Task<Result<W4Envelope>> getMednoteDetail(const Json &request);
    QCoro::Task<Result<W4Envelope>> createMednote(SessionScope session, const Json &request);
    QCoro::Task<Result<W4Envelope>> updateMednote(SessionScope session, const Json &request);
    QCoro::Task<Result<W4Envelope>> softDeleteMednote(SessionScope session, const Json &request);
    QCoro::Task<Result<W4Envelope>> restoreMednote(SessionScope session, const Json &request);
    QCoro::Task<Result<W4Data>> getW4Data();

private:
    static QCoro::Task<Result<W4Envelope>> _postEnvelope(std::optional<SessionScope> session, const QString &path, const Json &request);
};
