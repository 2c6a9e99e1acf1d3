#pragma once

#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

namespace orv::auth {

// The signed-in account as the identity service describes it.
struct AuthUser {
    QString uid;
    QString email;
    QString displayName;
    QString photoUrl;
    QString providerId;

    QJsonObject toJson() const;
    static AuthUser fromJson(const QJsonObject &o);
    bool operator==(const AuthUser &) const = default;
};

enum class AuthErrorCode {
    NotConfigured, // a setting sign-in needs is missing
    PortInUse,     // the loopback port for the browser's return is taken
    BrowserFailed, // the system browser could not be opened
    TimedOut,      // the browser never came back
    Cancelled,     // a newer sign-in or the user stopped it
    Refused,       // the provider or the identity service said no
    Network,       // no answer from the provider
    BadReply,      // an answer that could not be read
    NotSignedIn,
};

// A failure with a text fit for the sign-in page. The text never holds a token:
// what the provider said is reduced to its error code.
struct AuthError {
    AuthErrorCode code = AuthErrorCode::Refused;
    QString message;
};

QString errorCodeName(AuthErrorCode code);
// A provider's error code when it is a short word, or nothing: what a provider
// sends back is never shown whole, in case it echoes a token.
QString safeErrorCode(const QString &code);
// What a provider's refusal means, in Greek, for the codes that tell the user
// something ("access_denied": consent was not given); "" for any other. The
// code itself is the provider's English and is never shown.
QString refusalMeaning(const QString &code);
std::optional<AuthErrorCode> errorCodeFromName(const QString &name);

// Options of the default app. The project's identifiers and the OAuth client
// come from the user's settings, never from the source; every address is a
// setting too, so a local provider can stand in for Google's.
struct AuthOptions {
    QString apiKey;
    QString appId;
    QString messagingSenderId;
    QString projectId;
    QString authDomain;
    QString storageBucket;
    QString measurementId;
    QString oauthClientId;
    QString oauthClientSecret; // optional

    QString authorizationEndpoint = QStringLiteral("https://accounts.google.com/o/oauth2/v2/auth");
    QString tokenEndpoint = QStringLiteral("https://oauth2.googleapis.com/token");
    QString signInWithIdpEndpoint = QStringLiteral("https://identitytoolkit.googleapis.com/v1/accounts:signInWithIdp");
    QString secureTokenEndpoint = QStringLiteral("https://securetoken.googleapis.com/v1/token");

    // Empty: the system's URL handler. Otherwise a program (and its arguments)
    // that is given the authorization address as its last argument.
    QString browserCommand;
    QString loginHint;
    int loopbackPort = 0; // 0: any free port, else 1 to 65535
    int authorizationTimeoutSec = 300; // 1 to kLongestAuthorizationSec
    static constexpr int kLongestAuthorizationSec = 24 * 3600;
    // "system": the OS credential store; "none": never remember the sign-in.
    QString credentialStore = QStringLiteral("system");

    static AuthOptions fromJson(const QJsonObject &o);
    QJsonObject toJson() const;

    // The names of the settings that sign-in needs and that are empty.
    QStringList missingForSignIn() const;
    // Why sign-in cannot use a number among the settings (a port or a time-out
    // that is no whole number in its range, as written or as set), naming the
    // setting; "" when every one is usable. A number is never cut to fit.
    QString unusableNumbers() const;

    // The number settings given in a form that is no whole number in range,
    // each with its text as given.
    QList<QPair<QString, QString>> unreadableNumbers;
};

} // namespace orv::auth
