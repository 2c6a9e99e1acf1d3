/*
 * Runs AuthKit's sign-in, refresh, sign-out and restart paths against a fake identity provider on
 * the loopback address, along with the failures each can meet. options() points the endpoints at
 * that provider, and makeKit() joins a credential store, a scripted browser and the options into a
 * kit ready for use. run() waits for a coroutine while the event loop keeps turning, which lets
 * the scripted browser act in the middle of a sign-in. The provider's counters then show whether a
 * token was reused or fetched again. The last tests call the transport and the reply readers
 * directly, without a kit.
 */
#include "auth_kit.h"
#include "auth_replies.h"
#include "curl_transport.h"
#include "fake_identity_provider.h"
#include "orv_json_bound.h"
#include "orv_user_text.h"
#include "support/closed_port.h"
#include "support/loopback_flood.h"

#include <QDirIterator>
#include <QJsonObject>
#include <QJsonValue>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>

#include <limits>
#include <thread>

using namespace orv::auth;

namespace {

// A browser that follows the consent page's redirect back to the loopback
// address, as a real one would once the user agreed; goBack, when given,
// makes that last request instead.
Browser followingBrowser(QNetworkAccessManager *nam, std::function<void(const QUrl &)> goBack = {})
{
    // The closure holds nam as a bare pointer and uses it after the call has returned, so the
    // manager must outlive any sign-in started with this browser.
    return [nam, goBack](const QUrl &url) {
        QNetworkRequest consent(url);
        // With redirects followed automatically, the request to the loopback address would be made
        // by Qt itself. Left manual, the Location header can be read and goBack can take over that
        // step.
        consent.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        consent.setRawHeader("Connection", "close");
        QNetworkReply *reply = nam->get(consent);
        // nam is the context object, so the handler is dropped if the manager goes first. The
        // reply is freed with deleteLater() because it is still emitting the signal that led here.
        QObject::connect(reply, &QNetworkReply::finished, nam, [nam, reply, goBack] {
            reply->deleteLater();
            const QUrl back = QUrl(QString::fromUtf8(reply->rawHeader("Location")));
            // A missing Location header gives an empty QUrl, which is not valid. Nothing is then
            // sent back, and the sign-in hears no more from this browser.
            if (!back.isValid())
                return;
            if (goBack)
                goBack(back);
            else
                QObject::connect(nam->get(QNetworkRequest(back)), &QNetworkReply::finished, nam, [] {});
        });
        // Returns before the consent page has answered; both requests complete later, from the
        // event loop that run() keeps turning.
        return true;
    };
}

// The wait runs a nested event loop rather than blocking the thread. The browser's requests and
// timers live on this same thread, so a blocking wait would stop them and the sign-in could not
// finish.
template <typename T>
T run(QCoro::Task<T> &&task)
{
    return QCoro::waitFor(std::move(task));
}
// For tasks that yield no value, this plain overload is preferred to the template on an equal
// match.
void run(QCoro::Task<> &&task)
{
    QCoro::waitFor(std::move(task));
}

// A server that takes a request and closes without a word: the transport
// library then says, in English, that the server returned nothing.
struct SilentServer {
    // The constructor's lambda captures this to reach the server, so the object has to stay where
    // it was built for as long as it listens.
    QTcpServer server;
    SilentServer()
    {
        // No port is given, so the system picks a free one; url() reads it back from serverPort().
        server.listen(QHostAddress::LocalHost);
        QObject::connect(&server, &QTcpServer::newConnection, &server, [this] {
            while (QTcpSocket *s = server.nextPendingConnection())
                QObject::connect(s, &QTcpSocket::readyRead, s, [s] {
                    // What has arrived is read before closing, because closing a socket with
                    // unread data can reset the connection, and the client would then report
                    // another error than an empty answer.
                    s->readAll();
                    s->disconnectFromHost();
                    s->deleteLater();
                });
        });
    }
    QString url(const QString &path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(server.serverPort()).arg(path); }
};

// An empty list gives false. An empty string among the tokens would match any text, since
// QString::contains() finds it everywhere.
bool containsAnyToken(const QString &text, const std::vector<std::string> &tokens)
{
    for (const auto &t : tokens)
        if (text.contains(QString::fromStdString(t)))
            return true;
    return false;
}

} // namespace

