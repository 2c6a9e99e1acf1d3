// Desktop sign-in: the loopback redirect, driven by a stand-in browser that
// makes the identity provider's redirect request itself.
#include "desktop_signin.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <deque>
#include <memory>
#include <thread>
#include <vector>

using orv::signin::LoopbackSignIn;
using orv::signin::RedirectResult;
Q_DECLARE_METATYPE(orv::signin::RedirectResult)

class TestDesktopSignIn : public QObject {
    Q_OBJECT

    QNetworkAccessManager _net;
    QList<QUrl> _opened;
    QList<int> _statuses;

    // The browser: remembers what it was asked to open and requests the given
    // paths on the loopback port, in order.
    void browserRequests(LoopbackSignIn &session, const QStringList &paths)
    {
        LoopbackSignIn::setBrowserOpener([this, &session, paths](const QUrl &url) {
            _opened << url;
            const quint16 port = session.port();
            QTimer::singleShot(0, this, [this, port, paths] { request(port, paths); });
            return true;
        });
    }

    // Connections another program opens on the port and holds: each sends
    // sent (nothing, or a request without its end) and waits.
    struct Flood {
        std::vector<std::unique_ptr<QTcpSocket>> sockets;

        bool open(quint16 port, int count, const QByteArray &sent)
        {
            for (int i = 0; i < count; ++i) {
                auto &socket = sockets.emplace_back(std::make_unique<QTcpSocket>());
                socket->connectToHost(QHostAddress::LocalHost, port);
                if (!socket->waitForConnected(5000))
                    return false;
                socket->write(sent);
                socket->flush();
            }
            return true;
        }
        // How many the listener still holds open.
        int held() const
        {
            return int(std::count_if(sockets.begin(), sockets.end(),
                                     [](const auto &s) { return s->state() == QAbstractSocket::ConnectedState; }));
        }
    };

    // Another program on the computer: from its own thread it opens
    // connections to the port as fast as it can, sending nothing, holds the
    // last few dozen and closes the older ones.
    class Churn {
    public:
        explicit Churn(quint16 port)
            : _thread([this, port] {
                  std::deque<std::unique_ptr<QTcpSocket>> held;
                  while (!_stop) {
                      auto socket = std::make_unique<QTcpSocket>();
                      socket->connectToHost(QHostAddress::LocalHost, port);
                      if (!socket->waitForConnected(5))
                          continue;
                      ++_opened;
                      held.push_back(std::move(socket));
                      if (held.size() > 48)
                          held.pop_front();
                  }
              })
        {
        }
        ~Churn()
        {
            _stop = true;
            _thread.join();
        }
        int opened() const { return _opened; }

    private:
        std::atomic<bool> _stop = false;
        std::atomic<int> _opened = 0;
        std::thread _thread;
    };

    // The browser, another program too: sends the redirect on a connection of
    // its own, once, and gives the status of the answer (0 for none).
    static int browserRedirect(quint16 port, const QByteArray &target)
    {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, port);
        if (!socket.waitForConnected(5000))
            return 0;
        socket.write("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nUser-Agent: Mozilla/5.0\r\nAccept: text/html\r\n\r\n");
        QByteArray answer;
        while (!answer.contains("\r\n") && socket.waitForReadyRead(10000))
            answer += socket.readAll();
        answer += socket.readAll();
        const QList<QByteArray> statusLine = answer.left(answer.indexOf("\r\n")).split(' ');
        return statusLine.size() >= 2 && statusLine[0].startsWith("HTTP/1.") ? statusLine[1].toInt() : 0;
    }

    static QUrl authorizationFor(const LoopbackSignIn &session, const QString &state)
    {
        return QUrl(QStringLiteral("https://accounts.example.test/o/oauth2/auth?redirect_uri=")
                    + QString::fromLatin1(QUrl::toPercentEncoding(session.redirectUri())) + QStringLiteral("&state=") + state);
    }

    void request(quint16 port, QStringList paths)
    {
        if (paths.isEmpty())
            return;
        const QString path = paths.takeFirst();
        QNetworkReply *reply = _net.get(QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(path))));
        connect(reply, &QNetworkReply::finished, this, [this, reply, port, paths] {
            _statuses << reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            reply->deleteLater();
            request(port, paths);
        });
    }

