#include "support/closed_port.h"
#include "support/test_support.h"
#include "utils/http_client.h"

#include <QHttpMultiPart>
#include <QTest>

class TestHttpClient : public QObject {
    Q_OBJECT
    std::unique_ptr<FixtureServer> server;

    QUrl url(const char *path) const { return QUrl(server->baseUrl() + path); }

private Q_SLOTS:
    void init()
    {
        server = std::make_unique<FixtureServer>();
        server->on("GET", "/ping", FixtureServer::Reply::json("{}"));
        server->on("POST", "/ping", FixtureServer::Reply::json("{}"));
        StaffManager::instance().clear();
    }

    void emptyEmailBeforeSignIn()
    {
        await(httpClient().get(url("/ping")));
        const auto r = *server->lastRequest();
        QVERIFY(r.hasHeader("X-USER-EMAIL"));
        QCOMPARE(r.header("X-USER-EMAIL"), QByteArray());
        QCOMPARE(r.header("X-VERSION"), QByteArray("2.2.30"));
    }

    void identityIsReadAtSendTime()
    {
        signInAs("nurse", "nurse@example.org");
        await(httpClient().get(url("/ping")));
        QCOMPARE(server->lastRequest()->header("X-USER-EMAIL"), QByteArray("nurse@example.org"));
        StaffManager::instance().clear();
        await(httpClient().get(url("/ping")));
        QCOMPARE(server->lastRequest()->header("X-USER-EMAIL"), QByteArray());
    }

