#include "desktop_signin.h"

#include "method_channel.h"

#include <QDesktopServices>
#include <QJsonObject>
#include <QTcpSocket>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>

namespace orv::signin {
namespace {

// A request line and headers larger than this are not a browser's redirect.
constexpr qsizetype kMaxRequest = 16 * 1024;

std::function<bool(const QUrl &)> &browserOpener()
{
    static std::function<bool(const QUrl &)> o;
    return o;
}

QByteArray httpAnswer(int status, const QByteArray &reason, const QString &body)
{
    const QByteArray html = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Ορβάντα</title></head><body><p>"
                            + body.toHtmlEscaped().toUtf8() + "</p></body></html>";
    return "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason
           + "\r\nContent-Type: text/html; charset=utf-8\r\nCache-Control: no-store\r\nConnection: close\r\n"
             "Content-Length: "
           + QByteArray::number(html.size()) + "\r\n\r\n" + html;
}

void closeNow(QTcpSocket *socket)
{
    socket->abort();
    socket->deleteLater();
}

} // namespace

LoopbackSignIn::LoopbackSignIn(QObject *parent) : QObject(parent)
{
    connect(&_sweep, &QTimer::timeout, this, &LoopbackSignIn::sweep);
    _timeout.setSingleShot(true);
    connect(&_timeout, &QTimer::timeout, this, [this] {
        RedirectResult r;
        r.outcome = RedirectResult::Outcome::TimedOut;
        finish(r);
    });
    connect(&_server, &QTcpServer::newConnection, this, &LoopbackSignIn::onConnection);
}

LoopbackSignIn::~LoopbackSignIn() = default;

bool LoopbackSignIn::listen(quint16 port)
{
    if (_waiting)
        cancel();
    _server.close();
    dropUnanswered();
    return _server.listen(QHostAddress(QHostAddress::LocalHost), port);
}

quint16 LoopbackSignIn::port() const
{
    return _server.isListening() ? _server.serverPort() : 0;
}

QString LoopbackSignIn::redirectUri() const
{
    return QStringLiteral("http://127.0.0.1:%1/").arg(port());
}

void LoopbackSignIn::setBrowserOpener(std::function<bool(const QUrl &)> opener)
{
    browserOpener() = std::move(opener);
}

void LoopbackSignIn::authorize(const QUrl &url, std::chrono::milliseconds timeout)
{
    if (_waiting)
        cancel();
    RedirectResult failed;
    const QString scheme = url.scheme().toLower();
    if (!_server.isListening()) {
        failed.failure = QStringLiteral("Not listening for the redirect");
    } else if (!url.isValid() || url.host().isEmpty()
               || (scheme != QLatin1String("https") && scheme != QLatin1String("http"))) {
        failed.failure = QStringLiteral("The authorization address is not a web address");
    } else if (QUrlQuery(url).queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded).isEmpty()) {
        // Without a state no redirect could be told from another program's.
        failed.failure = QStringLiteral("The authorization address carries no state");
    }
    if (!failed.failure.isEmpty()) {
        _waiting = true;
        finish(failed);
        return;
    }
    _waiting = true;
    _state = QUrlQuery(url).queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded);
    _timeout.start(timeout);
    const bool opened = browserOpener() ? browserOpener()(url) : QDesktopServices::openUrl(url);
    if (!opened && _waiting) {
        failed.failure = QStringLiteral("The browser could not be opened");
        finish(failed);
    }
}

void LoopbackSignIn::start(const QUrl &url, quint16 port, std::chrono::milliseconds timeout)
{
    if (!listen(port)) {
        RedirectResult failed;
        failed.failure = QStringLiteral("The loopback port could not be opened");
        _waiting = true;
        finish(failed);
        return;
    }
    authorize(url, timeout);
}

void LoopbackSignIn::cancel()
{
    if (!_waiting)
        return;
    RedirectResult r;
    r.outcome = RedirectResult::Outcome::Cancelled;
    finish(r);
}