private Q_SLOTS:
    void init()
    {
        _opened.clear();
        _statuses.clear();
    }
    void cleanup() { LoopbackSignIn::setBrowserOpener({}); }

    // Only the redirect carrying the state of the authorization address ends
    // the wait: strays get 404, and a code or an error under another state (or
    // none), which any program on the computer can send, gets 400.
    void returnsTheRedirectQuery_data()
    {
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QList<int>>("answers");
        QTest::newRow("code and state") << QStringList{"/?code=4%2F0Ab-x&state=s1"} << "4/0Ab-x" << "s1" << ""
                                        << QList<int>{200};
        QTest::newRow("provider refused") << QStringList{"/?error=access_denied&state=s2"} << "" << "s2" << "access_denied"
                                          << QList<int>{200};
        QTest::newRow("icon first, then the redirect")
            << QStringList{"/favicon.ico", "/callback?code=c3&state=s3"} << "c3" << "s3" << "" << QList<int>{404, 200};
        QTest::newRow("another program's code first")
            << QStringList{"/?code=forged&state=other", "/?code=c4&state=s4"} << "c4" << "s4" << "" << QList<int>{400, 200};
        QTest::newRow("a code without a state first")
            << QStringList{"/?code=forged", "/?code=c5&state=s5"} << "c5" << "s5" << "" << QList<int>{400, 200};
        QTest::newRow("a forged refusal first")
            << QStringList{"/?error=access_denied&state=s6x", "/?code=c6&state=s6"} << "c6" << "s6" << ""
            << QList<int>{400, 200};
        QTest::newRow("a state that only differs in case first")
            << QStringList{"/?code=forged&state=S7", "/?code=c7&state=s7"} << "c7" << "s7" << "" << QList<int>{400, 200};
    }
    void returnsTheRedirectQuery()
    {
        QFETCH(QStringList, paths);
        QFETCH(QString, state);
        QFETCH(QList<int>, answers);
        LoopbackSignIn session;
        QVERIFY(session.listen(0));
        QVERIFY(session.port() > 0);
        QCOMPARE(session.redirectUri(), QStringLiteral("http://127.0.0.1:%1/").arg(session.port()));
        browserRequests(session, paths);
        QSignalSpy finished(&session, &LoopbackSignIn::finished);
        const QUrl authorization(QStringLiteral("https://accounts.example.test/o/oauth2/auth?redirect_uri=")
                                 + QString::fromLatin1(QUrl::toPercentEncoding(session.redirectUri()))
                                 + QStringLiteral("&state=") + state);
        session.authorize(authorization, std::chrono::seconds(10));
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 10000);
        QCOMPARE(_opened, QList<QUrl>{authorization});
        const auto r = finished.first().first().value<RedirectResult>();
        QCOMPARE(r.outcome, RedirectResult::Outcome::Redirected);
        QTEST(r.code, "code");
        QTEST(r.state, "state");
        QTEST(r.error, "error");
        QTRY_COMPARE(_statuses.size(), paths.size());
        QCOMPARE(_statuses, answers);
        // One redirect per session: the port is closed afterwards.
        QVERIFY(!session.isWaiting());
        QCOMPARE(session.port(), quint16(0));
    }

    void endsWithoutARedirect_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<bool>("browserOpened");
        QTest::newRow("time-out") << "timeout" << int(RedirectResult::Outcome::TimedOut) << true;
        QTest::newRow("cancel") << "cancel" << int(RedirectResult::Outcome::Cancelled) << true;
        QTest::newRow("not a web address") << "javascript" << int(RedirectResult::Outcome::Failed) << false;
        QTest::newRow("browser missing") << "nobrowser" << int(RedirectResult::Outcome::Failed) << true;
        // Nothing could tell its redirect from another program's.
        QTest::newRow("no state in the address") << "nostate" << int(RedirectResult::Outcome::Failed) << false;
    }
    void endsWithoutARedirect()
    {
        QFETCH(QString, how);
        QFETCH(int, outcome);
        QFETCH(bool, browserOpened);
        LoopbackSignIn session;
        QVERIFY(session.listen(0));
        LoopbackSignIn::setBrowserOpener([this, how](const QUrl &url) {
            _opened << url;
            return how != QLatin1String("nobrowser");
        });
        QSignalSpy finished(&session, &LoopbackSignIn::finished);
        const QUrl url(how == QLatin1String("javascript") ? QStringLiteral("javascript:alert(1)")
                       : how == QLatin1String("nostate")  ? QStringLiteral("https://accounts.example.test/auth?state=")
                                                          : QStringLiteral("https://accounts.example.test/auth?state=s"));
        session.authorize(url, std::chrono::milliseconds(how == QLatin1String("timeout") ? 200 : 10000));
        if (how == QLatin1String("cancel"))
            session.cancel();
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 5000);
        QCOMPARE(int(finished.first().first().value<RedirectResult>().outcome), outcome);
        QCOMPARE(!_opened.isEmpty(), browserOpened);
        // Finished means finished: the wait, its timer and the port are given
        // up, so nothing more arrives, not even from a later cancel.
        QVERIFY(!session.isWaiting());
        QCOMPARE(session.port(), quint16(0));
        session.cancel();
        QCOMPARE(finished.size(), 1);
    }

    // Another program holding connections open (nothing sent, or a request
    // half sent) keeps neither the browser's redirect out nor its connections
    // after the wait: past the cap the flood makes room for a newcomer once
    // quiet, and every one left is closed when the wait ends, however it ends.
    void holdsUpUnderAFlood_data()
    {
        QTest::addColumn<QByteArray>("sent");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("ending");
        const std::pair<const char *, QByteArray> floods[] = {
            {"nothing sent", QByteArray()},
            {"half a request", QByteArrayLiteral("GET /?code=forged&state=s HTTP/1.1\r\nHost: 127.0.0.1\r\n")}};
        for (const auto &[name, sent] : floods)
            for (const int count : {3, 20})
                for (const char *ending : {"redirect", "cancel"})
                    QTest::addRow("%d with %s, then a %s", count, name, ending) << sent << count << QString::fromLatin1(ending);
    }
    void holdsUpUnderAFlood()
    {
        QFETCH(QByteArray, sent);
        QFETCH(int, count);
        QFETCH(QString, ending);
        constexpr int cap = 4;
        constexpr auto quiet = std::chrono::milliseconds(20);
        LoopbackSignIn session;
        session.setLimits({cap, std::chrono::minutes(5), quiet});
        QVERIFY(session.listen(0));
        browserRequests(session, {});
        QSignalSpy finished(&session, &LoopbackSignIn::finished);
        session.authorize(authorizationFor(session, QStringLiteral("s")), std::chrono::minutes(5));

        Flood flood;
        QVERIFY(flood.open(session.port(), count, sent));
        // Taken in up to the cap, the rest closed; then quiet for a while.
        QTRY_COMPARE(flood.held(), qMin(count, cap));
        QTest::qWait(int(5 * quiet.count()));
        // A stray request answered: past the cap the flood made room for it.
        request(session.port(), {QStringLiteral("/favicon.ico")});
        QTRY_COMPARE(_statuses, QList<int>{404});
        _statuses.clear();
        QTRY_COMPARE(flood.held(), qMin(count, cap - 1));
        QVERIFY(session.isWaiting());

        if (ending == QLatin1String("redirect")) {
            request(session.port(), {QStringLiteral("/?code=c&state=s")});
            QTRY_COMPARE(finished.size(), 1);
            const auto r = finished.first().first().value<RedirectResult>();
            QCOMPARE(r.outcome, RedirectResult::Outcome::Redirected);
            QCOMPARE(r.code, QStringLiteral("c"));
            QTRY_COMPARE(_statuses, QList<int>{200});
        } else {
            session.cancel();
            QCOMPARE(finished.size(), 1);
        }
        QTRY_COMPARE(flood.held(), 0);
    }

    // Which connection makes room for a newcomer past the cap (here 2): one
    // quiet a while, one that sent nothing before one with part of a request;
    // one that sent nothing for a newcomer whose request has begun; never one
    // whose request came in part a moment ago; otherwise the newcomer is
    // refused. "quiet" waits past the moment; "fresh" never lets it pass.
    void makesRoomPastTheCap_data()
    {
        QTest::addColumn<QByteArrayList>("held");  // what each held connection sent, oldest first
        QTest::addColumn<bool>("quiet");
        QTest::addColumn<QByteArray>("newcomer");   // what the newcomer sends
        QTest::addColumn<QList<bool>>("kept");      // the held ones and the newcomer, open after
        const QByteArray half("GET /?code=forged&state=s HTTP/1.1\r\n");
        const QByteArray stray("GET /favicon.ico HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        QTest::newRow("quiet, nothing sent: the oldest goes")
            << QByteArrayList{{}, {}} << true << QByteArray() << QList<bool>{false, true, true};
        QTest::newRow("quiet: one that sent nothing goes before part of a request")
            << QByteArrayList{half, {}} << true << QByteArray() << QList<bool>{true, false, true};
        QTest::newRow("quiet, parts of requests: the oldest goes")
            << QByteArrayList{half, half} << true << QByteArray() << QList<bool>{false, true, true};
        QTest::newRow("fresh, nothing sent: the older half goes for a newcomer")
            << QByteArrayList{{}, {}} << false << QByteArray() << QList<bool>{false, true, true};
        QTest::newRow("fresh, parts of requests: a newcomer is refused")
            << QByteArrayList{half, half} << false << QByteArray() << QList<bool>{true, true, false};
        QTest::newRow("fresh, parts of requests: a whole request is refused too")
            << QByteArrayList{half, half} << false << stray << QList<bool>{true, true, false};
        QTest::newRow("fresh, the newer one sent nothing: a whole request takes its place")
            << QByteArrayList{half, {}} << false << stray << QList<bool>{true, false, false};
    }
    void makesRoomPastTheCap()
    {
        QFETCH(QByteArrayList, held);
        QFETCH(bool, quiet);
        QFETCH(QByteArray, newcomer);
        QFETCH(QList<bool>, kept);
        constexpr auto moment = std::chrono::milliseconds(20);
        LoopbackSignIn session;
        session.setLimits({2, std::chrono::minutes(5), quiet ? moment : std::chrono::minutes(5)});
        QVERIFY(session.listen(0));
        browserRequests(session, {});
        session.authorize(authorizationFor(session, QStringLiteral("s")), std::chrono::minutes(5));
        std::vector<std::unique_ptr<QTcpSocket>> sockets;
        const auto open = [&](const QByteArray &sent) {
            auto &socket = sockets.emplace_back(std::make_unique<QTcpSocket>());
            socket->connectToHost(QHostAddress::LocalHost, session.port());
            if (!socket->waitForConnected(5000))
                return false;
            socket->write(sent);
            socket->flush();
            // Taken in (and what it sent read) before the next comes.
            QTest::qWait(int(moment.count() / 4));
            return true;
        };
        for (const QByteArray &sent : held)
            QVERIFY(open(sent));
        if (quiet)
            QTest::qWait(int(5 * moment.count()));
        QVERIFY(open(newcomer));
        const auto states = [&sockets] {
            QList<bool> open;
            for (const auto &s : sockets)
                open << (s->state() == QAbstractSocket::ConnectedState);
            return open;
        };
        // What closes closes at once (the newcomer once answered); nothing more after.
        QTRY_COMPARE(states(), kept);
        QTest::qWait(50);
        QCOMPARE(states(), kept);
        QVERIFY(session.isWaiting());
    }

    // The browser's redirect is taken while another program churns
    // connections to the port, sending nothing: past the cap only connections
    // that have sent nothing for a while make room, and a newcomer is refused
    // rather than a connection whose request is arriving. Counted over twenty
    // sign-ins, each with the default limits.
    void takesTheRedirectWhileAnotherProgramChurns()
    {
        constexpr int kSignIns = 20;
        int taken = 0;
        QStringList lost;
        for (int i = 0; i < kSignIns; ++i) {
            LoopbackSignIn session;
            QVERIFY(session.listen(0));
            const quint16 port = session.port();
            const QString state = QStringLiteral("s%1").arg(i);
            Churn churn(port);
            // The cap is full of the churn's connections before the browser comes.
            QTRY_VERIFY(churn.opened() > 100);
            std::atomic<int> status = -1;
            std::thread browser;
            LoopbackSignIn::setBrowserOpener([&browser, &status, port, state](const QUrl &) {
                browser = std::thread([&status, port, state] {
                    status = browserRedirect(port, "/?code=c&state=" + state.toLatin1());
                });
                return true;
            });
            QSignalSpy finished(&session, &LoopbackSignIn::finished);
            session.authorize(authorizationFor(session, state), std::chrono::seconds(20));
            // The browser gives up on its own within 15 s.
            (void)QTest::qWaitFor([&status] { return status != -1; }, 30000);
            if (browser.joinable())
                browser.join();
            const bool redirected =
                !finished.isEmpty() && finished.first().first().value<RedirectResult>().outcome == RedirectResult::Outcome::Redirected;
            if (status == 200 && redirected)
                ++taken;
            else
                lost << QStringLiteral("sign-in %1: answer %2, %3").arg(i).arg(status.load()).arg(redirected ? "redirected" : "still waiting");
            session.cancel();
        }
        QVERIFY2(taken >= kSignIns - 1, qPrintable(QStringLiteral("%1 of %2 redirects taken; lost: %3")
                                                        .arg(taken)
                                                        .arg(kSignIns)
                                                        .arg(lost.join(QStringLiteral("; ")))));
    }

    // A connection that has not sent its whole request by the deadline is
    // closed while the wait goes on, and the redirect still ends it.
    void closesAConnectionPastItsDeadline_data()
    {
        QTest::addColumn<QByteArray>("sent");
        QTest::newRow("nothing sent") << QByteArray();
        QTest::newRow("half a request") << QByteArrayLiteral("GET /?code=c&state=s HTTP/1.1\r\n");
    }
    void closesAConnectionPastItsDeadline()
    {
        QFETCH(QByteArray, sent);
        LoopbackSignIn session;
        session.setLimits({16, std::chrono::milliseconds(200)});
        QVERIFY(session.listen(0));
        browserRequests(session, {});
        QSignalSpy finished(&session, &LoopbackSignIn::finished);
        session.authorize(authorizationFor(session, QStringLiteral("s")), std::chrono::minutes(5));
        Flood flood;
        QVERIFY(flood.open(session.port(), 3, sent));
        QTRY_COMPARE(flood.held(), 0);
        QVERIFY(session.isWaiting());
        QCOMPARE(finished.size(), 0);
        request(session.port(), {QStringLiteral("/?code=c&state=s")});
        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(finished.first().first().value<RedirectResult>().outcome, RedirectResult::Outcome::Redirected);
        QTRY_COMPARE(_statuses, QList<int>{200});
    }

    void listensOnLoopbackOnlyAndReportsATakenPort()
    {
        QTcpServer taken;
        QVERIFY(taken.listen(QHostAddress::LocalHost, 0));
        LoopbackSignIn session;
        QVERIFY(!session.listen(taken.serverPort()));
        QSignalSpy finished(&session, &LoopbackSignIn::finished);
        session.start(QUrl(QStringLiteral("https://accounts.example.test/auth?state=s")), taken.serverPort(), std::chrono::seconds(5));
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.first().first().value<RedirectResult>().outcome, RedirectResult::Outcome::Failed);

        QVERIFY(session.listen(0));
        // Not reachable from another interface: bound to 127.0.0.1 only.
        QTcpSocket other;
        QVERIFY(session.port() > 0);
        other.connectToHost(QHostAddress(QStringLiteral("::1")), session.port());
        QVERIFY(!other.waitForConnected(1000));
    }
};

QTEST_MAIN(TestDesktopSignIn)
#include "tst_desktop_signin.moc"
