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
        // Whole or not, a connection is given up by the deadline, its answer
        // unread or its request unsent.
        QTimer::singleShot(_limits.readDeadline, socket, [socket] { closeNow(socket); });
        // A browser writes its request as soon as it has connected: what is
        // already there is taken in first, and a whole request is answered
        // at once, without taking one of the places held.
        socket->waitForReadyRead(0);
        const bool sent = socket->bytesAvailable() > 0;
        if (readRequest(socket) != Request::Arriving || socket->state() != QAbstractSocket::ConnectedState)
            continue;
        // Another program's connections make room rather than keep the
        // browser's out or use up the process's descriptors.
        forgetClosed();
        if (_held.size() >= qMax(1, _limits.maxConnections)) {
            makeRoom();
            if (!_server.isListening()) {
                // What the held sent meanwhile ended the wait.
                closeNow(socket);
                return;
            }
        }
        _held << Held{socket, false};
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadable(socket); });
        if (sent)
            requestBegun(socket);
    }
}

void LoopbackSignIn::makeRoom()
{
    // Decided on what the held have sent by now, not on what was read last:
    // a request that came whole meanwhile is answered (and its place freed),
    // one that has begun no longer counts as having sent nothing.
    const QList<Held> before = _held;
    for (const Held &h : before) {
        if (h.socket && isHeld(h.socket))
            h.socket->waitForReadyRead(0); // its readyRead reads it now
    }
    forgetClosed();
    if (!_server.isListening() || _held.size() < qMax(1, _limits.maxConnections))
        return;
    // One that has sent nothing goes first, the oldest, unless it is among
    // the newest half: a browser that connected a moment ago writes a moment
    // later, and a crowd of newer connections must not push it out first.
    // Otherwise the oldest goes: its request has had longest to arrive.
    const qsizetype newest = _held.size() - qMax(1, _limits.maxConnections) / 2;
    qsizetype chosen = 0;
    for (qsizetype i = 0; i < newest; ++i) {
        if (!_held.at(i).sentAny) {
            chosen = i;
            break;
        }
    }
    closeNow(_held.takeAt(chosen).socket);
}

bool LoopbackSignIn::forget(const QTcpSocket *socket)
{
    return _held.removeIf([socket](const Held &h) { return h.socket == socket; }) > 0;
}

void LoopbackSignIn::forgetClosed()
{
    _held.removeIf([](const Held &h) { return h.socket.isNull() || h.socket->state() != QAbstractSocket::ConnectedState; });
}

bool LoopbackSignIn::isHeld(const QTcpSocket *socket) const
{
    return std::any_of(_held.begin(), _held.end(), [socket](const Held &h) { return h.socket == socket; });
}

void LoopbackSignIn::requestBegun(QTcpSocket *socket)
{
    const auto held = std::find_if(_held.begin(), _held.end(), [socket](const Held &h) { return h.socket == socket; });
    if (held == _held.end() || held->sentAny)
        return;
    held->sentAny = true;
    // A browser's request comes whole at once: one that has begun and is not
    // whole a moment later is another program's, trickling to keep its place.
    QTimer::singleShot(_limits.requestDeadline, socket, [this, socket] {
        if (forget(socket))
            closeNow(socket);
    });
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
        forget(socket);
        closeNow(socket);
        return Request::Refused;
    }
    socket->setProperty("orvRequest", buffered);
    if (!buffered.contains("\r\n\r\n"))
        return Request::Arriving;
    // Whole: it is answered now, and closes itself once the answer is written.
    forget(socket);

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
    for (const Held &held : std::exchange(_held, {})) {
        if (held.socket && held.socket->state() == QAbstractSocket::ConnectedState)
            closeNow(held.socket);
    }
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
