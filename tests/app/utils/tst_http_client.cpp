#include "support/closed_port.h"
#include "support/peak_memory.h"
#include "support/test_support.h"
#include "ui/core/ui/round_photo.h"
#include "ui/core/widgets/ov_error.h"
#include "utils/http_client.h"

#include <QHttpMultiPart>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>

#include <tuple>

namespace {

// How the backend fails a request.
enum class Fault {
    Withheld,  // reads it, and sends nothing back until long after the time-out
    Dropped,   // reads it, and closes the connection without a reply
    Truncated, // answers with headers and half the body, then closes
    Refused,   // nothing listens: the request never leaves
};

// Sends a request of a method ("multipart" is an upload, a POST) with the
// body wherever the method has one.
QCoro::Task<HttpResponse> sendAs(const QByteArray &method, const QUrl &url, const QByteArray &body = "{\"visit\":1}")
{
    QNetworkRequest request(url);
    if (method == "multipart") {
        auto *parts = new QHttpMultiPart(QHttpMultiPart::FormDataType);
        QHttpPart field;
        field.setHeader(QNetworkRequest::ContentDispositionHeader, "form-data; name=\"data\"");
        field.setBody(body);
        parts->append(field);
        return httpClient().send(SessionScope(), request, parts);
    }
    if (method == "GET" || method == "HEAD")
        return httpClient().send(SessionScope(), method, request);
    if (method == "query")
        return httpClient().postQuery(url, {{"Content-Type", "application/json"}}, body);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    return httpClient().send(SessionScope(), method, request, body);
}

// The account photos' own network manager: a GET that is no request of the
// shared client, held to the same bounds.
const QByteArray kPhoto = QByteArrayLiteral("photo");

// A photo's reply once it has finished; nullptr when it never did.
std::unique_ptr<QNetworkReply> fetchedPhoto(const QUrl &url)
{
    std::unique_ptr<QNetworkReply> reply(round_photo::fetch(QNetworkRequest(url)));
    QSignalSpy finished(reply.get(), &QNetworkReply::finished);
    if (!reply->isFinished() && !finished.wait(120000))
        return nullptr;
    return reply;
}

// The pseudo-methods "multipart" (an upload) and "query" (a POST that only
// reads) go out as POST.
QByteArray wireMethod(const QByteArray &method)
{
    if (method == kPhoto)
        return QByteArrayLiteral("GET");
    return method == "multipart" || method == "query" ? QByteArrayLiteral("POST") : method;
}

bool isWrite(const QByteArray &method)
{
    return method != "GET" && method != "HEAD" && method != "query" && method != kPhoto;
}

// The inactivity time-out for as long as this lives.
struct InactivityTimeout {
    const int saved = OVHttpClient::inactivityTimeoutMs();
    explicit InactivityTimeout(int ms) { OVHttpClient::setInactivityTimeoutMs(ms); }
    ~InactivityTimeout() { OVHttpClient::setInactivityTimeoutMs(saved); }
};

// The size cap and the deadline of every reply, for as long as this lives.
struct ReplyBounds {
    const qint64 savedCap = OVHttpClient::replyCapBytes();
    const int savedDeadline = OVHttpClient::deadlineMs();
    ReplyBounds(qint64 cap, int deadlineMs)
    {
        OVHttpClient::setReplyCapBytes(cap);
        OVHttpClient::setDeadlineMs(deadlineMs);
    }
    ~ReplyBounds()
    {
        OVHttpClient::setReplyCapBytes(savedCap);
        OVHttpClient::setDeadlineMs(savedDeadline);
    }
};

// How a reply that came answers a request, after the backend had it.
enum class Answer {
    ServerError,    // 500: the backend refused, and said so
    BadGateway,     // 502 from a gateway that lost the backend
    GatewayTimeout, // 504 likewise
    Cut,            // 200 with half the body of the length it declared
    // 200 with a gzip-compressed body cut halfway through the length it
    // declared, and one cut where the connection closed, no length declared
    CutCompressed,
    CutCompressedUnframed,
    PastCap,        // 200 whose body outgrows the size cap as it comes
    Uninflatable,   // 200 whose compressed body cannot be inflated
    // 200 whose compressed body goes on for ever and cannot be inflated as a
    // whole: Qt's complaint comes at once, but the reply stays open.
    EndlessUninflatable,
};

// How a reply tests its bounds.
enum class Shape {
    AtCap,    // a complete reply of exactly the cap
    PastCap,  // a complete reply one byte longer, its length declared
    Endless,  // a stream that never ends, 16 KB a millisecond
    Trickle,  // a stream that never ends, a few bytes at a time: never silent
};

// A compressed body as it comes on the wire, and what it inflates to.
enum class Compressed {
    EmptyGzipMembers,       // empty gzip members, one after another, without end
    EmptyStoredBlocks,      // a zlib stream of empty stored blocks, without end
    GzipBomb,               // a few hundred bytes that inflate past the cap
    MembersThenJson,        // a hundred empty gzip members, then one with the JSON
    Deflated,               // the JSON as an ordinary zlib stream
};

// The lengths a reply's headers give, each a "Content-Length" line, and
// whether they give its body one length: the body is then taken whole.
struct BodyLengths {
    QList<QByteArray> lines;
    bool oneNumber = false;
};

} // namespace

Q_DECLARE_METATYPE(BodyLengths)

