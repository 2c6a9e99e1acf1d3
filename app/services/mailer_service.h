#pragma once

#include "models/grid/grid_bootstrap.h"
#include "models/grid/grid_envelope.h"
#include "utils/result.h"
#include "utils/session.h"

#include <qcorotask.h>

#include <optional>

// The mail-log grid: list, one entry, create, update, and the screen's
// bootstrap. The caller's map is never changed: the staff name goes into a
// copy, unless the caller gave "ActiveUser" itself.
class MailerService {
public:
    QCoro::Task<Result<W57Envelope>> getW57List(const Json &request);
    QCoro::Task<Result<W57Envelope>> getW57Detail(const Json &request);
    QCoro::Task<Result<W57Envelope>> createW57Mailer(SessionScope session, const Json &request);
    // Puts the write guard "UpdatePasskey" into the body from the user's
    // settings (see updatePasskey); without it nothing is sent.
    QCoro::Task<Result<W57Envelope>> updateW57Mailer(SessionScope session, const Json &request);
    QCoro::Task<Result<W57Data>> getW57Data();

    // The write guard agreed with the backend, a seven-digit number. It is a
    // setting, never part of the program: the environment variable
    // ORV_MAILER_UPDATE_PASSKEY, else the key "mailer_update_passkey" of the
    // user's preferences (Config::preferences). Throws a Plain failure that
    // says how to set it when it is missing or malformed.
    static qint64 updatePasskey();

    static inline const char *passkeyEnvironmentVariable = "ORV_MAILER_UPDATE_PASSKEY";
    static inline const QString passkeyPreferenceKey = QStringLiteral("mailer_update_passkey");

private:
    static QCoro::Task<Result<W57Envelope>> _postEnvelope(std::optional<SessionScope> session, const QString &path, Json copy);
};
