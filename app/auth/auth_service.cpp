/*
 * Keeps the signed-in user in step with the authentication kit and turns its channel replies into
 * results. Commands go out on the core and auth channels, while the user arrives in two ways, in
 * the answer to "listen" and in later messages on the state channel; both end in applyUser, the
 * one place that changes _user and announces it. Sign-in and sign-out do not touch _user
 * themselves, so callers should follow authStateChanged.
 */
#include "auth/auth_service.h"

#include "platform_channel.h"

#include <QJsonArray>
#include <QPointer>

namespace {

const QString kCoreChannel = QStringLiteral("orvanta/auth_core");
const QString kAuthChannel = QStringLiteral("orvanta/auth");
const QString kStateChannel = QStringLiteral("orvanta/auth/state");

AuthService *&installed()
{
    static AuthService *service = nullptr;
    return service;
}

// A value that is not an object, such as null or a missing key, means nobody is signed in. Within
// an object, a missing field becomes an empty string and the user still counts as signed in.
std::optional<AuthUser> userFrom(const QJsonValue &v)
{
    if (!v.isObject())
        return std::nullopt;
    const QJsonObject o = v.toObject();
    return AuthUser{o.value(QStringLiteral("uid")).toString(), o.value(QStringLiteral("email")).toString(),
                    o.value(QStringLiteral("displayName")).toString(), o.value(QStringLiteral("photoUrl")).toString()};
}

// Its text is what the sign-in page shows: Greek only, never the channel's
// method names.
Error channelError(const platform_channel::Reply &r)
{
    if (r.kind == platform_channel::Reply::Kind::NotImplemented)
        return Error(FailureKind::Plain, QStringLiteral("Η υπηρεσία σύνδεσης δεν είναι διαθέσιμη σε αυτή την εγκατάσταση."));
    return Error(FailureKind::Plain, r.errorMessage.isEmpty() ? QStringLiteral("Η σύνδεση απέτυχε.") : r.errorMessage);
}

} // namespace

AuthService &AuthService::instance()
{
    if (installed())
        return *installed();
    // Made on the first use without an installed service, and never deleted, so its destructor
    // does not run at exit.
    static ChannelAuthService *channel = new ChannelAuthService;
    return *channel;
}

// Changes only what instance() returns from now on. Connections made to the previous service stay
// with that one, so install before the users of the service connect.
void AuthService::setInstance(AuthService *service)
{
    installed() = service;
}

ChannelAuthService::ChannelAuthService()
{
    QPointer<ChannelAuthService> self(this);
    platform_channel::setHandler(kStateChannel, [self](const QString &method, const QJsonValue &args,
                                                       platform_channel::Responder respond) {
        if (self && method == QLatin1String("authStateChanged"))
            self->applyUser(args.toObject().value(QStringLiteral("user")));
        // Answers unknown methods too, and also when the service is gone, so the sender is not
        // left waiting for a reply.
        respond(platform_channel::Reply{platform_channel::Reply::Kind::Success, {}, {}, {}});
    });
}

ChannelAuthService::~ChannelAuthService()
{
    platform_channel::setHandler(kStateChannel, {});
}

void ChannelAuthService::applyUser(const QJsonValue &user)
{
    // Stored before the signal, so slots that call currentUser() see the new state. The signal is
    // sent even if the user is the same as before.
    _user = userFrom(user);
    emit authStateChanged();
}

QCoro::Task<Result<Unit>> ChannelAuthService::initializeApp(QJsonObject options)
{
    // The service may be destroyed while a call is awaited, so the later use of the object goes
    // through this guard. The options are taken by value, which keeps them alive in the coroutine
    // across the waits.
    QPointer<ChannelAuthService> self(this);
    QJsonObject args;
    args.insert(QStringLiteral("options"), options);
    const auto init = co_await platform_channel::call(kCoreChannel, QStringLiteral("initializeApp"), args);
    if (!init.ok())
        co_return channelError(init);
    // From here on the kit reports every change; this answer is the first state.
    const auto listen = co_await platform_channel::call(kAuthChannel, QStringLiteral("listen"));
    if (!listen.ok())
        co_return channelError(listen);
    if (self)
        self->applyUser(listen.result.toObject().value(QStringLiteral("user")));
    co_return Ok<Unit>{};
}

QCoro::Task<Result<Unit>> ChannelAuthService::signIn(AuthProvider provider)
{
    QJsonObject args;
    args.insert(QStringLiteral("providerId"), provider.providerId);
    args.insert(QStringLiteral("scopes"), QJsonArray::fromStringList(provider.scopes));
    const auto r = co_await platform_channel::call(kAuthChannel, QStringLiteral("signInWithProvider"), args);
    if (!r.ok())
        co_return channelError(r);
    co_return Ok<Unit>{};
}

// Does not wait and ignores the answer; a signIn that is under way still ends through its own
// reply.
void ChannelAuthService::cancelSignIn()
{
    platform_channel::invoke(kAuthChannel, QStringLiteral("cancelSignIn"), {}, [](const platform_channel::Reply &) {});
}

QCoro::Task<> ChannelAuthService::signOut()
{
    co_await platform_channel::call(kAuthChannel, QStringLiteral("signOut"));
}

QCoro::Task<std::optional<QString>> ChannelAuthService::accessToken()
{
    const auto r = co_await platform_channel::call(kAuthChannel, QStringLiteral("getAccessToken"));
    const QJsonValue token = r.result.toObject().value(QStringLiteral("token"));
    // A failed call, a token that is not text and an empty token all give nothing, so a returned
    // token is never empty.
    if (!r.ok() || !token.isString() || token.toString().isEmpty())
        co_return std::nullopt;
    co_return token.toString();
}

#include "moc_auth_service.cpp"