class TestAuthKit : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeIdentityProvider> idp;
    // Shared by the scripted browsers of all tests. As a member it outlives the kits, which are
    // locals of the test functions.
    QNetworkAccessManager nam;

    // Reads the current provider's address at each call, so it works only between init() and
    // cleanup(). The time-out of 10 s keeps a stuck sign-in from holding up the run.
    AuthOptions options() const
    {
        AuthOptions o;
        o.apiKey = QStringLiteral("test-api-key");
        o.projectId = QStringLiteral("orvanta-test");
        o.oauthClientId = QStringLiteral("client-1.apps.example");
        o.authorizationEndpoint = idp->base() + QStringLiteral("/authorize");
        o.tokenEndpoint = idp->base() + QStringLiteral("/token");
        o.signInWithIdpEndpoint = idp->base() + QStringLiteral("/v1/accounts:signInWithIdp");
        o.secureTokenEndpoint = idp->base() + QStringLiteral("/v1/token");
        o.authorizationTimeoutSec = 10;
        return o;
    }

    // initializeApp() has finished on return, including the restoring of a remembered sign-in. A
    // signal spy attached to the returned kit therefore misses what was emitted during the
    // restore; a test that needs it has to build its kit by hand.
    std::unique_ptr<AuthKit> makeKit(std::shared_ptr<CredentialStore> store, AuthOptions o)
    {
        auto kit = std::make_unique<AuthKit>(std::move(store));
        kit->setBrowser(followingBrowser(&nam));
        run(kit->initializeApp(std::move(o)));
        return kit;
    }

    const QStringList scopes{QStringLiteral("email"), QStringLiteral("profile")};

    // Sign-in with these options stops before any browser opens, as a setting
    // that is not usable, and its message names what.
    void refusedBeforeTheBrowser(const AuthOptions &o, const QString &mentions)
    {
        // A failed QVERIFY returns from this helper only, not from the test that called it, so
        // callers make it their last step.
        auto kit = makeKit(std::make_shared<MemoryCredentialStore>(), o);
        bool opened = false;
        // Replaces the browser that makeKit() set. The flag is captured by reference, which holds
        // because run() completes the sign-in before this function returns.
        kit->setBrowser([&opened](const QUrl &) {
            opened = true;
            return false;
        });
        const SignInOutcome outcome = run(kit->signInWithGoogle(scopes));
        QVERIFY(outcome.error);
        QCOMPARE(int(outcome.error->code), int(AuthErrorCode::NotConfigured));
        QVERIFY2(outcome.error->message.contains(mentions), qPrintable(outcome.error->message));
        QVERIFY(!opened);
        QVERIFY(!kit->currentUser());
    }