    void callersHeadersReplacedInAnyCase_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::newRow("exact") << QByteArray("X-USER-EMAIL");
        QTest::newRow("lower") << QByteArray("x-user-email");
        QTest::newRow("mixed version") << QByteArray("x-Version");
    }
    void callersHeadersReplacedInAnyCase()
    {
        QFETCH(QByteArray, name);
        signInAs("doc", "doc@example.org");
        await(httpClient().post(url("/ping"), {{name, "forged"}, {"Content-Type", "application/json"}}, "{}"));
        const auto r = *server->lastRequest();
        int emails = 0, versions = 0;
        for (const auto &[n, v] : r.headers) {
            QVERIFY2(v != "forged", n.constData());
            emails += n.compare("X-USER-EMAIL", Qt::CaseInsensitive) == 0;
            versions += n.compare("X-VERSION", Qt::CaseInsensitive) == 0;
        }
        QCOMPARE(emails, 1);
        QCOMPARE(versions, 1);
        QCOMPARE(r.header("X-USER-EMAIL"), QByteArray("doc@example.org"));
    }

    void multipartCarriesBothHeaders()
    {
        signInAs("doc", "doc@example.org");
        server->on("POST", "/upload", FixtureServer::Reply::json("{}"));
        auto *parts = new QHttpMultiPart(QHttpMultiPart::FormDataType);
        QHttpPart field;
        field.setHeader(QNetworkRequest::ContentDispositionHeader, "form-data; name=\"data\"");
        field.setBody("{}");
        parts->append(field);
        QNetworkRequest request(url("/upload"));
        request.setRawHeader("x-user-email", "forged");
        const auto reply = await(httpClient().send(request, parts));
        QCOMPARE(reply.statusCode, 200);
        const auto r = *server->lastRequest();
        QCOMPARE(r.header("X-USER-EMAIL"), QByteArray("doc@example.org"));
        QCOMPARE(r.header("X-VERSION"), QByteArray("2.2.30"));
        QVERIFY(r.body.contains("form-data; name=\"data\""));
    }

    void statusesAreReturnedUninterpreted_data()
    {
        QTest::addColumn<int>("status");
        QTest::newRow("412") << 412;
        QTest::newRow("500") << 500;
        QTest::newRow("204") << 204;
    }
    void statusesAreReturnedUninterpreted()
    {
        QFETCH(int, status);
        server->on("GET", "/s", FixtureServer::Reply::text(status == 204 ? "" : "body", "text/plain", status));
        const auto reply = await(httpClient().get(url("/s")));
        QCOMPARE(reply.statusCode, status);
    }

    void redirectIsNotFollowed()
    {
        FixtureServer other;
        other.on("GET", "/target", FixtureServer::Reply::json("{}"));
        FixtureServer::Reply moved = FixtureServer::Reply::withStatus(302);
        moved.headers = {{"Location", (other.baseUrl() + "/target").toUtf8()}};
        server->on("GET", "/moved", moved);
        signInAs("doc", "doc@example.org");
        const auto reply = await(httpClient().get(url("/moved")));
        QCOMPARE(reply.statusCode, 302);
        QVERIFY(other.requests().empty());
    }

    void droppedConnectionIsTransportFailure()
    {
        FixtureServer::Reply drop;
        drop.drop = true;
        server->on("GET", "/drop", drop);
        try {
            await(httpClient().get(url("/drop")));
            QFAIL("no failure");
        } catch (const OVFailure &f) {
            QCOMPARE(f.kind(), FailureKind::Transport);
            // The request reached the backend: never called "no connection".
            QVERIFY(f.cause() != TransportCause::NoConnection);
            QVERIFY(!Error::fromFailure(f).isNoConnection());
        }
    }

    void silentServerTimesOut()
    {
        const int saved = OVHttpClient::inactivityTimeoutMs();
        OVHttpClient::setInactivityTimeoutMs(300);
        FixtureServer::Reply slow = FixtureServer::Reply::json("{}");
        slow.delayMs = 3000;
        server->on("GET", "/slow", slow);
        QElapsedTimer t;
        t.start();
        try {
            await(httpClient().get(url("/slow")));
            OVHttpClient::setInactivityTimeoutMs(saved);
            QFAIL("no failure");
        } catch (const OVFailure &f) {
            OVHttpClient::setInactivityTimeoutMs(saved);
            QCOMPARE(f.kind(), FailureKind::Transport);
            QCOMPARE(f.cause(), TransportCause::TimedOut);
            QVERIFY(t.elapsed() < 2500);
        }
    }

    // A request still on its way when its client goes (with the application)
    // fails at once instead of waiting, and leaking, for ever.
    void requestInFlightEndsWithItsClient()
    {
        FixtureServer::Reply slow = FixtureServer::Reply::json("{}");
        slow.delayMs = 3000;
        server->on("GET", "/slow", slow);
        auto client = std::make_unique<OVHttpClient>();
        std::optional<FailureKind> failed;
        bool answered = false;
        auto caller = [](OVHttpClient *c, QUrl u, bool *answered, std::optional<FailureKind> *failed) -> QCoro::Task<> {
            const HttpHeaders none;
            try {
                const HttpResponse r = co_await c->get(u, none);
                *answered = r.statusCode != 0;
            } catch (const OVFailure &f) {
                *failed = f.kind();
            }
        };
        auto task = caller(client.get(), url("/slow"), &answered, &failed);
        QTRY_VERIFY(server->lastRequest().has_value());
        QCOMPARE(OVHttpClient::pending(), 1);
        client.reset();
        QVERIFY(task.isReady());
        QVERIFY(!answered);
        QCOMPARE(failed, std::optional<FailureKind>(FailureKind::Transport));
        QCOMPARE(OVHttpClient::pending(), 0);
    }

    void closedPortIsTransportFailure()
    {
        const ClosedPort closed;
        try {
            await(httpClient().get(QUrl(closed.url(QStringLiteral("/x")))));
            QFAIL("no failure");
        } catch (const OVFailure &f) {
            QCOMPARE(f.kind(), FailureKind::Transport);
            QCOMPARE(f.cause(), TransportCause::NoConnection);
            QVERIFY(Error::fromFailure(f).isNoConnection());
        }
    }

    void reasonPhraseIsKept_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("sent");
        QTest::addColumn<QString>("phrase");
        QTest::newRow("500 usual") << 500 << QByteArray() << QStringLiteral("Internal Server Error");
        QTest::newRow("599 own") << 599 << QByteArray("Barcode Unreadable") << QStringLiteral("Barcode Unreadable");
        QTest::newRow("201") << 201 << QByteArray() << QStringLiteral("Created");
    }

    void reasonPhraseIsKept()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, sent);
        QFETCH(QString, phrase);
        auto reply0 = FixtureServer::Reply::withStatus(status);
        reply0.reason = sent;
        server->on("GET", "/r", reply0);
        const auto reply = await(httpClient().get(url("/r")));
        QCOMPARE(reply.statusCode, status);
        QCOMPARE(reply.reasonPhrase, phrase);
    }
};

QTEST_GUILESS_MAIN(TestHttpClient)
#include "tst_http_client.moc"
