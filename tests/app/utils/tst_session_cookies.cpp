// The shared client keeps nothing of one reply for the next request: a
// cookie the backend sets would otherwise go out with the next account's
// requests.

#include "support/test_support.h"

#include "utils/http_client.h"

#include <QTest>

class TestSessionCookies : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { StaffManager::instance().clear(); }

    // The backend's cookie stays with the reply that set it: the next request,
    // whoever sends it, carries none.
    void cookiesAreNotKept()
    {
        FixtureServer server;
        Config::overrideHost(server.baseUrl());
        signInAs(QStringLiteral("dpapadopoulos"));
        FixtureServer::Reply withCookie = FixtureServer::Reply::json("{}");
        withCookie.headers.append({QByteArrayLiteral("Set-Cookie"), QByteArrayLiteral("SESSION=a1b2; Path=/")});
        server.on("GET", "/first", withCookie);
        server.on("GET", "/second", FixtureServer::Reply::json("{}"));
        const QUrl base(server.baseUrl());
        await(httpClient().get(base.resolved(QUrl(QStringLiteral("/first")))));
        signInAs(QStringLiteral("mpapadaki"), QStringLiteral("m.papadaki@example.org"));
        await(httpClient().get(base.resolved(QUrl(QStringLiteral("/second")))));
        const auto second = server.requestsTo("/second");
        QCOMPARE(second.size(), size_t(1));
        QVERIFY2(!second.front().hasHeader("Cookie"), second.front().header("Cookie").constData());
    }
};

QTEST_MAIN(TestSessionCookies)
#include "tst_session_cookies.moc"