class TestHttpClient : public QObject {
    Q_OBJECT
    std::unique_ptr<FixtureServer> server;

    QUrl url(const char *path) const { return QUrl(server->baseUrl() + path); }

    // A request's reply, or the failure it met instead.
    struct Outcome {
        std::optional<HttpResponse> answered;
        std::optional<OVFailure> failed;
    };
    static Outcome outcomeOf(QCoro::Task<HttpResponse> &&task)
    {
        Outcome out;
        try {
            out.answered = await(std::move(task));
        } catch (const OVFailure &f) {
            out.failed = f;
        }
        return out;
    }

    // The failure a request met, or none when it was answered.
    static std::optional<OVFailure> failureOf(QCoro::Task<HttpResponse> &&task)
    {
        try {
            await(std::move(task));
        } catch (const OVFailure &f) {
            return f;
        }
        return std::nullopt;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Qt offers HTTP/2 over plain HTTP too, by an Upgrade header on a
        // request without a body, once this is set; read at the first request.
        qputenv("QT_NETWORK_H2C_ALLOWED", "1");
    }

    void init()
    {
        server = std::make_unique<FixtureServer>();
        server->on("GET", "/ping", FixtureServer::Reply::json("{}"));
        server->on("POST", "/ping", FixtureServer::Reply::json("{}"));
        StaffManager::instance().clear();
        // The backend the client works for: a write goes to no other.
        Config::overrideHost(server->baseUrl());
    }