private slots:
    // Qt Test calls init() and cleanup() around each test function and around each of its data
    // rows, so faults, counters and issued tokens never carry over from one row to the next.
    void init() { idp = std::make_unique<FakeIdentityProvider>(); }
    // Runs after the test function has returned, when its local kits are already gone, so none of
    // them is left with a provider that has vanished.
    void cleanup() { idp.reset(); }

    void fullSignIn()
    {
        auto store = std::make_shared<MemoryCredentialStore>();
        auto kit = makeKit(store, options());
        QVERIFY(!kit->currentUser());
        // Attached after makeKit(), so the count of 1 below belongs to the sign-in alone.
        QSignalSpy changed(kit.get(), &AuthKit::authStateChanged);

        const SignInOutcome outcome = run(kit->signInWithGoogle(scopes));

        // The description may be evaluated even when the check passes, so it must not read the
        // message of an error that is absent.
        QVERIFY2(!outcome.error, qPrintable(outcome.error ? outcome.error->message : QString()));
        QVERIFY(kit->currentUser());
        QCOMPARE(kit->currentUser()->email, QStringLiteral("g.papadopoulos@orvanta.test"));
        QCOMPARE(kit->currentUser()->displayName, QStringLiteral("Γεώργιος Παπαδόπουλος"));
        QCOMPARE(kit->currentUser()->photoUrl, QStringLiteral("https://photos.example/p.png"));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(idp->exchanges.load(), 1);
        QVERIFY(kit->remembered());
        QCOMPARE(store->entries().size(), 1);
        // Fresh tokens are handed out without another round trip.
        const auto access = run(kit->accessToken());
        // The prefixes tell the provider's two kinds of token apart; handing out one in place of
        // the other would fail here or two lines below.
        QVERIFY(access && access->startsWith(QStringLiteral("g-at-")));
        const auto id = run(kit->idToken());
        QVERIFY(id && id->startsWith(QStringLiteral("f-id-")));
        // Both counters at 0 show that the tokens came from what the kit already held.
        QCOMPARE(idp->googleRefreshes.load(), 0);
        QCOMPARE(idp->identityRefreshes.load(), 0);
    }

    // "fault" selects the set-up in failedSignIn(), and an empty "mentions" leaves the wording
    // unchecked. Error codes travel as int so that the column needs no metatype of its own.
    void failedSignIn_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("mentions");
        QTest::newRow("consent refused") << "deny" << int(AuthErrorCode::Refused) << "δεν δόθηκε άδεια";
        QTest::newRow("code exchange refused") << "exchange" << int(AuthErrorCode::Refused) << "δεν είναι πια έγκυρη";
        QTest::newRow("token endpoint answers nothing") << "silent" << int(AuthErrorCode::Network) << "διακόπηκε";
        QTest::newRow("token endpoint unavailable") << "unavailable" << int(AuthErrorCode::Network) << "δεν απάντησε";
        QTest::newRow("identity reply not JSON") << "notjson" << int(AuthErrorCode::BadReply) << "";
        QTest::newRow("browser never comes back") << "noreturn" << int(AuthErrorCode::TimedOut) << "";
        // failedSignIn() overwrites the expected text of this row with the port number, which is
        // known only once the port has been bound.
        QTest::newRow("loopback port taken") << "port" << int(AuthErrorCode::PortInUse) << "PORT";
        QTest::newRow("no OAuth client in settings") << "noclient" << int(AuthErrorCode::NotConfigured)
                                                     << "oauthClientId";
        QTest::newRow("provider unreachable") << "down" << int(AuthErrorCode::Network) << "";
    }

    // A fault is planted in one of three places: flags on the provider, the options before
    // makeKit(), or the browser after it. Once the failure has been checked, the cause is removed
    // and the same kit has to sign in.
    void failedSignIn()
    {
        QFETCH(QString, fault);
        QFETCH(int, code);
        QFETCH(QString, mentions);
        auto store = std::make_shared<MemoryCredentialStore>();
        AuthOptions o = options();
        // Declared at function scope so that, in the "port" row, the port stays taken throughout
        // the failing sign-in, until the close() before the retry.
        QTcpServer squatter;
        if (fault == QLatin1String("deny"))
            idp->denyConsent = true;
        if (fault == QLatin1String("exchange"))
            idp->refuseExchange = true;
        if (fault == QLatin1String("notjson"))
            idp->signInNotJson = true;
        // Keeps the row short. The kit is not initialised again for this row, so its retry has to
        // complete within the same 1 s.
        if (fault == QLatin1String("noreturn"))
            o.authorizationTimeoutSec = 1;
        if (fault == QLatin1String("port")) {
            // Listening without a port number makes the system choose a free one. That same number
            // goes into the options, so the clash is certain.
            QVERIFY(squatter.listen(QHostAddress::LocalHost));
            o.loopbackPort = squatter.serverPort();
            mentions = QString::number(o.loopbackPort);
        }
        if (fault == QLatin1String("noclient"))
            o.oauthClientId.clear();
        const ClosedPort closed;
        if (fault == QLatin1String("down"))
            o.tokenEndpoint = closed.url(QStringLiteral("/token"));
        SilentServer silent;
        if (fault == QLatin1String("silent"))
            o.tokenEndpoint = silent.url(QStringLiteral("/token"));
        if (fault == QLatin1String("unavailable"))
            idp->exchangeStatus = 503;
        auto kit = makeKit(store, o);
        // This has to follow makeKit(), which sets a browser of its own. Returning true without
        // visiting the URL leaves the kit waiting until its time-out.
        if (fault == QLatin1String("noreturn"))
            kit->setBrowser([](const QUrl &) { return true; });

        const SignInOutcome outcome = run(kit->signInWithGoogle(scopes));

        QVERIFY(!outcome.user);
        QVERIFY(outcome.error);
        QCOMPARE(int(outcome.error->code), code);
        QVERIFY(!outcome.error->message.isEmpty());
        // Greek only: never the transport library's words, nor a provider's code.
        QVERIFY2(orv::greekThroughout(outcome.error->message), qPrintable(outcome.error->message));
        if (!mentions.isEmpty())
            QVERIFY2(outcome.error->message.contains(mentions), qPrintable(outcome.error->message));
        // Tokens issued before the failure, as in the row whose identity reply is not JSON, must
        // not show up in a message meant for the user.
        QVERIFY2(!containsAnyToken(outcome.error->message, idp->issuedTokens()), qPrintable(outcome.error->message));
        QVERIFY(!kit->currentUser());
        QVERIFY(store->entries().isEmpty());

        // The user can try again once the cause is gone.
        if (fault == QLatin1String("noclient"))
            return;
        // The "noclient" row has returned by now, since its cause lies in the options and not in
        // the provider. An exchangeStatus of 0 gives back the normal answer.
        idp->denyConsent = idp->refuseExchange = idp->signInNotJson = false;
        idp->exchangeStatus = 0;
        squatter.close();
        kit->setBrowser(followingBrowser(&nam));
        // In these two rows the bad token endpoint sits in the kit's own options, so they have to
        // be replaced. This also shows that a kit can be initialised a second time.
        if (fault == QLatin1String("down") || fault == QLatin1String("silent"))
            run(kit->initializeApp(options()));
        const SignInOutcome retry = run(kit->signInWithGoogle(scopes));
        QVERIFY2(!retry.error, qPrintable(retry.error ? retry.error->message : QString()));
        QVERIFY(kit->currentUser());
    }

    // Another program keeping the loopback port busy keeps no sign-in out,
    // from before the browser comes back until the end: two dozen
    // connections each sending a byte of a request that never ends every
    // 2 ms, or four dozen that send nothing and reconnect as soon as they
    // are closed while the browser writes its redirect 5 to 20 ms after it
    // has connected, as it does with nothing else on the port.
    void signInWhileAnotherProgramHoldsThePort_data()
    {
        QTest::addColumn<QString>("flood"); // "none", "trickle" or "silent"
        QTest::addColumn<int>("mayLose");   // sign-ins that may be lost
        QTest::newRow("nothing else on the port, the browser writing late") << QStringLiteral("none") << 0;
        QTest::newRow("24 connections trickling") << QStringLiteral("trickle") << 1;
        QTest::newRow("48 silent connections reconnecting, the browser writing late") << QStringLiteral("silent") << 0;
    }
    void signInWhileAnotherProgramHoldsThePort()
    {
        QFETCH(QString, flood);
        QFETCH(int, mayLose);
        // Each round has its own kit and its own flood, so one lost sign-in does not affect the
        // next.
        constexpr int kSignIns = 10;
        int taken = 0;
        QStringList lost;
        for (int i = 0; i < kSignIns; ++i) {
            AuthOptions o = options();
            o.authorizationTimeoutSec = 5;
            auto kit = makeKit(std::make_shared<MemoryCredentialStore>(), o);
            std::unique_ptr<LoopbackFlood> other;
            std::thread lateBrowser;
            // Spreads the delay evenly over the rounds in whole milliseconds: i = 0 gives 5, i = 4
            // gives 5 + 60 / 9 = 11, and i = 9 gives 5 + 135 / 9 = 20.
            const auto writeAfter = std::chrono::milliseconds(5 + 15 * i / (kSignIns - 1));
            // Beside the trickle the browser writes at once; otherwise a
            // moment after it has connected.
            const auto writesLate = [&lateBrowser, writeAfter](const QUrl &back) {
                // On a thread of its own, the delay in browserGet() does not stall the event loop
                // the sign-in depends on. The thread may be assigned once per round only, since
                // assigning over a joinable std::thread ends the program.
                lateBrowser = std::thread([back, writeAfter] {
                    browserGet(quint16(back.port()), back.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority), writeAfter);
                });
            };
            const Browser browser = flood == u"trickle" ? followingBrowser(&nam) : followingBrowser(&nam, writesLate);
            // The flood starts inside the browser callback because the loopback port is first
            // known here, from the consent URL.
            kit->setBrowser([this, flood, &other, browser](const QUrl &consent) {
                // The address is percent-encoded inside the query. Without full decoding, QUrl
                // would be given http%3A%2F%2F and so on, and would find no port in it.
                const QUrl back(QUrlQuery(consent).queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded));
                const auto port = quint16(back.port());
                if (flood == u"trickle")
                    other = LoopbackFlood::trickle(port, 24, std::chrono::milliseconds(2));
                else if (flood == u"silent")
                    other = LoopbackFlood::silent(port, 48);
                // The browser comes back once the port is full of the other program's connections.
                QTimer::singleShot(200, &nam, [browser, consent] { browser(consent); });
                // Returns at once, while the timer still holds its own copies of browser and
                // consent; the redirect follows about 200 ms later.
                return true;
            });
            const SignInOutcome outcome = run(kit->signInWithGoogle(scopes));
            // Destroying a joinable std::thread ends the program, so it is joined on success and
            // failure alike. There is none to join beside the trickle, or when the sign-in ended
            // before the redirect.
            if (lateBrowser.joinable())
                lateBrowser.join();
            // Comes after the join, so the other program's connections last until the browser has
            // finished.
            other.reset();
            if (!outcome.error && kit->currentUser())
                ++taken;
            else
                lost << (outcome.error ? outcome.error->message : QStringLiteral("no user"));
        }
        qInfo("%d of %d sign-ins completed", taken, kSignIns);
        // With mayLose at 1, nine of the ten sign-ins are enough; at 0 all ten must complete.
        QVERIFY2(taken >= kSignIns - mayLose,
                 qPrintable(QStringLiteral("%1 of %2 sign-ins completed; lost: %3").arg(taken).arg(kSignIns).arg(lost.join(QStringLiteral("; ")))));
    }

    // A number among the settings is taken whole and inside its range, or
    // sign-in stops and names the setting: a port past 16 bits is never
    // another port, nor a time-out past 32 bits the default one.
    void numberSettings_data()
    {
        // The value is a QJsonValue because a setting may arrive as text or as a JSON number, and
        // the rows try both.
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<qint64>("expected"); // -1: refused
        const QString port = QStringLiteral("loopbackPort");
        const QString timeout = QStringLiteral("authorizationTimeoutSec");
        QTest::newRow("port 0") << port << QJsonValue(QStringLiteral("0")) << qint64(0);
        QTest::newRow("port 65535") << port << QJsonValue(QStringLiteral("65535")) << qint64(65535);
        QTest::newRow("port as a number") << port << QJsonValue(8080) << qint64(8080);
        QTest::newRow("port with blanks") << port << QJsonValue(QStringLiteral(" 8080 ")) << qint64(8080);
        // An empty text counts as port 0, the same result as the first row, and not as an error.
        QTest::newRow("port left empty") << port << QJsonValue(QString()) << qint64(0);
        QTest::newRow("port 65536") << port << QJsonValue(QStringLiteral("65536")) << qint64(-1);
        QTest::newRow("port 73616 (8080 past 16 bits)") << port << QJsonValue(QStringLiteral("73616")) << qint64(-1);
        QTest::newRow("port as a number past 16 bits") << port << QJsonValue(73616) << qint64(-1);
        QTest::newRow("port 2^32 + 8080") << port << QJsonValue(QStringLiteral("4294975376")) << qint64(-1);
        // This is 2^64 + 8080, so arithmetic that wraps at 64 bits would turn it into the usable
        // port 8080.
        QTest::newRow("port past 64 bits") << port << QJsonValue(QStringLiteral("18446744073709559696")) << qint64(-1);
        QTest::newRow("negative port") << port << QJsonValue(QStringLiteral("-1")) << qint64(-1);
        QTest::newRow("port with a fraction") << port << QJsonValue(QStringLiteral("8080.5")) << qint64(-1);
        QTest::newRow("port as a real number") << port << QJsonValue(8080.5) << qint64(-1);
        QTest::newRow("port in words") << port << QJsonValue(QStringLiteral("οκτώ")) << qint64(-1);
        QTest::newRow("time-out 60") << timeout << QJsonValue(QStringLiteral("60")) << qint64(60);
        QTest::newRow("time-out of a day") << timeout << QJsonValue(QStringLiteral("86400")) << qint64(86400);
        QTest::newRow("time-out as a number") << timeout << QJsonValue(300) << qint64(300);
        // Zero is refused here although it is accepted for the port; the two settings have
        // different lower limits.
        QTest::newRow("time-out 0") << timeout << QJsonValue(QStringLiteral("0")) << qint64(-1);
        QTest::newRow("negative time-out") << timeout << QJsonValue(QStringLiteral("-5")) << qint64(-1);
        QTest::newRow("time-out past a day") << timeout << QJsonValue(QStringLiteral("86401")) << qint64(-1);
        // 4294967596 - 4294967296 = 300, so a cut to 32 bits would give a believable time-out.
        QTest::newRow("time-out 2^32 + 300") << timeout << QJsonValue(QStringLiteral("4294967596")) << qint64(-1);
        // One more than the largest qint64.
        QTest::newRow("time-out 2^63") << timeout << QJsonValue(QStringLiteral("9223372036854775808")) << qint64(-1);
        // Read as a real number this would be 1000, well inside the range; the text is refused for
        // its form.
        QTest::newRow("time-out with an exponent") << timeout << QJsonValue(QStringLiteral("1e3")) << qint64(-1);
    }
    void numberSettings()
    {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        QFETCH(qint64, expected);
        // Starts from a complete, working set, so the one key replaced below is the only thing
        // that can be at fault.
        QJsonObject given = options().toJson();
        given.insert(key, value);
        const AuthOptions o = AuthOptions::fromJson(given);
        if (expected >= 0) {
            // Both fields are widened to qint64 so that one comparison serves either key.
            QCOMPARE(qint64(key == QLatin1String("loopbackPort") ? o.loopbackPort : o.authorizationTimeoutSec), expected);
            return;
        }
        // For a refused value the fields of o are not examined; the refusal has to show at
        // sign-in, in a message that contains the key.
        refusedBeforeTheBrowser(o, key);
    }

    // Options made in code are held to the same range: the port is never cut
    // to its low 16 bits.
    void portPastSixteenBitsIsNotCut()
    {
        AuthOptions o = options();
        // Set directly, without fromJson(). Cut to 16 bits it would be 73616 - 65536 = 8080, a
        // port that works, so the error would go unnoticed.
        o.loopbackPort = 73616;
        refusedBeforeTheBrowser(o, QStringLiteral("73616"));
    }

    void refreshAfterExpiry()
    {
        // Set before the sign-in, because the tokens issued there must already carry this
        // lifetime.
        idp->tokenLifetime = 0; // everything it issues is already stale
        auto store = std::make_shared<MemoryCredentialStore>();
        auto kit = makeKit(store, options());
        QVERIFY(!run(kit->signInWithGoogle(scopes)).error);
        // A copy of the stored bytes, kept to show further down that the refreshes rewrote the
        // record.
        const QByteArray before = store->entries().value(AuthKit::recordKey(QStringLiteral("orvanta-test")));

        const auto id = run(kit->idToken());
        QVERIFY(id);
        // The two tokens are renewed separately: asking for the ID token raises this counter, and
        // the access token has its own below.
        QCOMPARE(idp->identityRefreshes.load(), 1);
        const auto access = run(kit->accessToken());
        QVERIFY(access);
        QCOMPARE(idp->googleRefreshes.load(), 1);
        // The renewed tokens are what is remembered.
        QVERIFY(store->entries().value(AuthKit::recordKey(QStringLiteral("orvanta-test"))) != before);

        // A refresh the service refuses for good ends the sign-in.
        idp->revokeRefresh = true;
        // Attached only now, so that the signal from the sign-in above is not counted with the one
        // that ends it.
        QSignalSpy changed(kit.get(), &AuthKit::authStateChanged);
        QVERIFY(!run(kit->idToken(true)));
        QVERIFY(!kit->currentUser());
        QCOMPARE(changed.count(), 1);
        QVERIFY(store->entries().isEmpty());
    }

    void accessTokenNoneWhenItCannotBeHad()
    {
        auto kit = makeKit(std::make_shared<MemoryCredentialStore>(), options());
        QVERIFY(!run(kit->accessToken())); // nobody signed in
        idp->tokenLifetime = 0;
        QVERIFY(!run(kit->signInWithGoogle(scopes)).error);
        idp->revokeRefresh = true;
        // Compare refreshAfterExpiry(): there a refused refresh of the ID token ends the sign-in,
        // while here the caller merely gets no access token and the user stays.
        QVERIFY(!run(kit->accessToken()));
        QVERIFY(kit->currentUser()); // Google refusing a refresh is not a sign-out
    }

    void signOut()
    {
        auto store = std::make_shared<MemoryCredentialStore>();
        auto kit = makeKit(store, options());
        QVERIFY(!run(kit->signInWithGoogle(scopes)).error);
        // Created after the sign-in, so the single signal expected below is that of signOut().
        QSignalSpy changed(kit.get(), &AuthKit::authStateChanged);

        run(kit->signOut());

        QVERIFY(!kit->currentUser());
        QCOMPARE(changed.count(), 1);
        QVERIFY(store->entries().isEmpty());
        QVERIFY(!run(kit->accessToken()));
        QVERIFY(!run(kit->idToken()));
        // A restart finds nobody.
        auto again = makeKit(store, options());
        QVERIFY(!again->currentUser());
    }

    void rememberedSignInRestoredAtStart()
    {
        auto store = std::make_shared<MemoryCredentialStore>();
        AuthUser before;
        {
            // The inner scope destroys this kit, so the store alone links it to the next one, as
            // after a restart of the program.
            auto kit = makeKit(store, options());
            QVERIFY(!run(kit->signInWithGoogle(scopes)).error);
            before = *kit->currentUser();
        }
        // Built by hand instead of with makeKit(), because the spy must be in place before
        // initializeApp() announces the restored user. No browser is set, as restoring needs none.
        auto kit = std::make_unique<AuthKit>(store);
        QSignalSpy changed(kit.get(), &AuthKit::authStateChanged);
        run(kit->initializeApp(options()));
        QCOMPARE(changed.count(), 1);
        QVERIFY(kit->currentUser());
        QCOMPARE(*kit->currentUser(), before);
        QVERIFY(run(kit->idToken()));
        QCOMPARE(idp->exchanges.load(), 1); // no second trip through the browser

        // Another project's record is not this one's sign-in.
        AuthOptions other = options();
        // The record's key is made from the project id, so the same store holds nothing under this
        // project's key.
        other.projectId = QStringLiteral("another-project");
        QVERIFY(!makeKit(store, other)->currentUser());
    }

    // A stored expiry far in the past must not wrap round into the future:
    // the token it belongs to is renewed, not handed out as fresh.
    void storedExpiryAtTheLowestTimeIsRenewed()
    {
        auto store = std::make_shared<MemoryCredentialStore>();
        const QString key = AuthKit::recordKey(QStringLiteral("orvanta-test"));
        {
            auto kit = makeKit(store, options());
            QVERIFY(!run(kit->signInWithGoogle(scopes)).error);
        }
        // The record is read and written back with the kit's own functions, so it stays well
        // formed and differs only in its expiry times.
        auto record = orv::auth::readSignInRecord(store->entries().value(key), QStringLiteral("orvanta-test"));
        QVERIFY(record);
        // Taking any margin from the lowest qint64 leaves its range: less 60, for example, it
        // would wrap round to 9223372036854775748, a time far in the future.
        record->idTokenExpiresAt = std::numeric_limits<qint64>::min();
        record->googleAccessExpiresAt = std::numeric_limits<qint64>::min();
        // Written before the next kit is made, since the record is read during initializeApp().
        run(store->write(key, orv::auth::writeSignInRecord(*record)));

        auto kit = makeKit(store, options());
        QVERIFY(kit->currentUser());
        QVERIFY(run(kit->idToken()));
        QCOMPARE(idp->identityRefreshes.load(), 1);
        QVERIFY(run(kit->accessToken()));
        QCOMPARE(idp->googleRefreshes.load(), 1);
    }

    void damagedRecordIsDropped()
    {
        auto store = std::make_shared<MemoryCredentialStore>();
        run(store->write(AuthKit::recordKey(QStringLiteral("orvanta-test")), QByteArray("not a record at all")));
        auto kit = makeKit(store, options());
        QVERIFY(!kit->currentUser());
        // The damaged record is removed as well as ignored, so the next start does not meet it
        // again.
        QVERIFY(store->entries().isEmpty());
    }

    void nothingRememberedWithoutCredentialStore_data()
    {
        QTest::addColumn<bool>("storeSetting");
        QTest::newRow("no store on the machine") << false;
        QTest::newRow("settings say none") << true;
    }

    void nothingRememberedWithoutCredentialStore()
    {
        QFETCH(bool, storeSetting);
        // The environment points at this empty directory before any kit is made, so a file found
        // in it later was written during the test.
        QTemporaryDir home;
        qputenv("HOME", home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toUtf8());
        qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/.local/share")).toUtf8());
        auto memory = std::make_shared<MemoryCredentialStore>();
        // In the first row the kit never receives the memory store, so the check that it stays
        // empty matters for the second row only.
        std::shared_ptr<CredentialStore> store =
            storeSetting ? std::shared_ptr<CredentialStore>(memory) : std::make_shared<UnavailableCredentialStore>();
        AuthOptions o = options();
        if (storeSetting)
            o.credentialStore = QStringLiteral("none");

        auto kit = makeKit(store, o);
        QVERIFY(!run(kit->signInWithGoogle(scopes)).error);
        QVERIFY(kit->currentUser()); // signed in for this run
        QVERIFY(!kit->remembered());
        QVERIFY(memory->entries().isEmpty());
        // Nothing written in clear anywhere in the user's folders either.
        QDirIterator it(home.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        // Finding no files at all passes too; what matters is that none of those present contains
        // an issued token.
        while (it.hasNext()) {
            QFile f(it.next());
            QVERIFY(f.open(QIODevice::ReadOnly));
            QVERIFY2(!containsAnyToken(QString::fromUtf8(f.readAll()), idp->issuedTokens()), qPrintable(f.fileName()));
        }
        auto restarted = makeKit(store, o);
        QVERIFY(!restarted->currentUser());
    }

    void plainHttpOnlyForLoopback_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("https") << "https://oauth2.googleapis.com/token" << true;
        QTest::newRow("loopback http") << "http://127.0.0.1:8080/dev-idp/token" << true;
        // Same scheme as the loopback row above, so the host alone decides.
        QTest::newRow("remote http") << "http://oauth2.example.org/token" << false;
        QTest::newRow("file") << "file:///etc/passwd" << false;
    }

    void plainHttpOnlyForLoopback()
    {
        QFETCH(QString, url);
        QFETCH(bool, allowed);
        QCOMPARE(CurlTransport::isAllowedUrl(QUrl(url)), allowed);
    }

    // A reply that never ends, fast or slowly, ends the exchange with a
    // transport error naming its bound, instead of filling memory or waiting.
    void transportBounds_data()
    {
        QTest::addColumn<int>("everyMs");
        QTest::addColumn<int>("chunkBytes");
        QTest::addColumn<QString>("named");
        // Chunks come without a pause, so the size bound is met first: 12 chunks make 196608
        // bytes, and the 13th brings 212992, past 200000.
        QTest::newRow("endless") << 0 << 16384 << QStringLiteral("200000 bytes");
        // One byte every 100 ms is about 10 bytes within the 1 s time-out, nowhere near the size
        // bound, so time has to end this one.
        QTest::newRow("trickling") << 100 << 1 << QStringLiteral("Timeout");
    }

    void transportBounds()
    {
        QFETCH(int, everyMs);
        QFETCH(int, chunkBytes);
        QFETCH(QString, named);
        httplib::Server server;
        const std::string chunk(std::size_t(chunkBytes), 'x');
        // The handlers run on the serving thread and use chunk and everyMs by reference; both stay
        // alive until serving.join().
        server.Post("/token", [&](const httplib::Request &, httplib::Response &res) {
            res.set_chunked_content_provider("application/json", [&](std::size_t, httplib::DataSink &sink) {
                std::this_thread::sleep_for(std::chrono::milliseconds(everyMs));
                // write() reports failure once the client has gone, and returning that ends the
                // otherwise endless reply. Without it the server could not stop, and the join
                // below would hang.
                return sink.write(chunk.data(), chunk.size());
            });
        });
        const int port = server.bind_to_any_port("127.0.0.1");
        std::thread serving([&server] { server.listen_after_bind(); });
        // Both bounds are static and so shared with other tests. They are put back before the
        // first check, because a failed check returns from the function at once.
        const int timeout = CurlTransport::timeoutSec();
        const qint64 cap = CurlTransport::replyCapBytes();
        CurlTransport::setTimeoutSec(1);
        CurlTransport::setReplyCapBytes(200000);
        CurlTransport transport;
        const HttpReply reply = run(transport.post(QUrl(QStringLiteral("http://127.0.0.1:%1/token").arg(port)),
                                                   "application/x-www-form-urlencoded", "grant_type=x"));
        CurlTransport::setTimeoutSec(timeout);
        CurlTransport::setReplyCapBytes(cap);
        // Stop and join also come before the checks: an early return with the thread still
        // joinable would end the program.
        server.stop();
        serving.join();
        // What arrived before the bound was reached is not passed on as a partial reply.
        QCOMPARE(reply.status, 0);
        QVERIFY(reply.body.isEmpty());
        QVERIFY2(reply.transportError.contains(named), qPrintable(reply.transportError));
    }

    // A token's lifetime as the token endpoint and the identity service state
    // it; one that no token has (beyond a year, negative, not a number) is
    // taken as the usual hour rather than pushed into the expiry time.
    void replyLifetime_data()
    {
        // The bytes are placed in the JSON as they stand, so the inner quotes decide between a
        // text and a number. An empty value leaves the field out.
        QTest::addColumn<QByteArray>("lifetime");
        QTest::addColumn<qint64>("seconds");
        QTest::newRow("number") << QByteArray("3599") << qint64(3599);
        QTest::newRow("text") << QByteArray("\"1800\"") << qint64(1800);
        QTest::newRow("expired") << QByteArray("0") << qint64(0);
        QTest::newRow("absent") << QByteArray() << qint64(3600);
        QTest::newRow("not a number") << QByteArray("\"soon\"") << qint64(3600);
        QTest::newRow("negative") << QByteArray("-60") << qint64(3600);
        // 365 days of 86400 s are 31536000 s; this is one second more.
        QTest::newRow("beyond a year") << QByteArray("31536001") << qint64(3600);
        QTest::newRow("beyond any integer") << QByteArray("3.4e72") << qint64(3600);
        QTest::newRow("text beyond any integer") << QByteArray("\"99999999999999999999\"") << qint64(3600);
    }

    void replyLifetime()
    {
        QFETCH(QByteArray, lifetime);
        QFETCH(qint64, seconds);
        // The token endpoint and the identity service name the field differently, so the key is a
        // parameter. With "expires_in" and 3599 the body ends in ,"expires_in":3599}.
        const auto with = [&](const char *key) {
            QByteArray body = R"({"localId":"u1","idToken":"t","refreshToken":"r")";
            if (!lifetime.isEmpty())
                body += QByteArray(",\"") + key + "\":" + lifetime;
            return body + "}";
        };
        const auto token = readTokenReply(with("expires_in"));
        QVERIFY(token);
        QCOMPARE(token->expiresIn, seconds);
        const auto account = readAccountReply(with("expiresIn"));
        QVERIFY(account);
        QCOMPARE(account->expiresIn, seconds);
    }

    // A reply nested deeper than the client's bound on JSON is not read, as
    // any malformed reply; one at the bound is.
    void replyNesting_data()
    {
        QTest::addColumn<int>("depth");
        QTest::addColumn<bool>("read");
        QTest::newRow("at the bound") << orv::kJsonMaxDepth << true;
        QTest::newRow("one past it") << orv::kJsonMaxDepth + 1 << false;
        QTest::newRow("past Qt's own bound") << 1025 << false;
    }

    void replyNesting()
    {
        QFETCH(int, depth);
        QFETCH(bool, read);
        // The reply's object is the outermost level.
        const QByteArray deep = QByteArray(depth - 1, '[') + QByteArray(depth - 1, ']');
        // Carries the field names of both kinds of reply, so the same bytes can be given to both
        // readers and only the depth decides.
        const QByteArray tokens = R"({"localId":"u1","idToken":"t","refreshToken":"r","id_token":"t","extra":)" + deep + "}";
        QCOMPARE(readTokenReply(tokens).has_value(), read);
        QCOMPARE(readAccountReply(tokens).has_value(), read);
        // An error reply that is too deep yields an empty code, even though its "error" field
        // comes before the nested part.
        QCOMPARE(replyErrorCode(R"({"error":"invalid_grant","extra":)" + deep + "}"),
                 read ? QStringLiteral("invalid_grant") : QString());
    }
};

// The moc output is included below because a Q_OBJECT class declared in a .cpp file needs its
// generated code in the same translation unit.
QTEST_MAIN(TestAuthKit)
#include "tst_authkit.moc"
