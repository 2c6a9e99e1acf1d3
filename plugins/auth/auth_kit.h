#pragma once

#include "auth_types.h"
#include "credential_store.h"
#include "curl_transport.h"
#include "loopback_authorizer.h"

#include <QObject>
#include <qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace orv::auth {

struct SignInOutcome {
    std::optional<AuthUser> user;
    std::optional<AuthError> error;
};

// The authentication kit's default app: Google sign-in (authorization code with
// PKCE through the browser and a loopback redirect), sign-in to the identity
// service with Google's ID token, the signed-in state, token refresh, sign-out,
// and the remembered sign-in in the credential store.
class AuthKit : public QObject {
    Q_OBJECT
public:
    explicit AuthKit(std::shared_ptr<CredentialStore> store, QObject *parent = nullptr);
    ~AuthKit() override;

    // The one default app of the process (for the plug-ins).
    static AuthKit &defaultApp();

    // Replaces the browser (tests, the development run).
    void setBrowser(Browser browser) { _browser = std::move(browser); }

    // Takes the options and restores a remembered sign-in. Emits
    // authStateChanged once done, whatever the outcome.
    QCoro::Task<void> initializeApp(AuthOptions options);
    bool isInitialized() const { return _initialized; }
    const AuthOptions &options() const { return _options; }

    std::optional<AuthUser> currentUser() const;

    // The whole browser flow. The outcome's error text is fit for the user.
    QCoro::Task<SignInOutcome> signInWithGoogle(QStringList scopes);
    void cancelSignIn() { _authorizer.cancel(); }
    QCoro::Task<void> signOut();

    // The identity service's ID token, refreshed when it has expired; nothing
    // when there is no user or it cannot be had.
    QCoro::Task<std::optional<QString>> idToken(bool forceRefresh = false);
    // Google's access token for calls on the user's behalf, silently refreshed;
    // nothing when it cannot be had.
    QCoro::Task<std::optional<QString>> accessToken();

    // Whether the last sign-in was written to the credential store.
    bool remembered() const { return _remembered; }

    static QString recordKey(const QString &projectId);

signals:
    void authStateChanged();
    void idTokenChanged();

private:
    struct Session;

    QCoro::Task<void> persist();
    QCoro::Task<void> forget();
    void clearSession();
    qint64 nowMs() const;

    AuthOptions _options;
    bool _initialized = false;
    bool _remembered = false;
    std::shared_ptr<CredentialStore> _store;
    std::unique_ptr<Session> _session;
    CurlTransport _http;
    LoopbackAuthorizer _authorizer;
    Browser _browser;
};

} // namespace orv::auth
