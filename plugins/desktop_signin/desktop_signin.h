#pragma once

// Desktop sign-in through the system browser: the plug-in listens on the
// loopback address 127.0.0.1, opens the authorization address in the browser
// and waits for the identity provider's redirect back to it. The result is the
// redirect's query (code, state, error).
//
// C++ use (one session per object):
//     LoopbackSignIn s;  s.listen(0);           // any free port
//     QUrl url = ...redirect_uri=s.redirectUri()...;
//     connect(&s, &LoopbackSignIn::finished, ...);  s.authorize(url, 5min);
// or s.start(url, fixedPort, timeout) when the port is known in advance.
// The redirect that ends the wait is the one whose "state" is the one of the
// authorization address (which must carry one); any other request carrying a
// code or an error is answered 400 and the wait goes on, since any program on
// the computer can reach the port. For the same reason what a program can hold
// open there is bounded (Limits): a request that came whole is answered at
// once, without taking a place; a connection that has not sent its whole
// request in time is closed; past the cap a newcomer takes the place of a
// connection that has sent nothing for longer than a browser takes to write,
// or else of the oldest unfinished request. Every connection still open is
// closed when the wait ends. Each connection's deadlines are kept with it and
// one timer sweeps them, so a churn of connections costs nothing once they
// are gone.
//
// Channel "orvanta/desktop_signin":
//   "listen" {port: 0 or a port} → {port, redirectUri}
//   "authorize" {url, timeoutMs} → {code, state, error, errorDescription, query: {name: value}}
//        (port and timeoutMs are whole JSON numbers, 0 to 65535 and 1 to
//        2^31 - 1; anything else fails rather than be cut to fit)
//        or the error "cancelled", "timeout" or "failed"
//   "cancel" → null (a waiting "authorize" answers "cancelled")

#include "orv_engine.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

#include <chrono>
#include <functional>
#include <optional>

class QTcpSocket;

namespace orv::signin {

struct RedirectResult {
    enum class Outcome { Redirected, Cancelled, TimedOut, Failed };
    Outcome outcome = Outcome::Failed;
    QString code;
    QString state;
    QString error;
    QString errorDescription;
    QUrlQuery query;
    QString failure; // why, for Failed
};

class __attribute__((visibility("default"))) LoopbackSignIn : public QObject {
    Q_OBJECT
public:
    explicit LoopbackSignIn(QObject *parent = nullptr);
    ~LoopbackSignIn() override;

    // Listens on 127.0.0.1 (port 0: any free port). False when the port is taken.
    bool listen(quint16 port = 0);
    quint16 port() const;
    // "http://127.0.0.1:<port>/": the redirect address to register with the provider.
    QString redirectUri() const;

    // Opens url (http or https only, with a "state") in the browser and waits
    // for the redirect that carries the same state.
    void authorize(const QUrl &url, std::chrono::milliseconds timeout = std::chrono::minutes(5));
    // listen + authorize in one step.
    void start(const QUrl &url, quint16 port, std::chrono::milliseconds timeout = std::chrono::minutes(5));
    void cancel();
    bool isWaiting() const { return _waiting; }

    // What the port lets a program hold: at most maxConnections whose
    // request is not whole yet (one that came whole is answered at once and
    // holds no place); each for readDeadline from its arrival, and for
    // requestDeadline from its first byte to the end of its request. Past
    // the cap a newcomer takes the place of the oldest that has sent nothing
    // for writeGrace since it connected, or else of the oldest unfinished
    // request. One that connected within writeGrace and has sent nothing is
    // never given up for a newcomer: a browser writes a moment after it
    // connects, however many connections come meanwhile. While all the held
    // are such, a newcomer is held beside them, up to sixteen times the cap
    // in all; past that the oldest goes.
    struct Limits {
        int maxConnections = 16;
        std::chrono::milliseconds readDeadline = std::chrono::seconds(10);
        std::chrono::milliseconds requestDeadline = std::chrono::seconds(1);
        std::chrono::milliseconds writeGrace = std::chrono::seconds(1);
    };
    void setLimits(const Limits &limits) { _limits = limits; }

    // Replaces the system browser (tests); an empty function restores it.
    static void setBrowserOpener(std::function<bool(const QUrl &)> opener);

Q_SIGNALS:
    void finished(const orv::signin::RedirectResult &result);

private:
    using Clock = std::chrono::steady_clock;

    // What became of a request once what came was read.
    enum class Request { Arriving, Answered, Refused };

    // An accepted connection that is still open, with its deadlines.
    struct Connection {
        QPointer<QTcpSocket> socket;
        Clock::time_point arrived;
        // When its first byte came; its request must be whole requestDeadline later.
        std::optional<Clock::time_point> begun;
        // Holds a place: its request is not whole yet (false once answered,
        // and while a newcomer's place is being made).
        bool held = false;
        bool answered = false;
    };

    void onConnection();
    void onReadable(QTcpSocket *socket);
    // Reads what came on socket and answers the request once it is whole;
    // one too large for a redirect is closed.
    Request readRequest(QTcpSocket *socket);
    // The first bytes of a connection's request came: its clock starts.
    void requestBegun(QTcpSocket *socket);
    void finish(RedirectResult result);
    // Closes the connections not yet answered.
    void dropUnanswered();
    // Frees a place for a newcomer when the held fill the cap; false when
    // what the held sent meanwhile ended the wait.
    bool makeRoom();
    // The held connection that gives its place to a newcomer, or none when
    // the newcomer is held beside them.
    QTcpSocket *chooseToClose(qsizetype heldCount) const;
    // Closes what is past its deadline and forgets what has closed.
    void sweep();
    void forgetClosed();
    Connection *find(const QTcpSocket *socket);
    qsizetype heldCount() const;

    QTcpServer _server;
    Limits _limits;
    QList<Connection> _open; // oldest first
    QTimer _sweep;
    QTimer _timeout;
    bool _waiting = false;
    QString _state; // of the address the wait is for
};

} // namespace orv::signin

extern "C" __attribute__((visibility("default"))) void
OrvDesktopSignInPluginRegisterWithRegistrar(OrvPluginRegistrarRef registrar);
