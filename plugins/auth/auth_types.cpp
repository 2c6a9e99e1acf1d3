#include "auth_types.h"

#include <QRegularExpression>

namespace orv::auth {

QJsonObject AuthUser::toJson() const
{
    return QJsonObject{{QStringLiteral("uid"), uid},
                       {QStringLiteral("email"), email},
                       {QStringLiteral("displayName"), displayName},
                       {QStringLiteral("photoUrl"), photoUrl},
                       {QStringLiteral("providerId"), providerId}};
}

AuthUser AuthUser::fromJson(const QJsonObject &o)
{
    return AuthUser{o.value(QStringLiteral("uid")).toString(), o.value(QStringLiteral("email")).toString(),
                    o.value(QStringLiteral("displayName")).toString(),
                    o.value(QStringLiteral("photoUrl")).toString(),
                    o.value(QStringLiteral("providerId")).toString()};
}

namespace {
const std::pair<AuthErrorCode, const char *> kCodeNames[] = {
    {AuthErrorCode::NotConfigured, "not-configured"}, {AuthErrorCode::PortInUse, "port-in-use"},
    {AuthErrorCode::BrowserFailed, "browser-failed"}, {AuthErrorCode::TimedOut, "timed-out"},
    {AuthErrorCode::Cancelled, "cancelled"},          {AuthErrorCode::Refused, "refused"},
    {AuthErrorCode::Network, "network"},              {AuthErrorCode::BadReply, "bad-reply"},
    {AuthErrorCode::NotSignedIn, "not-signed-in"},
};
} // namespace

QString errorCodeName(AuthErrorCode code)
{
    for (const auto &[c, n] : kCodeNames)
        if (c == code)
            return QString::fromLatin1(n);
    return QStringLiteral("refused");
}

std::optional<AuthErrorCode> errorCodeFromName(const QString &name)
{
    for (const auto &[c, n] : kCodeNames)
        if (name == QLatin1String(n))
            return c;
    return std::nullopt;
}

QString safeErrorCode(const QString &code)
{
    // "INVALID_IDP_RESPONSE : Invalid Idp Response…" → "INVALID_IDP_RESPONSE"
    static const QRegularExpression word(QStringLiteral("^[A-Za-z_]{1,48}$"));
    const QString head = code.section(QLatin1Char(' '), 0, 0).trimmed();
    return word.match(head).hasMatch() ? head : QString();
}

AuthOptions AuthOptions::fromJson(const QJsonObject &o)
{
    AuthOptions a;
    const auto text = [&](const char *key, QString &field) {
        const auto v = o.value(QLatin1String(key));
        if (v.isString() && !v.toString().trimmed().isEmpty())
            field = v.toString().trimmed();
    };
    text("apiKey", a.apiKey);
    text("appId", a.appId);
    text("messagingSenderId", a.messagingSenderId);
    text("projectId", a.projectId);
    text("authDomain", a.authDomain);
    text("storageBucket", a.storageBucket);
    text("measurementId", a.measurementId);
    text("oauthClientId", a.oauthClientId);
    text("oauthClientSecret", a.oauthClientSecret);
    text("authorizationEndpoint", a.authorizationEndpoint);
    text("tokenEndpoint", a.tokenEndpoint);
    text("signInWithIdpEndpoint", a.signInWithIdpEndpoint);
    text("secureTokenEndpoint", a.secureTokenEndpoint);
    text("browserCommand", a.browserCommand);
    text("loginHint", a.loginHint);
    text("credentialStore", a.credentialStore);
    const auto port = o.value(QStringLiteral("loopbackPort"));
    if (port.isDouble() || port.isString())
        a.loopbackPort = port.isDouble() ? port.toInt() : port.toString().toInt();
    const auto timeout = o.value(QStringLiteral("authorizationTimeoutSec"));
    if (timeout.isDouble() || timeout.isString()) {
        const int t = timeout.isDouble() ? timeout.toInt() : timeout.toString().toInt();
        if (t > 0)
            a.authorizationTimeoutSec = t;
    }
    return a;
}

QJsonObject AuthOptions::toJson() const
{
    return QJsonObject{{QStringLiteral("apiKey"), apiKey},
                       {QStringLiteral("appId"), appId},
                       {QStringLiteral("messagingSenderId"), messagingSenderId},
                       {QStringLiteral("projectId"), projectId},
                       {QStringLiteral("authDomain"), authDomain},
                       {QStringLiteral("storageBucket"), storageBucket},
                       {QStringLiteral("measurementId"), measurementId},
                       {QStringLiteral("oauthClientId"), oauthClientId},
                       {QStringLiteral("oauthClientSecret"), oauthClientSecret},
                       {QStringLiteral("authorizationEndpoint"), authorizationEndpoint},
                       {QStringLiteral("tokenEndpoint"), tokenEndpoint},
                       {QStringLiteral("signInWithIdpEndpoint"), signInWithIdpEndpoint},
                       {QStringLiteral("secureTokenEndpoint"), secureTokenEndpoint},
                       {QStringLiteral("browserCommand"), browserCommand},
                       {QStringLiteral("loginHint"), loginHint},
                       {QStringLiteral("credentialStore"), credentialStore},
                       {QStringLiteral("loopbackPort"), loopbackPort},
                       {QStringLiteral("authorizationTimeoutSec"), authorizationTimeoutSec}};
}

QStringList AuthOptions::missingForSignIn() const
{
    QStringList missing;
    if (apiKey.isEmpty())
        missing << QStringLiteral("apiKey");
    if (oauthClientId.isEmpty())
        missing << QStringLiteral("oauthClientId");
    return missing;
}

} // namespace orv::auth
