// Desktop sign-in: the loopback redirect, driven by a stand-in browser that
// makes the identity provider's redirect request itself.
#include "desktop_signin.h"
#include "support/loopback_flood.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

using orv::signin::LoopbackSignIn;
using orv::signin::RedirectResult;

// Built with AddressSanitizer: times measured here say nothing of the client's.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

Q_DECLARE_METATYPE(orv::signin::RedirectResult)

// How another program keeps the port busy while a browser signs in.
struct FloodRow {
    enum Kind { None, Churn, Trickle, Silent } kind = None;
    int connections = 0; // held by a trickle or a silent flood
    int signIns = 10;
    // The browser writes this long after connecting, spread over the
    // sign-ins from the first to the second.
    std::chrono::milliseconds writeAfter[2] = {};
    // How many sign-ins may be lost.
    int mayLose = 0;
    // How long the browser comes after the other program filled the port.
    std::chrono::milliseconds browserAfter{0};
};
Q_DECLARE_METATYPE(FloodRow)

// Connections on the port, one after another, and which stay open.
struct RoomRow {
    QByteArrayList held;      // what each held connection sent, oldest first
    QByteArrayList newcomers; // then what each newcomer sends
    // How long a connection that has sent nothing counts as a browser about to write.
    std::chrono::milliseconds grace{0};
    QList<bool> kept; // the held ones and the newcomers, open after
    int answer = 0;   // the last newcomer's answer, 0 for none
    // The first connects longer than the grace before the others.
    bool firstIsOld = false;
};
Q_DECLARE_METATYPE(RoomRow)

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

    // A connection that has written what it sends before the listener, on
    // this thread, can take it in.
    static std::unique_ptr<QTcpSocket> connectAndSend(quint16 port, const QByteArray &sent)
    {
        auto socket = std::make_unique<QTcpSocket>();
        socket->connectToHost(QHostAddress::LocalHost, port);
        if (!socket->waitForConnected(5000))
            return nullptr;
        socket->write(sent);
        socket->waitForBytesWritten(5000);
        return socket;
    }

    // The status of the answer socket has received, 0 for none.
    static int answerOf(QTcpSocket &socket)
    {
        const QByteArray answer = socket.peek(1024);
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
    // after the wait: a whole request needs no place, past the cap the flood
    // makes room for a newcomer, and every one left is closed when the wait
    // ends, however it ends.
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
        LoopbackSignIn session;
        // Each connection counts as past a browser's first moment at once.
        session.setLimits({cap, std::chrono::minutes(5), std::chrono::minutes(5), std::chrono::milliseconds(0)});
        QVERIFY(session.listen(0));
        browserRequests(session, {});
        QSignalSpy finished(&session, &LoopbackSignIn::finished);
        session.authorize(authorizationFor(session, QStringLiteral("s")), std::chrono::minutes(5));

        Flood flood;
        QVERIFY(flood.open(session.port(), count, sent));
        // Taken in up to the cap, past it each newcomer in place of another.
        QTRY_COMPARE(flood.held(), qMin(count, cap));
        // A stray request that came whole is answered without taking a place.
        const auto stray = connectAndSend(session.port(), "GET /favicon.ico HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        QVERIFY(stray);
        QTRY_COMPARE(answerOf(*stray), 404);
        QCOMPARE(flood.held(), qMin(count, cap));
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

    // Which connection makes room for a newcomer past the cap (here 4): the
    // oldest that has sent nothing for a browser's first moment (the grace)
    // since it connected; otherwise the oldest, however its request is
    // coming. One within its first moment that has sent nothing is not given
    // up, however many come after it: while all the held are such, newcomers
    // are held beside them, up to sixteen times the cap. A newcomer whose
    // request came whole is answered without taking a place, whatever the
    // held ones sent.
    void makesRoomPastTheCap_data()
    {
        using std::chrono::milliseconds;
        QTest::addColumn<RoomRow>("row");
        const QByteArray none;
        const QByteArray half("GET /?code=forged&state=s HTTP/1.1\r\n");
        const QByteArray stray("GET /favicon.ico HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        const milliseconds past(0);
        const milliseconds within = std::chrono::minutes(5);
        QTest::newRow("nothing sent: the oldest goes") << RoomRow{{none, none, none, none}, {none}, past, {false, true, true, true, true}};
        QTest::newRow("one that sent nothing goes before part of a request")
            << RoomRow{{half, none, half, half}, {none}, past, {true, false, true, true, true}};
        QTest::newRow("parts of requests: the oldest goes for a newcomer")
            << RoomRow{{half, half, half, half}, {none}, past, {false, true, true, true, true}};
        QTest::newRow("parts of requests: the oldest goes for a request begun")
            << RoomRow{{half, half, half, half}, {half}, past, {false, true, true, true, true}};
        QTest::newRow("the newest sent nothing yet: the oldest request goes")
            << RoomRow{{half, half, none, none}, {none}, within, {false, true, true, true, true}};
        QTest::newRow("parts of requests: a whole request is answered, nothing goes")
            << RoomRow{{half, half, half, half}, {stray}, past, {true, true, true, true, false}, 404};
        QTest::newRow("nothing sent: a whole request is answered, nothing goes")
            << RoomRow{{none, none, none, none}, {stray}, past, {true, true, true, true, false}, 404};
        QTest::newRow("all sent nothing a moment ago: the newcomer is held beside them")
            << RoomRow{{none, none, none, none}, {none}, within, {true, true, true, true, true}};
        // The first came long before a browser that connected after it, and
        // a crowd after the browser: only the first goes.
        QTest::newRow("a crowd after the browser: the one silent for long goes, the browser stays")
            << RoomRow{{none, none, none, none}, {none, none, none}, milliseconds(1000), {false, true, true, true, true, true, true}, 0, true};
        QByteArrayList sixtyFour;
        for (int i = 0; i < 64; ++i)
            sixtyFour << none;
        QTest::newRow("fifteen times the cap sent nothing a moment ago: the newcomer is held beside them")
            << RoomRow{sixtyFour.mid(4), {none}, within, QList<bool>(61, true)};
        QList<bool> allButTheFirst(65, true);
        allButTheFirst[0] = false;
        QTest::newRow("sixteen times the cap sent nothing a moment ago: the oldest goes")
            << RoomRow{sixtyFour, {none}, within, allButTheFirst};
    }
    void makesRoomPastTheCap()
    {
        QFETCH(RoomRow, row);
        LoopbackSignIn session;
        session.setLimits({4, std::chrono::minutes(5), std::chrono::minutes(5), row.grace});
        QVERIFY(session.listen(0));
        browserRequests(session, {});
        session.authorize(authorizationFor(session, QStringLiteral("s")), std::chrono::minutes(5));
        std::vector<std::unique_ptr<QTcpSocket>> sockets;
        for (const QByteArray &sent : row.held + row.newcomers) {
            sockets.push_back(connectAndSend(session.port(), sent));
            QVERIFY(sockets.back());
            // Taken in (and what it sent read) before the next comes.
            QTest::qWait(5);
            if (row.firstIsOld && sockets.size() == 1)
                QTest::qWait(int(row.grace.count()) + 200);
        }
        const auto states = [&sockets] {
            QList<bool> open;
            for (const auto &s : sockets)
                open << (s->state() == QAbstractSocket::ConnectedState);
            return open;
        };
        // What closes closes at once (the newcomer once answered); nothing more after.
        QTRY_COMPARE(states(), row.kept);
        QTest::qWait(50);
        QCOMPARE(states(), row.kept);
        QCOMPARE(answerOf(*sockets.back()), row.answer);
        QVERIFY(session.isWaiting());
    }

    // The browser's redirect is taken, writing at once or a moment after it
    // has connected, with nothing else on the port and while another program
    // keeps it busy: a churn of connections that send nothing, two dozen that
    // each trickle a byte of a request that never ends every 2 ms, or a few
    // dozen that send nothing and reconnect as soon as they are closed.
    // Counted over many sign-ins, each with the default limits.
    void takesTheRedirectUnderAFlood_data()
    {
        using std::chrono::milliseconds;
        QTest::addColumn<FloodRow>("row");
        QTest::newRow("nothing else on the port, the browser writing 5-20 ms after connecting")
            << FloodRow{FloodRow::None, 0, 10, {milliseconds(5), milliseconds(20)}, 0};
        QTest::newRow("a churn of connections that send nothing") << FloodRow{FloodRow::Churn, 0, 20, {}, 1};
        QTest::newRow("24 connections trickling a request") << FloodRow{FloodRow::Trickle, 24, 10, {}, 1};
        const FloodRow late{FloodRow::Trickle, 24, 10, {milliseconds(5), milliseconds(20)}, 0};
        QTest::newRow("24 trickling, the browser writing 5-20 ms after connecting") << late;
        for (const int count : {24, 48}) {
            FloodRow silent = late;
            silent.kind = FloodRow::Silent;
            silent.connections = count;
            QTest::addRow("%d silent connections reconnecting at once, the browser writing 5-20 ms after connecting", count)
                << silent;
        }
        // Each of the other program's connections has sent nothing for
        // longer than a browser takes to write: each goes for a newcomer, and
        // comes back at once.
        FloodRow aged = late;
        aged.kind = FloodRow::Silent;
        aged.connections = 48;
        aged.signIns = 5;
        aged.browserAfter = milliseconds(1500);
        QTest::newRow("48 silent connections reconnecting, past a browser's moment when the browser comes") << aged;
    }
    void takesTheRedirectUnderAFlood()
    {
        QFETCH(FloodRow, row);
        int taken = 0;
        QStringList lost;
        for (int i = 0; i < row.signIns; ++i) {
            LoopbackSignIn session;
            QVERIFY(session.listen(0));
            const quint16 port = session.port();
            const QString state = QStringLiteral("s%1").arg(i);
            std::unique_ptr<LoopbackFlood> other;
            if (row.kind == FloodRow::Churn)
                other = LoopbackFlood::churn(port);
            else if (row.kind == FloodRow::Trickle)
                other = LoopbackFlood::trickle(port, row.connections, std::chrono::milliseconds(2));
            else if (row.kind == FloodRow::Silent)
                other = LoopbackFlood::silent(port, row.connections);
            // The cap is full of the other program's connections before the browser comes.
            if (other)
                QTRY_VERIFY(other->opened() > (row.kind == FloodRow::Churn ? 100 : row.connections - 1));
            QTest::qWait(int(row.browserAfter.count()));
            const auto writeAfter =
                row.writeAfter[0] + (row.writeAfter[1] - row.writeAfter[0]) * i / std::max(1, row.signIns - 1);
            std::atomic<int> status = -1;
            std::thread browser;
            LoopbackSignIn::setBrowserOpener([&browser, &status, port, state, writeAfter](const QUrl &) {
                browser = std::thread([&status, port, state, writeAfter] {
                    status = browserGet(port, "/?code=c&state=" + state.toLatin1(), writeAfter);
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
        qInfo("%d of %d sign-ins completed", taken, row.signIns);
        QVERIFY2(taken >= row.signIns - row.mayLose, qPrintable(QStringLiteral("%1 of %2 redirects taken; lost: %3")
                                                                    .arg(taken)
                                                                    .arg(row.signIns)
                                                                    .arg(lost.join(QStringLiteral("; ")))));
    }

    // Another program opening connections as fast as it can, each given up
    // at its deadline, leaves the window's thread, which the listener
    // shares, turning, and the browser's redirect is answered meanwhile.
    // Measured as the longest wait between two beats of a timer on that
    // thread while the churn runs, and how often it beats against how often
    // it does with none, in the same run. A sanitizer's build takes each
    // connection many times longer than the client's: there the times are
    // only told, and the redirect must still be answered.
    void aChurnLeavesTheThreadFree()
    {
        using std::chrono::milliseconds;
        LoopbackSignIn session;
        // Deadlines that pass many times over while the churn runs.
        session.setLimits({16, milliseconds(200), milliseconds(100)});
        QVERIFY(session.listen(0));
        const quint16 port = session.port();
        LoopbackSignIn::setBrowserOpener([](const QUrl &) { return true; });
        QSignalSpy finished(&session, &LoopbackSignIn::finished);
        session.authorize(authorizationFor(session, QStringLiteral("s")), std::chrono::minutes(5));

        int beats = 0;
        qint64 longestGap = 0;
        QElapsedTimer sinceBeat;
        sinceBeat.start();
        QTimer beat;
        beat.setInterval(10);
        connect(&beat, &QTimer::timeout, this, [&beats, &longestGap, &sinceBeat] {
            ++beats;
            longestGap = std::max(longestGap, sinceBeat.restart());
        });
        beat.start();
        // Beats a millisecond over a span of the thread's own events.
        const auto beatRate = [&beats, &longestGap, &sinceBeat](milliseconds span) {
            QElapsedTimer clock;
            clock.start();
            const int before = beats;
            sinceBeat.restart();
            longestGap = 0;
            QTest::qWait(int(span.count()));
            longestGap = std::max(longestGap, sinceBeat.elapsed());
            return double(beats - before) / double(std::max<qint64>(1, clock.elapsed()));
        };
        const double idle = beatRate(milliseconds(1000));
        auto churn = LoopbackFlood::churn(port);
        const double churning = beatRate(milliseconds(1500));
        const qint64 stalled = longestGap;
        const int opened = churn->opened();
        std::atomic<int> status = -1;
        std::thread browser([&status, port] { status = browserGet(port, "/?code=c&state=s", milliseconds(10)); });
        (void)QTest::qWaitFor([&status] { return status != -1; }, 30000);
        browser.join();
        churn.reset();
        qInfo("%d connections; %.3f beats a millisecond churning, %.3f idle; the longest wait for a beat %lld ms", opened, churning,
              idle, stalled);
        QVERIFY2(opened > 1000, "the churn did not get going");
        QCOMPARE(status.load(), 200);
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.first().first().value<RedirectResult>().outcome, RedirectResult::Outcome::Redirected);
        if (!kSanitized) {
            QVERIFY2(stalled < 1000, qPrintable(QStringLiteral("the thread waited %1 ms for a beat of 10 ms").arg(stalled)));
            QVERIFY2(churning >= idle / 4, qPrintable(QStringLiteral("%1 beats a millisecond churning, %2 idle").arg(churning).arg(idle)));
        }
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

    // With the default limits a request has about a second from its first
    // byte to come whole, though a connection may wait longer for its first:
    // one that comes in pieces is answered, one trickled a byte at a time is
    // closed long before the connection's own deadline.
    void aRequestHasASecondToComeWhole_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<int>("piece"); // bytes sent at a time, every 10 ms
        QTest::addColumn<int>("answer"); // 0: closed unanswered
        QTest::newRow("a whole request in pieces") << QByteArray("GET /favicon.ico HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")
                                                   << 8 << 404;
        QTest::newRow("a request trickled for 4 s")
            << QByteArray("GET /?code=forged&state=s HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Pad: ") + QByteArray(400, 'a') << 1 << 0;
    }
    void aRequestHasASecondToComeWhole()
    {
        QFETCH(QByteArray, request);
        QFETCH(int, piece);
        QFETCH(int, answer);
        LoopbackSignIn session;
        QVERIFY(session.listen(0));
        browserRequests(session, {});
        session.authorize(authorizationFor(session, QStringLiteral("s")), std::chrono::minutes(5));
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, session.port());
        QVERIFY(socket.waitForConnected(5000));
        for (qsizetype at = 0; at < request.size() && socket.state() == QAbstractSocket::ConnectedState; at += piece) {
            socket.write(request.mid(at, piece));
            QTest::qWait(10);
        }
        if (answer == 0)
            QVERIFY2(socket.state() != QAbstractSocket::ConnectedState, "still open after 4 s of trickling");
        else
            QTRY_VERIFY(socket.state() != QAbstractSocket::ConnectedState);
        QCOMPARE(answerOf(socket), answer);
        QVERIFY(session.isWaiting());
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