void LoopbackSignIn::onConnection()
{
    while (QTcpSocket *socket = _server.nextPendingConnection()) {
        socket->setParent(this);
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        // Whole or not, a connection is given up by its deadline, its answer
        // unread or its request unsent: the sweep sees to it, one timer for
        // all, so nothing of a connection outlives it.
        Connection arrived;
        arrived.socket = socket;
        arrived.arrived = Clock::now();
        _open << arrived;
        if (!_sweep.isActive()) {
            using namespace std::chrono;
            const milliseconds shortest = std::min(_limits.readDeadline, _limits.requestDeadline);
            _sweep.start(std::clamp(shortest / 10, milliseconds(10), milliseconds(100)));
        }
        // A browser writes its request as soon as it has connected: what is
        // already there is taken in first, and a whole request is answered
        // at once, without taking one of the places held.
        socket->waitForReadyRead(0);
        const bool sent = socket->bytesAvailable() > 0;
        if (readRequest(socket) != Request::Arriving || socket->state() != QAbstractSocket::ConnectedState)
            continue;
        // Another program's connections make room rather than keep the
        // browser's out or use up the process's descriptors.
        if (!makeRoom()) {
            closeNow(socket);
            return;
        }
        if (Connection *c = find(socket))
            c->held = true;
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadable(socket); });
        if (sent)
            requestBegun(socket);
    }
}

qsizetype LoopbackSignIn::heldCount() const
{
    return std::count_if(_open.begin(), _open.end(), [](const Connection &c) { return c.held; });
}

LoopbackSignIn::Connection *LoopbackSignIn::find(const QTcpSocket *socket)
{
    const auto at = std::find_if(_open.begin(), _open.end(), [socket](const Connection &c) { return c.socket == socket; });
    return at == _open.end() ? nullptr : &*at;
}

QTcpSocket *LoopbackSignIn::chooseToClose(qsizetype heldCount) const
{
    // One that has sent nothing since it connected a while ago goes first,
    // the oldest: a browser writes a moment after it connects, so a
    // connection within that moment is not given up, however many come
    // after it. Otherwise the oldest request begun goes: it has had longest
    // to arrive. Else every held one connected a moment ago and the newcomer
    // is held beside them, up to sixteen times the cap: a program opening
    // thousands a second then pushes a browser's connection out only after
    // some tens of milliseconds, past the moment a browser takes to write.
    const Clock::time_point silentSince = Clock::now() - _limits.writeGrace;
    const auto first = [this](auto matches) -> QTcpSocket * {
        const auto at = std::find_if(_open.begin(), _open.end(), [&](const Connection &c) { return c.held && matches(c); });
        return at == _open.end() ? nullptr : at->socket.data();
    };
    if (QTcpSocket *silent = first([&](const Connection &c) { return !c.begun && c.arrived <= silentSince; }))
        return silent;
    if (QTcpSocket *begun = first([](const Connection &c) { return c.begun.has_value(); }))
        return begun;
    if (heldCount >= 16 * qMax(1, _limits.maxConnections))
        return first([](const Connection &) { return true; });
    return nullptr;
}

bool LoopbackSignIn::makeRoom()
{
    for (;;) {
        forgetClosed();
        if (!_server.isListening())
            return false;
        const qsizetype held = heldCount();
        if (held < qMax(1, _limits.maxConnections))
            return true;
        QTcpSocket *chosen = chooseToClose(held);
        if (!chosen)
            return true;
        // Decided on what it has sent by now, not on what was read last: a
        // request that came whole meanwhile is answered (and its place
        // freed), one that has begun no longer counts as having sent nothing.
        const bool begun = find(chosen)->begun.has_value();
        chosen->waitForReadyRead(0); // its readyRead reads it now
        const Connection *still = find(chosen);
        if (!still || !still->held || still->begun.has_value() != begun
            || chosen->state() != QAbstractSocket::ConnectedState)
            continue;
        closeNow(chosen);
        _open.removeIf([chosen](const Connection &c) { return c.socket == chosen; });
        return true;
    }
}

