/*
 * Connects two method channels to the process-wide AuthKit. A registration function builds its
 * channel object and hands it to the engine, and from then on calls arrive through the channel's
 * handler. Quick questions are answered on the spot, while calls that wait on the kit run as
 * detached coroutines that hold the shared result and answer through it at the end. Changes of the
 * signed-in state go the other way, from the kit's signal to the application, but only after it
 * has asked to listen.
 */
#include "auth_plugins.h"

#include "auth_kit.h"
#include "method_channel.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <qcorotask.h>

using orv::auth::AuthKit;

namespace {

QJsonValue userJson(const std::optional<orv::auth::AuthUser> &user)
{
    return user ? QJsonValue(user->toJson()) : QJsonValue(QJsonValue::Null);
}

// Runs a coroutine to its end without anyone awaiting it.
template <typename F>
void spawn(F f)
{
    // The closure is moved into the parameter of a lambda without captures, so it lives in the
    // coroutine's frame until the work ends. If fn were a temporary of the caller, its captures
    // would be gone after the first suspension. The discarded Task does not stop the coroutine.
    [](F fn) -> QCoro::Task<void> { co_await fn(); }(std::move(f));
}

struct AuthChannel {
    orv::plugin::MethodChannel channel;
    OrvMessengerRef messenger;
    // Set by the first "listen" and not reset for the life of this object.
    bool listening = false;
    // Kept because the connection's context object is the kit, not this object, so Qt does not
    // drop it when this object is destroyed.
    QMetaObject::Connection stateFollower;

    explicit AuthChannel(OrvMessengerRef m) : channel(m, QStringLiteral("orvanta/auth")), messenger(m)
    {
        AuthKit &kit = AuthKit::defaultApp();
        stateFollower = QObject::connect(&kit, &AuthKit::authStateChanged, &kit, [this] { sendState(); });
        channel.setHandler([this](const orv::channel::MethodCall &call, std::shared_ptr<orv::plugin::MethodResult> r) {
            handle(call, std::move(r));
        });
    }

    // The kit outlives an engine: it stops telling this one.
    ~AuthChannel() { QObject::disconnect(stateFollower); }

    void sendState()
    {
        // Nothing is lost by staying silent here: the reply to "listen" carries the state as it
        // stands at that moment.
        if (!listening)
            return;
        // The user is read when the signal arrives, and goes out as an explicit null when nobody
        // is signed in.
        const QByteArray bytes = orv::channel::encodeCall(
            QStringLiteral("authStateChanged"),
            QJsonObject{{QStringLiteral("user"), userJson(AuthKit::defaultApp().currentUser())}});
        OrvMessengerSend(messenger, "orvanta/auth/state", reinterpret_cast<const uint8_t *>(bytes.constData()),
                         size_t(bytes.size()), nullptr, nullptr);
    }

    // Each branch must answer the result once. It is shared so that a spawned coroutine can keep
    // it after this method has returned.
    void handle(const orv::channel::MethodCall &call, std::shared_ptr<orv::plugin::MethodResult> result)
    {
        AuthKit &kit = AuthKit::defaultApp();
        const QJsonObject args = call.args.toObject();
        if (call.method == QLatin1String("listen")) {
            listening = true;
            result->success(QJsonObject{{QStringLiteral("initialized"), kit.isInitialized()},
                                        {QStringLiteral("user"), userJson(kit.currentUser())}});
        } else if (call.method == QLatin1String("currentUser")) {
            result->success(QJsonObject{{QStringLiteral("user"), userJson(kit.currentUser())}});
        } else if (call.method == QLatin1String("signInWithProvider")) {
            const QString provider = args.value(QStringLiteral("providerId")).toString();
            // A missing providerId reads as an empty text and is refused here too.
            if (provider != QLatin1String("google.com")) {
                result->error(QStringLiteral("refused"), QStringLiteral("Ο πάροχος σύνδεσης δεν υποστηρίζεται."));
                return;
            }
            QStringList scopes;
            for (const auto &s : args.value(QStringLiteral("scopes")).toArray())
                scopes << s.toString();
            // Captures the kit and the result but not this, so the coroutine does not touch the
            // channel object after a suspension.
            spawn([&kit, scopes, result]() -> QCoro::Task<void> {
                const auto outcome = co_await kit.signInWithGoogle(scopes);
                if (outcome.error)
                    result->error(orv::auth::errorCodeName(outcome.error->code), outcome.error->message);
                else
                    result->success(QJsonObject{{QStringLiteral("user"), userJson(outcome.user)}});
            });
        } else if (call.method == QLatin1String("cancelSignIn")) {
            // This answers the cancel call alone; a sign-in under way still answers through its
            // own result.
            kit.cancelSignIn();
            result->success();
        } else if (call.method == QLatin1String("signOut")) {
            spawn([&kit, result]() -> QCoro::Task<void> {
                co_await kit.signOut();
                result->success();
            });
        } else if (call.method == QLatin1String("getIdToken")) {
            const bool force = args.value(QStringLiteral("forceRefresh")).toBool();
            spawn([&kit, force, result]() -> QCoro::Task<void> {
                // Having no token is a success with a null token, not an error, so the application
                // must test the value.
                const auto token = co_await kit.idToken(force);
                result->success(QJsonObject{{QStringLiteral("token"), token ? QJsonValue(*token) : QJsonValue()}});
            });
        } else if (call.method == QLatin1String("getAccessToken")) {
            spawn([&kit, result]() -> QCoro::Task<void> {
                const auto token = co_await kit.accessToken();
                result->success(QJsonObject{{QStringLiteral("token"), token ? QJsonValue(*token) : QJsonValue()}});
            });
        } else {
            result->notImplemented();
        }
    }
};

struct CoreChannel {
    orv::plugin::MethodChannel channel;

    explicit CoreChannel(OrvMessengerRef m) : channel(m, QStringLiteral("orvanta/auth_core"))
    {
        channel.setHandler([](const orv::channel::MethodCall &call, std::shared_ptr<orv::plugin::MethodResult> result) {
            if (call.method != QLatin1String("initializeApp")) {
                result->notImplemented();
                return;
            }
            // Reading the options does not fail: a missing "options" object leaves the defaults,
            // and an unusable number is set aside in the options.
            auto options = orv::auth::AuthOptions::fromJson(call.args.toObject().value(QStringLiteral("options")).toObject());
            // The options are copied into the closure because the call may be gone by the time the
            // kit resumes.
            spawn([options, result]() -> QCoro::Task<void> {
                co_await AuthKit::defaultApp().initializeApp(options);
                result->success();
            });
        });
    }
};

} // namespace

extern "C" void OrvAuthPluginRegisterWithRegistrar(OrvPluginRegistrarRef registrar)
{
    // The channel object is made on the heap and not moved afterwards, because its handler and its
    // signal connection both hold its this pointer.
    orv::plugin::keepWithEngine(registrar, std::make_unique<AuthChannel>(OrvPluginRegistrarGetMessenger(registrar)));
}

extern "C" void OrvAuthCorePluginRegisterWithRegistrar(OrvPluginRegistrarRef registrar)
{
    orv::plugin::keepWithEngine(registrar, std::make_unique<CoreChannel>(OrvPluginRegistrarGetMessenger(registrar)));
}
