#pragma once

#include "auth/auth_service.h"

#include <qcorotimer.h>

#include <chrono>
#include <optional>
#include <stdexcept>

// A sign-in service whose account and silent token the test sets. Sign-in and
// sign-out do nothing: the tests that use it start signed in, or not at all.
class ScriptedAuth : public AuthService {
public:
    std::optional<AuthUser> user;
    std::optional<QString> token;
    bool tokenFails = false;
    // While set, a request for the token waits (a slow silent sign-in); it
    // is answered with the token of the moment it is let go.
    bool tokenHeld = false;
    int tokenRequests = 0;

    ScriptedAuth() = default;
    explicit ScriptedAuth(std::optional<AuthUser> account, std::optional<QString> silentToken = std::nullopt)
        : user(std::move(account)), token(std::move(silentToken))
    {
    }

    QCoro::Task<Result<Unit>> initializeApp(QJsonObject) override { co_return makeOk(Unit{}); }
    std::optional<AuthUser> currentUser() const override { return user; }
    QCoro::Task<Result<Unit>> signIn(AuthProvider) override { co_return makeOk(Unit{}); }
    void cancelSignIn() override {}
    QCoro::Task<> signOut() override { co_return; }
    QCoro::Task<std::optional<QString>> accessToken() override
    {
        ++tokenRequests;
        while (tokenHeld)
            co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        if (tokenFails)
            throw std::runtime_error("silent sign-in failed");
        co_return token;
    }
};

// The development backend's doctor, whose name the remark and note lines carry.
inline AuthUser backendDoctor(const QString &uid = QStringLiteral("uid-1"))
{
    return AuthUser{uid, QStringLiteral("g.papadopoulos@orvanta.test"), QStringLiteral("Γεώργιος Παπαδόπουλος"), QString()};
}