void LoopbackSignIn::sweep()
{
    const Clock::time_point now = Clock::now();
    for (const Connection &c : std::as_const(_open)) {
        if (!c.socket || c.socket->state() == QAbstractSocket::UnconnectedState)
            continue;
        // A browser's request comes whole at once: one that has begun and is
        // not whole a moment later is another program's, trickling to keep
        // its place.
        if (now >= c.arrived + _limits.readDeadline || (c.held && c.begun && now >= *c.begun + _limits.requestDeadline))
            closeNow(c.socket);
    }
    forgetClosed();
}

void LoopbackSignIn::forgetClosed()
{
    _open.removeIf([](const Connection &c) { return c.socket.isNull() || c.socket->state() == QAbstractSocket::UnconnectedState; });
    if (_open.isEmpty())
        _sweep.stop();
}

void LoopbackSignIn::requestBegun(QTcpSocket *socket)
{
    if (Connection *c = find(socket); c && !c->begun)
        c->begun = Clock::now();
}

void LoopbackSignIn::onReadable(QTcpSocket *socket)
{
    if (socket->bytesAvailable() > 0)
        requestBegun(socket);
    readRequest(socket);
}

LoopbackSignIn::Request LoopbackSignIn::readRequest(QTcpSocket *socket)
{
    QByteArray buffered = socket->property("orvRequest").toByteArray() + socket->readAll();
    if (buffered.size() > kMaxRequest) {
        closeNow(socket);
        forgetClosed();
        return Request::Refused;
    }
    socket->setProperty("orvRequest", buffered);
    if (!buffered.contains("\r\n\r\n"))
        return Request::Arriving;
    // Whole: it is answered now, holds no place, and closes itself once the
    // answer is written (or at its deadline, if it cannot be).
    if (Connection *c = find(socket)) {
        c->held = false;
        c->answered = true;
    }

    const QList<QByteArray> requestLine = buffered.left(buffered.indexOf("\r\n")).split(' ');
    QUrlQuery query;
    bool isRedirect = false;
    if (requestLine.size() == 3 && requestLine[0] == "GET" && requestLine[1].startsWith('/')) {
        const QUrl target(QStringLiteral("http://127.0.0.1") + QString::fromLatin1(requestLine[1]));
        query = QUrlQuery(target);
        isRedirect = _waiting && (query.hasQueryItem(QStringLiteral("code")) || query.hasQueryItem(QStringLiteral("error")));
    }
    if (!isRedirect) {
        // Icons, prefetches and strays: the wait goes on.
        socket->write(httpAnswer(404, "Not Found", QStringLiteral("Not found")));
        socket->disconnectFromHost();
        return Request::Answered;
    }
    RedirectResult r;
    r.outcome = RedirectResult::Outcome::Redirected;
    r.query = query;
    r.code = query.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded);
    r.state = query.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded);
    r.error = query.queryItemValue(QStringLiteral("error"), QUrl::FullyDecoded);
    r.errorDescription = query.queryItemValue(QStringLiteral("error_description"), QUrl::FullyDecoded);
    if (r.state != _state) {
        // Any program on this computer can reach the port: only the redirect
        // of this attempt ends it, and the wait for it goes on.
        socket->write(httpAnswer(400, "Bad Request",
                                 QStringLiteral("Η απάντηση δεν αντιστοιχεί στη σύνδεση που περιμένει η εφαρμογή.")));
        socket->disconnectFromHost();
        return Request::Answered;
    }
    socket->write(httpAnswer(200, "OK",
                             r.error.isEmpty()
                                 ? QStringLiteral("Η σύνδεση ολοκληρώθηκε. Μπορείτε να κλείσετε αυτό το παράθυρο.")
                                 : QStringLiteral("Η σύνδεση δεν ολοκληρώθηκε. Μπορείτε να κλείσετε αυτό το παράθυρο.")));
    socket->disconnectFromHost();
    finish(r);
    return Request::Answered;
}

void LoopbackSignIn::finish(RedirectResult result)
{
    if (!_waiting)
        return;
    _waiting = false;
    _state.clear();
    _timeout.stop();
    // One redirect per session: nothing more is accepted on this port, and
    // nothing accepted is kept.
    _server.close();
    dropUnanswered();
    Q_EMIT finished(result);
}

