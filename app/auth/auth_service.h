#pragma once

#include "utils/result.h"

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>
#include <qcorotask.h>

#include <optional>

// The signed-in account as the authentication service reports it.
struct AuthUser {
    QString uid;
    QString email;
    QString displayName;
    QString photoUrl;
};

// A sign-in provider of the sign-in page.
struct AuthProvider {
    QString providerId;
    QString clientId;
    QStringList scopes;
};

// The application's side of the authentication kit: the state of the default
// app (who is signed in), sign-in through a provider, sign-out and the silent
// access token. The real one talks to the kit's plug-ins over their channels;
// tests put a fake in its place.
class AuthService : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Initialises the default app with the options from the settings.
    virtual QCoro::Task<Result<Unit>> initializeApp(QJsonObject options) = 0;
    virtual std::optional<AuthUser> currentUser() const = 0;
    // Runs the provider's whole sign-in; the error's text is meant for the user.
    // Success is followed by authStateChanged.
    virtual QCoro::Task<Result<Unit>> signIn(AuthProvider provider) = 0;
    virtual void cancelSignIn() = 0;
    virtual QCoro::Task<> signOut() = 0;
    // Google's access token for the calls made on the user's behalf, or nothing
    // when it cannot be had.
    virtual QCoro::Task<std::optional<QString>> accessToken() = 0;

    // The service in use (the channel-backed one unless a test installed its own).
    static AuthService &instance();
    // Installs service (not owned); null restores the default.
    static void setInstance(AuthService *service);

Q_SIGNALS:
    // Every change of the signed-in state, including the first report.
    void authStateChanged();
};

// Over the kit's channels "orvanta/auth_core", "orvanta/auth" and the state
// stream "orvanta/auth/state".
class ChannelAuthService : public AuthService {
    Q_OBJECT
public:
    ChannelAuthService();
    ~ChannelAuthService() override;

    QCoro::Task<Result<Unit>> initializeApp(QJsonObject options) override;
    std::optional<AuthUser> currentUser() const override { return _user; }
    QCoro::Task<Result<Unit>> signIn(AuthProvider provider) override;
    void cancelSignIn() override;
    QCoro::Task<> signOut() override;
    QCoro::Task<std::optional<QString>> accessToken() override;

private:
    void applyUser(const QJsonValue &user);

    std::optional<AuthUser> _user;
};
