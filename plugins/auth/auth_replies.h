#pragma once

#include "auth_types.h"

#include <QByteArray>
#include <QString>

#include <optional>

// What the kit reads from outside: the answers of the token endpoints and of
// the identity service, and the sign-in record kept in the credential store.
// Nothing here trusts its input: what cannot be read is nothing, never a
// half-filled record.

namespace orv::auth {

// A token endpoint's answer (Google's, and the identity service's secure
// token endpoint): a missing text is empty; the lifetime is in seconds.
struct TokenReply {
    QString idToken;
    QString accessToken;
    QString refreshToken;
    qint64 expiresIn = 3600;
};
// Nothing when the body is not a JSON object.
std::optional<TokenReply> readTokenReply(const QByteArray &body);

// The identity service's account for a provider's ID token.
struct AccountReply {
    AuthUser user; // the provider is "google.com" when the reply names none
    QString idToken;
    QString refreshToken;
    qint64 expiresIn = 3600;
};
// Nothing when the body is not a JSON object or lacks the account's id, its
// ID token or its refresh token.
std::optional<AccountReply> readAccountReply(const QByteArray &body);

// The error code of a refusal: Google's {"error": "invalid_grant"} or the
// identity service's {"error": {"message": "INVALID_IDP_RESPONSE : …"}},
// reduced to a short word; "" when there is none.
QString replyErrorCode(const QByteArray &body);

// A remembered sign-in. Times are milliseconds since the epoch.
struct SignInRecord {
    QString projectId;
    AuthUser user;
    QString idToken;
    QString refreshToken;
    qint64 idTokenExpiresAt = 0;
    QString googleAccessToken;
    qint64 googleAccessExpiresAt = 0;
    QString googleRefreshToken;
};
QByteArray writeSignInRecord(const SignInRecord &record);
// Nothing when the bytes do not verify as a record, belong to another
// project, or lack the account's id or the refresh token.
std::optional<SignInRecord> readSignInRecord(const QByteArray &bytes, const QString &projectId);

} // namespace orv::auth