void LoopbackSignIn::dropUnanswered()
{
    // An answered connection closes itself once its answer is written.
    for (const Connection &c : std::exchange(_open, {})) {
        if (c.socket && !c.answered && c.socket->state() == QAbstractSocket::ConnectedState)
            closeNow(c.socket);
    }
    _sweep.stop();
}

} // namespace orv::signin

namespace {

// A whole number of a call's arguments, in [low, high]; an absent one is
// fallback, and anything else (a real, a text, a number out of range) is
// nothing: never cut to fit.
std::optional<qint64> signInWholeArgument(const QJsonObject &args, const char *key, qint64 fallback, qint64 low, qint64 high)
{
    const QJsonValue v = args.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull())
        return fallback;
    const double d = v.isDouble() ? v.toDouble() : -1.0;
    if (!v.isDouble() || d < double(low) || d > double(high) || d != std::trunc(d))
        return std::nullopt;
    return qint64(d);
}

struct SignInChannel {
    orv::plugin::MethodChannel channel;
    orv::signin::LoopbackSignIn session;
    std::shared_ptr<orv::plugin::MethodResult> pending;

    explicit SignInChannel(OrvMessengerRef messenger)
        : channel(messenger, QStringLiteral("orvanta/desktop_signin"))
    {
        QObject::connect(&session, &orv::signin::LoopbackSignIn::finished, [this](const orv::signin::RedirectResult &r) {
            auto result = std::move(pending);
            pending.reset();
            if (!result)
                return;
            using O = orv::signin::RedirectResult::Outcome;
            switch (r.outcome) {
            case O::Redirected: {
                QJsonObject all;
                for (const auto &[k, v] : r.query.queryItems(QUrl::FullyDecoded))
                    all.insert(k, v);
                result->success(QJsonObject{{QStringLiteral("code"), r.code},
                                            {QStringLiteral("state"), r.state},
                                            {QStringLiteral("error"), r.error},
                                            {QStringLiteral("errorDescription"), r.errorDescription},
                                            {QStringLiteral("query"), all}});
                break;
            }
            case O::Cancelled:
                result->error(QStringLiteral("cancelled"), QStringLiteral("The sign-in was cancelled"));
                break;
            case O::TimedOut:
                result->error(QStringLiteral("timeout"), QStringLiteral("No answer from the browser in time"));
                break;
            case O::Failed:
                result->error(QStringLiteral("failed"), r.failure);
                break;
            }
        });
        channel.setHandler([this](const orv::channel::MethodCall &call, std::shared_ptr<orv::plugin::MethodResult> result) {
            const QJsonObject args = call.args.toObject();
            if (call.method == QLatin1String("listen")) {
                const std::optional<qint64> port = signInWholeArgument(args, "port", 0, 0, 65535);
                if (!port || !session.listen(static_cast<quint16>(*port))) {
                    result->error(QStringLiteral("failed"), QStringLiteral("The loopback port could not be opened"));
                    return;
                }
                result->success(QJsonObject{{QStringLiteral("port"), session.port()},
                                            {QStringLiteral("redirectUri"), session.redirectUri()}});
            } else if (call.method == QLatin1String("authorize")) {
                session.cancel();
                // The timer holds 32 bits of milliseconds: a longer wait is refused.
                const std::optional<qint64> ms =
                    signInWholeArgument(args, "timeoutMs", 5 * 60 * 1000, 1, std::numeric_limits<int>::max());
                if (!ms) {
                    result->error(QStringLiteral("failed"), QStringLiteral("The time-out is not a whole number of milliseconds in range"));
                    return;
                }
                pending = result;
                session.authorize(QUrl(args.value(QStringLiteral("url")).toString(), QUrl::StrictMode),
                                  std::chrono::milliseconds(*ms));
            } else if (call.method == QLatin1String("cancel")) {
                session.cancel();
                result->success();
            } else {
                result->notImplemented();
            }
        });
    }
};

} // namespace

extern "C" void OrvDesktopSignInPluginRegisterWithRegistrar(OrvPluginRegistrarRef registrar)
{
    orv::plugin::keepWithEngine(registrar, std::make_unique<SignInChannel>(OrvPluginRegistrarGetMessenger(registrar)));
}

#include "moc_desktop_signin.cpp"