    // A write taken under one session leaves only while that session lasts,
    // and only for its backend: once the environment switched, or another
    // account signed in, whatever the write awaited since, nothing is sent,
    // and the failure says that the connection or the environment changed.
    void aWriteLeavesUnderItsSession_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("end");
        for (const QByteArray &method : {QByteArrayLiteral("POST"), QByteArrayLiteral("PUT"), QByteArrayLiteral("DELETE"),
                                         QByteArrayLiteral("multipart")})
            for (const QString &end : {QStringLiteral("environment"), QStringLiteral("account"), QStringLiteral("address")})
                QTest::addRow("%s, %s", method.constData(), qPrintable(end)) << method << end;
    }
    void aWriteLeavesUnderItsSession()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, end);
        FixtureServer other;
        signInAs("doc", "doc@example.org");
        const SessionScope session;
        QUrl target = url("/ping");
        if (end == u"environment")
            Config::overrideHost(other.baseUrl());
        else if (end == u"account")
            endSession(QStringLiteral("account"), QString());
        else
            target = QUrl(other.baseUrl() + QStringLiteral("/ping"));
        QNetworkRequest request(target);
        std::optional<OVFailure> failed;
        if (method == "multipart") {
            auto *parts = new QHttpMultiPart(QHttpMultiPart::FormDataType);
            QHttpPart field;
            field.setHeader(QNetworkRequest::ContentDispositionHeader, "form-data; name=\"data\"");
            field.setBody("{}");
            parts->append(field);
            failed = failureOf(httpClient().send(session, request, parts));
        } else {
            failed = failureOf(httpClient().send(session, method, request, "{}"));
        }
        QVERIFY(failed);
        QCOMPARE(failed->kind(), FailureKind::Plain);
        QCOMPARE(failed->message(), SessionScope::kChangedText);
        QVERIFY(!Error::fromFailure(*failed).outcomeUnknown());
        QCOMPARE(server->requests().size(), size_t(0));
        QCOMPARE(other.requests().size(), size_t(0));
        QCOMPARE(OVHttpClient::pending(), 0);
    }

    // The identity a write carries is its session's, even when the record of
    // the signed-in member is replaced by the same account's (a re-read).
    void aWriteCarriesItsSessionsIdentity()
    {
        signInAs("doc", "Doc@Example.org");
        const SessionScope session;
        signInAs("doc2", "doc@example.org");
        QVERIFY(session.isCurrent());
        await(httpClient().post(session, url("/ping"), {{"Content-Type", "application/json"}}, "{}"));
        QCOMPARE(server->lastRequest()->header("X-USER-EMAIL"), QByteArray("Doc@Example.org"));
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
        await(httpClient().post(SessionScope(), url("/ping"), {{name, "forged"}, {"Content-Type", "application/json"}}, "{}"));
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
        const auto reply = await(httpClient().send(SessionScope(), request, parts));
        QCOMPARE(reply.statusCode, 200);
        const auto r = *server->lastRequest();
        QCOMPARE(r.header("X-USER-EMAIL"), QByteArray("doc@example.org"));
        QCOMPARE(r.header("X-VERSION"), QByteArray("2.2.30"));
        QVERIFY(r.body.contains("form-data; name=\"data\""));
    }

    void statusesAreReturnedUninterpreted_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<int>("status");
        for (const QByteArray &method : {QByteArrayLiteral("GET"), QByteArrayLiteral("POST"), QByteArrayLiteral("multipart")})
            for (const int status : {412, 500, 204, 401})
                QTest::addRow("%s %d", method.constData(), status) << method << status;
    }
    void statusesAreReturnedUninterpreted()
    {
        QFETCH(QByteArray, method);
        QFETCH(int, status);
        FixtureServer::Reply reply0 = FixtureServer::Reply::text(status == 204 ? "" : "body", "text/plain", status);
        // A challenge Qt answers by sending the request again, when it has credentials.
        if (status == 401)
            reply0.headers.append({QByteArray("WWW-Authenticate"), QByteArray("Basic realm=\"clinic\"")});
        server->on(wireMethod(method), "/s", reply0);
        const auto reply = await(sendAs(method, url("/s")));
        QCOMPARE(reply.statusCode, status);
    }

    void redirectIsNotFollowed_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<int>("status");
        for (const QByteArray &method : {QByteArrayLiteral("GET"), QByteArrayLiteral("POST"), QByteArrayLiteral("multipart")})
            for (const int status : {302, 307, 308})
                QTest::addRow("%s %d", method.constData(), status) << method << status;
    }
    void redirectIsNotFollowed()
    {
        QFETCH(QByteArray, method);
        QFETCH(int, status);
        FixtureServer other;
        other.otherwise([](const FixtureServer::Request &) { return FixtureServer::Reply::json("{}"); });
        FixtureServer::Reply moved = FixtureServer::Reply::withStatus(status);
        moved.headers = {{"Location", (other.baseUrl() + "/target").toUtf8()}};
        server->on(wireMethod(method), "/moved", moved);
        signInAs("doc", "doc@example.org");
        const auto reply = await(sendAs(method, url("/moved")));
        QCOMPARE(reply.statusCode, status);
        QVERIFY(other.requests().empty());
        QCOMPARE(server->requestsTo("/moved").size(), std::size_t(1));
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

    // A read that failed can simply be asked again; a write that left and got
    // no complete reply may have been stored, and says so. Only a request that
    // never left is "no connection", whatever its method.
    void failureCause_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<int>("fault");
        QTest::addColumn<int>("cause");
        const auto row = [](const QByteArray &method, Fault fault, const char *faultName, TransportCause cause) {
            QTest::addRow("%s %s", method.constData(), faultName) << method << int(fault) << int(cause);
        };
        for (const QByteArray &method : {QByteArrayLiteral("GET"), QByteArrayLiteral("HEAD"), QByteArrayLiteral("query")}) {
            row(method, Fault::Withheld, "withheld", TransportCause::TimedOut);
            row(method, Fault::Dropped, "dropped", TransportCause::Other);
            row(method, Fault::Refused, "refused", TransportCause::NoConnection);
        }
        row("GET", Fault::Truncated, "truncated", TransportCause::Other);
        row("query", Fault::Truncated, "truncated", TransportCause::Other);
        for (const QByteArray &method : {QByteArrayLiteral("POST"), QByteArrayLiteral("PUT"), QByteArrayLiteral("DELETE"),
                                        QByteArrayLiteral("PATCH"), QByteArrayLiteral("multipart")}) {
            row(method, Fault::Withheld, "withheld", TransportCause::OutcomeUnknown);
            row(method, Fault::Dropped, "dropped", TransportCause::OutcomeUnknown);
            row(method, Fault::Truncated, "truncated", TransportCause::OutcomeUnknown);
            row(method, Fault::Refused, "refused", TransportCause::NoConnection);
        }
    }
    void failureCause()
    {
        QFETCH(QByteArray, method);
        QFETCH(int, fault);
        QFETCH(int, cause);
        const InactivityTimeout shortly(300);
        FixtureServer::Reply reply = FixtureServer::Reply::json(QByteArrayLiteral("{\"id\":12345678}"));
        reply.delayMs = fault == int(Fault::Withheld) ? 3000 : 0;
        reply.drop = fault == int(Fault::Dropped);
        reply.truncate = fault == int(Fault::Truncated);
        server->on(wireMethod(method), "/visit", reply);
        const ClosedPort closed;
        const QUrl target = fault == int(Fault::Refused) ? QUrl(closed.url(QStringLiteral("/visit"))) : url("/visit");
        // The backend the client works for is the one that refuses.
        if (fault == int(Fault::Refused))
            Config::overrideHost(closed.url());

        const std::optional<OVFailure> f = failureOf(sendAs(method, target));
        QVERIFY(f);
        QCOMPARE(f->kind(), FailureKind::Transport);
        QCOMPARE(int(f->cause()), cause);
        QCOMPARE(Error::fromFailure(*f).outcomeUnknown(), cause == int(TransportCause::OutcomeUnknown));
    }

    // A write whose reply came but does not tell whether it was carried out
    // says that its outcome is unknown, whatever broke: a gateway that lost
    // the backend, or a body that broke off after the headers, compressed or
    // not (Qt inflating a cut one would finish it as if whole). The backend's
    // own refusal tells, and comes back as it is. A read is answered as
    // before: a 502 is the reply, a broken body the ordinary failure.
    void replyThatDoesNotTell_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<int>("answer");
        const std::pair<Answer, const char *> answers[] = {
            {Answer::ServerError, "500"}, {Answer::BadGateway, "502"}, {Answer::GatewayTimeout, "504"},
            {Answer::Cut, "cut"},         {Answer::PastCap, "past the cap"}, {Answer::Uninflatable, "uninflatable"},
            {Answer::EndlessUninflatable, "endless, uninflatable"},         {Answer::CutCompressed, "cut, compressed"},
            {Answer::CutCompressedUnframed, "cut, compressed, no length"},
        };
        for (const QByteArray &method : {QByteArrayLiteral("POST"), QByteArrayLiteral("PUT"), QByteArrayLiteral("DELETE"),
                                        QByteArrayLiteral("multipart"), QByteArrayLiteral("GET"), QByteArrayLiteral("query")})
            for (const auto &[answer, name] : answers)
                QTest::addRow("%s %s", method.constData(), name) << method << int(answer);
    }
    void replyThatDoesNotTell()
    {
        QFETCH(QByteArray, method);
        QFETCH(int, answer);
        const ReplyBounds bounds(200000, OVHttpClient::deadlineMs());
        const QByteArray json = QByteArrayLiteral("{\"id\":12345678,\"stored\":true}");
        FixtureServer::Reply reply = FixtureServer::Reply::json(json);
        std::optional<int> status = 200;
        switch (Answer(answer)) {
        case Answer::ServerError: reply = FixtureServer::Reply::json(R"({"error":"Εσωτερικό σφάλμα"})", 500); status = 500; break;
        case Answer::BadGateway: reply = FixtureServer::Reply::text("<html>502 Bad Gateway</html>", "text/html", 502); status = 502; break;
        case Answer::GatewayTimeout: reply = FixtureServer::Reply::text("<html>504 Gateway Time-out</html>", "text/html", 504); status = 504; break;
        case Answer::Cut: reply.truncate = true; break;
        case Answer::CutCompressed:
        case Answer::CutCompressedUnframed:
            reply.body = FixtureServer::gzipped(json);
            reply.headers.append({QByteArray("Content-Encoding"), QByteArray("gzip")});
            reply.truncate = true;
            reply.withoutLength = Answer(answer) == Answer::CutCompressedUnframed;
            break;
        case Answer::PastCap:
            reply.endless = true;
            reply.body = QByteArray(16384, ' ');
            break;
        case Answer::Uninflatable:
            // A gzip header, then bytes that are no compressed data.
            reply.body = QByteArray("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03", 10) + QByteArray(4096, 'Q');
            reply.headers.append({QByteArray("Content-Encoding"), QByteArray("gzip")});
            break;
        case Answer::EndlessUninflatable:
            // One whole zlib stream after another: inflating stops after the first.
            reply.body = qCompress(json + QByteArray(3000, ' ')).mid(4);
            reply.endless = true;
            reply.headers.append({QByteArray("Content-Encoding"), QByteArray("deflate")});
            break;
        }
        server->on(wireMethod(method), "/visit", reply);

        const auto [answered, f] = outcomeOf(sendAs(method, url("/visit")));
        QVERIFY(networkSettled());
        QCOMPARE(server->requestsTo("/visit").size(), std::size_t(1));
        const bool told = Answer(answer) == Answer::ServerError ||
                          (!isWrite(method) && (Answer(answer) == Answer::BadGateway || Answer(answer) == Answer::GatewayTimeout));
        if (told) {
            QVERIFY2(answered, f ? qPrintable(f->message()) : "");
            QCOMPARE(answered->statusCode, *status);
            return;
        }
        if (!isWrite(method)) {
            // No part of a body is handed over as the reply: it is asked again.
            QVERIFY2(f, answered ? answered->body.left(200).constData() : "");
            QVERIFY2(f->cause() != TransportCause::OutcomeUnknown, qPrintable(f->message()));
            return;
        }
        QVERIFY2(f, answered ? answered->body.left(200).constData() : "");
        QCOMPARE(f->kind(), FailureKind::Transport);
        QVERIFY2(f->cause() == TransportCause::OutcomeUnknown, qPrintable(f->message()));
        QCOMPARE(f->status(), status);
        // A gateway's page is no reply of the backend's; the rest came with its 200.
        QCOMPARE(OVError::userText(Error::fromFailure(*f)), OVError::outcomeUnknownText(OVWriteAct::Save, status == 200));
    }

    // Qt's HTTP layer sends a request again on its own when the connection
    // closes before a reply. A write must reach the backend once, whether it
    // went on a new connection or on one a reply before it left open; a read,
    // a GET or a POST that only reads, is asked again and loads.
    void onlyWritesLeaveOnce_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<bool>("keptAlive");
        for (const QByteArray &method : {QByteArrayLiteral("POST"), QByteArrayLiteral("PUT"), QByteArrayLiteral("DELETE"),
                                        QByteArrayLiteral("multipart"), QByteArrayLiteral("GET"), QByteArrayLiteral("query")}) {
            QTest::addRow("%s, new connection", method.constData()) << method << false;
            QTest::addRow("%s, kept-alive connection", method.constData()) << method << true;
        }
    }
    void onlyWritesLeaveOnce()
    {
        QFETCH(QByteArray, method);
        QFETCH(bool, keptAlive);
        // The first arrival finds its connection closed; a second is answered.
        FixtureServer::Reply drop;
        drop.drop = true;
        server->onSequence(wireMethod(method), "/visit", {drop, FixtureServer::Reply::json(QByteArrayLiteral("{\"id\":7}"))});
        if (keptAlive)
            await(httpClient().get(url("/ping")));

        const auto [answered, f] = outcomeOf(sendAs(method, url("/visit")));
        QVERIFY(networkSettled());
        const auto arrivals = server->requestsTo("/visit");
        QVERIFY(!arrivals.empty());
        if (keptAlive)
            QCOMPARE(arrivals.front().connection, server->requestsTo("/ping").front().connection);
        if (isWrite(method)) {
            QCOMPARE(arrivals.size(), std::size_t(1));
            QVERIFY(f);
            QCOMPARE(f->cause(), TransportCause::OutcomeUnknown);
        } else {
            QVERIFY2(answered, f ? qPrintable(f->message()) : "");
            QCOMPARE(arrivals.size(), std::size_t(2));
            QCOMPARE(answered->statusCode, 200);
            QCOMPARE(answered->body, QByteArrayLiteral("{\"id\":7}"));
        }
    }

    // An upload on a slow line is not cut by the deadline while its body is
    // still leaving: the deadline counts from when the body has left.
    void deadlineCountsOnceTheBodyHasLeft_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::newRow("multipart") << QByteArrayLiteral("multipart");
        QTest::newRow("PUT") << QByteArrayLiteral("PUT");
    }
    void deadlineCountsOnceTheBodyHasLeft()
    {
        QFETCH(QByteArray, method);
        // Sixteen megabytes do not fit into the socket buffers between the
        // two, so the body is still leaving long after the deadline.
        // The deadline leaves the reply room on a loaded machine, and the
        // body is held well past it.
        const ReplyBounds bounds(OVHttpClient::replyCapBytes(), 1500);
        server->holdBodies(4000);
        server->on(wireMethod(method), "/upload", FixtureServer::Reply::json(QByteArrayLiteral("{\"stored\":true}")));
        const QByteArray body(16 * 1024 * 1024, 'u');
        const auto [answered, f] = outcomeOf(sendAs(method, url("/upload"), body));
        QVERIFY2(answered, f ? qPrintable(f->message()) : "");
        QCOMPARE(answered->statusCode, 200);
        const auto arrivals = server->requestsTo("/upload");
        QCOMPARE(arrivals.size(), std::size_t(1));
        QVERIFY(arrivals.front().body.contains(body));
    }

    // A reply that never ends, sent as fast as loopback goes: whatever kind
    // of request it answers, the client holds no more than the shipped cap
    // and a read's worth before it gives up, try after try. The process's
    // whole memory is measured, Qt's HTTP thread included; twice the cap
    // leaves room for the allocator and Qt's own small buffers.
    void endlessReplyHoldsNoMoreThanTheCap_data()
    {
        QTest::addColumn<QByteArray>("kind");
        for (const QByteArray &kind : {QByteArrayLiteral("GET"), QByteArrayLiteral("query"), QByteArrayLiteral("POST"),
                                      QByteArrayLiteral("PUT"), QByteArrayLiteral("multipart"), kPhoto})
            QTest::newRow(kind.constData()) << kind;
    }
    void endlessReplyHoldsNoMoreThanTheCap()
    {
        QFETCH(QByteArray, kind);
        const qint64 cap = OVHttpClient::replyCapBytes();
        const qint64 bound = 2 * cap;
        FixtureServer::Reply endless;
        endless.endless = true;
        endless.body = QByteArray(64 * 1024, 'x');
        server->on(wireMethod(kind), "/endless", endless);
        for (int attempt = 1; attempt <= 2; ++attempt) {
            PeakMemory peak(bound, [this] { server->dropConnections(); });
            if (kind == kPhoto) {
                const std::unique_ptr<QNetworkReply> reply = fetchedPhoto(url("/endless"));
                QVERIFY(reply);
                QVERIFY(OVHttpClient::takeBody(reply.get()).isEmpty());
                QVERIFY2(OVHttpClient::exceeded(reply.get()) == OVHttpClient::Bound::Size,
                         qPrintable(QStringLiteral("attempt %1: %2").arg(attempt).arg(reply->errorString())));
            } else {
                const std::optional<OVFailure> f = failureOf(sendAs(kind, url("/endless")));
                QVERIFY(f);
                // A write's reply cut at the cap leaves its outcome unknown.
                const bool stated = isWrite(kind) ? f->cause() == TransportCause::OutcomeUnknown : f->kind() == FailureKind::Format;
                QVERIFY2(stated, qPrintable(QStringLiteral("attempt %1: %2").arg(attempt).arg(f->message())));
                QVERIFY2(f->message().contains(QString::number(cap)), qPrintable(f->message()));
            }
            QVERIFY(networkSettled());
            QVERIFY2(!peak.ranAway() && peak.rise() <= bound,
                     qPrintable(QStringLiteral("attempt %1: memory rose by %2 MB, cap %3 MB%4")
                                    .arg(attempt)
                                    .arg(peak.rise() >> 20)
                                    .arg(cap >> 20)
                                    .arg(peak.ranAway() ? QStringLiteral(", cut by the test") : QString())));
        }
        QCOMPARE(await(httpClient().get(url("/ping"))).statusCode, 200);
    }

    // A reply just under the cap is held once: its bytes cost about their
    // size while they come and when they are handed over, not twice that
    // while they are put together, whether the length is announced or the
    // body simply ends. The process's whole memory is measured.
    void aReplyNearTheCapIsHeldOnce_data()
    {
        QTest::addColumn<bool>("withoutLength");
        QTest::newRow("length announced") << false;
        QTest::newRow("no length") << true;
    }
    void aReplyNearTheCapIsHeldOnce()
    {
        QFETCH(bool, withoutLength);
        const qint64 size = OVHttpClient::replyCapBytes() - 1024 * 1024;
        FixtureServer::Reply large = FixtureServer::Reply::text(QByteArray(size, 'x'), "text/plain");
        large.withoutLength = withoutLength;
        server->on("GET", "/large", large);
        large = {};
        const qint64 bound = size * 3 / 2;
        PeakMemory peak(2 * size, [this] { server->dropConnections(); });
        const auto [answered, f] = outcomeOf(httpClient().get(url("/large")));
        QVERIFY2(answered, f ? qPrintable(f->message()) : "");
        QCOMPARE(answered->body.size(), size);
        QVERIFY2(peak.rise() <= bound, qPrintable(QStringLiteral("memory rose by %1 MB for a reply of %2 MB")
                                                     .arg(peak.rise() >> 20)
                                                     .arg(size >> 20)));
    }

    // Every request goes out over HTTP/1.1, the photos' too: the once-only
    // body and the size bound rely on HTTP/1.1 handing over one reply per
    // connection as it is read. On the wire, a request without a body would
    // carry the Upgrade offer (initTestCase allows HTTP/2 over plain HTTP).
    void requestsGoOutOverHttp1_data()
    {
        QTest::addColumn<QByteArray>("kind");
        for (const QByteArray &kind : {QByteArrayLiteral("GET"), QByteArrayLiteral("query"), QByteArrayLiteral("POST"),
                                      QByteArrayLiteral("PUT"), QByteArrayLiteral("multipart"), kPhoto})
            QTest::newRow(kind.constData()) << kind;
    }
    void requestsGoOutOverHttp1()
    {
        QFETCH(QByteArray, kind);
        server->on(wireMethod(kind), "/h", FixtureServer::Reply::json("{}"));
        QNetworkRequest sent;
        if (kind == kPhoto) {
            const std::unique_ptr<QNetworkReply> reply = fetchedPhoto(url("/h"));
            QVERIFY(reply);
            sent = reply->request();
        } else {
            sent = await(sendAs(kind, url("/h"))).request;
        }
        // Qt allows HTTP/2 unless told not to.
        QCOMPARE(sent.attribute(QNetworkRequest::Http2AllowedAttribute, true).toBool(), false);
        const auto arrived = server->requestsTo("/h");
        QCOMPARE(arrived.size(), std::size_t(1));
        QVERIFY2(!arrived.front().hasHeader("Upgrade"), arrived.front().header("Upgrade").constData());
    }

    // Past the size cap or the deadline a reply is the ordinary failure, its
    // technical text naming the bound, and the client goes on serving.
    void replyBounds_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<int>("shape");
        QTest::addColumn<int>("kind"); // -1: answered
        QTest::addColumn<int>("cause");
        QTest::addColumn<QString>("named");
        for (const QByteArray &method : {QByteArrayLiteral("GET"), QByteArrayLiteral("POST")}) {
            const bool write = method != "GET";
            const int late = int(write ? TransportCause::OutcomeUnknown : TransportCause::TimedOut);
            QTest::addRow("%s at the cap", method.constData()) << method << int(Shape::AtCap) << -1 << 0 << QString();
            // A write's reply cut at the cap may hide a stored record.
            const int cutKind = int(write ? FailureKind::Transport : FailureKind::Format);
            const int cutCause = int(write ? TransportCause::OutcomeUnknown : TransportCause::None);
            QTest::addRow("%s past the cap", method.constData())
                << method << int(Shape::PastCap) << cutKind << cutCause << QStringLiteral("200000 bytes");
            QTest::addRow("%s endless", method.constData())
                << method << int(Shape::Endless) << cutKind << cutCause << QStringLiteral("200000 bytes");
            QTest::addRow("%s trickling", method.constData())
                << method << int(Shape::Trickle) << int(FailureKind::Transport) << late << QStringLiteral("1.5 seconds");
        }
    }
    void replyBounds()
    {
        QFETCH(QByteArray, method);
        QFETCH(int, shape);
        QFETCH(int, kind);
        QFETCH(int, cause);
        QFETCH(QString, named);
        const ReplyBounds bounds(200000, 1500);
        FixtureServer::Reply reply;
        switch (Shape(shape)) {
        case Shape::AtCap: reply.body = QByteArray(200000, 'x'); break;
        case Shape::PastCap: reply.body = QByteArray(200001, 'x'); break;
        case Shape::Endless:
            reply.endless = true;
            reply.streamEveryMs = 1;
            reply.body = QByteArray(16384, 'x');
            break;
        case Shape::Trickle:
            reply.endless = true;
            reply.streamEveryMs = 100;
            reply.body = "x";
            break;
        }
        server->on(method, "/big", reply);

        if (kind < 0) {
            QCOMPARE(await(sendAs(method, url("/big"))).body, reply.body);
        } else {
            const std::optional<OVFailure> f = failureOf(sendAs(method, url("/big")));
            QVERIFY(f);
            QCOMPARE(int(f->kind()), kind);
            QCOMPARE(int(f->cause()), cause);
            QVERIFY2(f->message().contains(named), qPrintable(f->message()));
        }
        QCOMPARE(server->requestsTo("/big").size(), std::size_t(1));
        QCOMPARE(await(httpClient().get(url("/ping"))).statusCode, 200);
    }

    // A reply far larger than the read buffer Qt's HTTP thread is held to
    // arrives whole, compressed or not, for a read and a write alike: the
    // client takes every piece as it comes, or the reply would stall.
    void largeReplyArrivesWhole_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("encoding");
        for (const QByteArray &method : {QByteArrayLiteral("GET"), QByteArrayLiteral("query"), QByteArrayLiteral("PUT")}) {
            QTest::addRow("%s", method.constData()) << method << QByteArray();
            QTest::addRow("%s, deflated", method.constData()) << method << QByteArray("deflate");
            QTest::addRow("%s, gzipped", method.constData()) << method << QByteArray("gzip");
        }
    }
    void largeReplyArrivesWhole()
    {
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, encoding);
        // Bytes that do not compress: the compressed body is as large.
        QByteArray body(8 * 1024 * 1024, Qt::Uninitialized);
        QRandomGenerator(7).fillRange(reinterpret_cast<quint32 *>(body.data()), body.size() / 4);
        FixtureServer::Reply reply = FixtureServer::Reply::text(body, "application/octet-stream");
        if (!encoding.isEmpty()) {
            // deflate: a zlib stream, without Qt's length prefix
            reply.body = encoding == "gzip" ? FixtureServer::gzipped(body) : qCompress(body).mid(4);
            reply.headers.append({QByteArray("Content-Encoding"), encoding});
        }
        server->on(wireMethod(method), "/large", reply);
        const HttpResponse answered = await(sendAs(method, url("/large")));
        QCOMPARE(answered.statusCode, 200);
        QCOMPARE(answered.body.size(), body.size());
        QVERIFY(answered.body == body);
    }

    // The cap counts the bytes that come on the wire as well as the bytes
    // they inflate to: a compressed stream that inflates to nothing and never
    // ends is cut at the cap, as a bomb is, and never runs to the deadline
    // (set long here; the failure names the bound that ended it). An
    // ordinary compressed reply, empty gzip members in it or not, arrives.
    void compressedReplyIsCappedOnTheWire_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<int>("body");
        QTest::addColumn<bool>("whole");
        const std::tuple<Compressed, const char *, bool> bodies[] = {
            {Compressed::EmptyGzipMembers, "empty gzip members, endless", false},
            {Compressed::EmptyStoredBlocks, "empty stored blocks, endless", false},
            {Compressed::GzipBomb, "gzip bomb", false},
            {Compressed::MembersThenJson, "empty gzip members, then the JSON", true},
            {Compressed::Deflated, "deflated JSON", true},
        };
        for (const QByteArray &method : {QByteArrayLiteral("GET"), QByteArrayLiteral("POST")})
            for (const auto &[body, name, whole] : bodies)
                QTest::addRow("%s %s", method.constData(), name) << method << int(body) << whole;
    }
    void compressedReplyIsCappedOnTheWire()
    {
        QFETCH(QByteArray, method);
        QFETCH(int, body);
        QFETCH(bool, whole);
        const qint64 cap = 200000;
        const ReplyBounds bounds(cap, 20000);
        const QByteArray json = QByteArrayLiteral("{\"id\":12345678,\"stored\":true}");
        const QByteArray emptyMember = FixtureServer::gzipped(QByteArray());
        FixtureServer::Reply reply = FixtureServer::Reply::json(QByteArray());
        QByteArray encoding = "gzip";
        switch (Compressed(body)) {
        case Compressed::EmptyGzipMembers:
            reply.body = emptyMember.repeated(800);
            reply.endless = true;
            break;
        case Compressed::EmptyStoredBlocks:
            // The zlib header, empty stored blocks, and a last stored block of
            // two bytes, which are the next repeat's header: the stream goes
            // on for ever and makes two bytes every half megabyte.
            reply.body = QByteArray("\x78\x01", 2) + QByteArray("\x00\x00\x00\xff\xff", 5).repeated(100000) +
                         QByteArray("\x00\x02\x00\xfd\xff", 5);
            reply.endless = true;
            encoding = "deflate";
            break;
        case Compressed::GzipBomb: reply.body = FixtureServer::gzipped(QByteArray(cap + 100000, ' ')); break;
        case Compressed::MembersThenJson: reply.body = emptyMember.repeated(100) + FixtureServer::gzipped(json); break;
        case Compressed::Deflated:
            reply.body = qCompress(json).mid(4);
            encoding = "deflate";
            break;
        }
        reply.headers.append({QByteArray("Content-Encoding"), encoding});
        server->on(method, "/packed", reply);

        const auto [answered, f] = outcomeOf(sendAs(method, url("/packed")));
        QVERIFY(networkSettled());
        QCOMPARE(server->requestsTo("/packed").size(), std::size_t(1));
        if (whole) {
            QVERIFY2(answered, f ? qPrintable(f->message()) : "");
            QCOMPARE(answered->body, json);
            return;
        }
        QVERIFY2(f, answered ? answered->body.left(200).constData() : "");
        QVERIFY2(f->message().contains(QStringLiteral("%1 bytes").arg(cap)), qPrintable(f->message()));
        // A write's reply cut at the cap leaves its outcome unknown; a read's is unreadable.
        if (isWrite(method))
            QCOMPARE(f->cause(), TransportCause::OutcomeUnknown);
        else
            QCOMPARE(f->kind(), FailureKind::Format);
        QCOMPARE(await(httpClient().get(url("/ping"))).statusCode, 200);
    }

    // A body's length is one non-negative number, or the body has no end
    // anyone can tell: Qt frames it by the first of two lengths, and reads a
    // negative or overflowing one as none, to wherever the connection closes.
    // Such a body is a broken one, a read's failure and a write's unknown
    // outcome; one length, given twice alike, frames the body as ever.
    void lengthThatIsNotOneNumber_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<BodyLengths>("lengths");
        const std::pair<const char *, BodyLengths> rows[] = {
            {"one length", {{"100"}, true}},
            {"one length, blanks around it", {{" 100 "}, true}},
            {"the same length twice", {{"100", "100"}, true}},
            {"two lengths", {{"7", "100"}, false}},
            {"two lengths, the longer first", {{"100", "7"}, false}},
            {"two lengths on one line", {{"7, 100"}, false}},
            {"negative", {{"-1"}, false}},
            {"past 64 bits", {{"99999999999999999999"}, false}},
            {"with a sign", {{"+100"}, false}},
            {"in words", {{"one hundred"}, false}},
        };
        for (const QByteArray &method : {QByteArrayLiteral("GET"), QByteArrayLiteral("POST")})
            for (const auto &[name, lengths] : rows)
                QTest::addRow("%s %s", method.constData(), name) << method << lengths;
    }
    void lengthThatIsNotOneNumber()
    {
        QFETCH(QByteArray, method);
        QFETCH(BodyLengths, lengths);
        // The fixture sends no length of its own here: only the lines given.
        // A body of 100 bytes.
        FixtureServer::Reply reply = FixtureServer::Reply::json("{\"note\":\"" + QByteArray(100 - 11, 'x') + "\"}");
        reply.withoutLength = true;
        for (const QByteArray &line : lengths.lines)
            reply.headers.append({QByteArray("Content-Length"), line});
        server->on(method, "/framed", reply);

        const auto [answered, f] = outcomeOf(sendAs(method, url("/framed")));
        QVERIFY(networkSettled());
        // A body read to the connection's close may meet the close before its
        // end: Qt then sends a read again by itself, once, never a write.
        const std::size_t sent = server->requestsTo("/framed").size();
        if (method == "GET" && !lengths.oneNumber)
            QVERIFY2(sent == 1 || sent == 2, qPrintable(QString::number(sent)));
        else
            QCOMPARE(sent, std::size_t(1));
        if (lengths.oneNumber) {
            QVERIFY2(answered, f ? qPrintable(f->message()) : "");
            QCOMPARE(answered->body, reply.body);
            return;
        }
        QVERIFY2(f, answered ? answered->body.left(200).constData() : "");
        QVERIFY2(f->message().contains(QStringLiteral("not one number")), qPrintable(f->message()));
        if (isWrite(method)) {
            QCOMPARE(f->cause(), TransportCause::OutcomeUnknown);
            QCOMPARE(OVError::userText(Error::fromFailure(*f)), OVError::outcomeUnknownText(OVWriteAct::Save, true));
        } else {
            QCOMPARE(f->kind(), FailureKind::Transport);
            QVERIFY(f->cause() != TransportCause::OutcomeUnknown);
        }
        QCOMPARE(await(httpClient().get(url("/ping"))).statusCode, 200);
    }

    // A value from the backend (the staff record's e-mail) or from a caller
    // goes into a header only as it is: one with a control character would
    // add header lines of its sender's choosing, so nothing is sent.
    void headerValuesThatCannotBeSent_data()
    {
        QTest::addColumn<QByteArray>("email");
        QTest::addColumn<QByteArray>("activeUser");
        QTest::addColumn<bool>("sent");
        const QByteArray plain("doc@example.org");
        QTest::newRow("e-mail with CR LF") << QByteArray("a@b.c\r\nX-Injected: yes") << QByteArray("doc") << false;
        QTest::newRow("e-mail with LF") << QByteArray("a@b.c\nX-Injected: yes") << QByteArray("doc") << false;
        QTest::newRow("e-mail with NUL") << QByteArray("a@b.c\0X-Injected", 17) << QByteArray("doc") << false;
        QTest::newRow("e-mail with tab") << QByteArray("a@b.c\tx") << QByteArray("doc") << false;
        QTest::newRow("e-mail with DEL") << QByteArray("a@b.c\x7f") << QByteArray("doc") << false;
        QTest::newRow("caller's header with CR LF") << plain << QByteArray("doc\r\nX-Injected: yes") << false;
        QTest::newRow("Greek e-mail") << QByteArray("γιώργος@παράδειγμα.ελ") << QByteArray("Γιώργος") << true;
        QTest::newRow("plain") << plain << QByteArray("doc") << true;
    }
    void headerValuesThatCannotBeSent()
    {
        QFETCH(QByteArray, email);
        QFETCH(QByteArray, activeUser);
        QFETCH(bool, sent);
        signInAs("doc", QString::fromUtf8(email));
        for (const QByteArray &method : {QByteArrayLiteral("GET"), QByteArrayLiteral("multipart")}) {
            QNetworkRequest request(url("/ping"));
            request.setRawHeader("ActiveUser", activeUser);
            std::optional<OVFailure> f;
            if (method == "GET") {
                f = failureOf(httpClient().send(SessionScope(), method, request));
            } else {
                auto *parts = new QHttpMultiPart(QHttpMultiPart::FormDataType);
                f = failureOf(httpClient().send(SessionScope(), request, parts));
            }
            QVERIFY(networkSettled());
            if (sent) {
                QVERIFY(!f);
                QCOMPARE(server->lastRequest()->header("X-USER-EMAIL"), email);
                QCOMPARE(server->lastRequest()->header("ActiveUser"), activeUser);
            } else {
                QVERIFY(f);
                QCOMPARE(f->kind(), FailureKind::Plain);
                QVERIFY(server->requests().empty());
            }
            for (const auto &r : server->requests())
                QVERIFY(!r.hasHeader("X-Injected"));
            server->clear();
        }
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
