#include "desktop_signin.h"

#include "method_channel.h"

#include <QDesktopServices>
#include <QJsonObject>
#include <QTcpSocket>

#include <sys/socket.h>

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

// Whether bytes have come on socket that were not read yet: while the
// listener is busy taking connections in, a request may wait unread.
bool hasUnread(QTcpSocket *socket)
{
    char byte = 0;
    return socket->bytesAvailable() > 0
           || ::recv(int(socket->socketDescriptor()), &byte, 1, MSG_PEEK | MSG_DONTWAIT) > 0;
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
        // A browser writes its request as soon as it has connected: what is
        // already there is taken in before anything is decided.
        const bool sent = socket->waitForReadyRead(0);
        // Past the cap, connections another program holds open make room, so
        // they neither use up the process's descriptors nor keep the
        // browser's redirect out; one whose request is arriving is never
        // closed for a newcomer, which is refused instead.
        _held.removeIf([](const Held &h) { return h.socket.isNull(); });
        if (_held.size() >= qMax(1, _limits.maxConnections) && !makeRoom(sent)) {
            closeNow(socket);
            continue;
        }
        Held held{socket, {}, sent};
        held.quiet.start();
        _held << held;
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadable(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        // A browser sends its request at once: one still unsent (or an answer
        // still unread) by the deadline is given up.
        QTimer::singleShot(_limits.readDeadline, socket, [socket] { closeNow(socket); });
        // What came already is read now: a whole request is answered at once.
        if (sent)
            onReadable(socket);
    }
}

bool LoopbackSignIn::makeRoom(bool forARequest)
{
    // How readily a held connection goes, 0 for never; the readiest goes, the
    // oldest of them. Never one whose bytes wait unread, nor one whose
    // request came in part a moment ago. Quiet for a moment, one that sent
    // nothing goes before one with part of a request. Not yet quiet, one that
    // sent nothing goes for a newcomer whose request has begun, or when it is
    // not among the newest half: a browser that connected a moment before it
    // writes is among those, and no crowd of later connections pushes it out
    // before its request comes.
    const qsizetype newest = _held.size() - qMax(1, _limits.maxConnections) / 2;
    const auto readiness = [this, forARequest, newest](qsizetype i) {
        const Held &h = _held.at(i);
        if (hasUnread(h.socket))
            return 0;
        if (h.quiet.hasExpired(_limits.quietBeforeEviction.count()))
            return h.sentAny ? 2 : 3;
        return !h.sentAny && (forARequest || i < newest) ? 1 : 0;
    };
    qsizetype chosen = -1;
    int most = 0;
    for (qsizetype i = 0; i < _held.size(); ++i) {
        if (const int w = readiness(i); w > most) {
            most = w;
            chosen = i;
        }
    }
    if (chosen < 0)
        return false;
    closeNow(_held.takeAt(chosen).socket);
    return true;
}

void LoopbackSignIn::onReadable(QTcpSocket *socket)
{
    const auto held = std::find_if(_held.begin(), _held.end(), [socket](const Held &h) { return h.socket == socket; });
    if (held != _held.end()) {
        held->quiet.restart();
        held->sentAny = true;
    }
    QByteArray buffered = socket->property("orvRequest").toByteArray() + socket->readAll();
    if (buffered.size() > kMaxRequest) {
        closeNow(socket);
        return;
    }
    socket->setProperty("orvRequest", buffered);
    if (!buffered.contains("\r\n\r\n"))
        return;
    // Whole: it is answered now, and closes itself once the answer is written.
    _held.removeIf([socket](const Held &h) { return h.socket == socket; });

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
        return;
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
        return;
    }
    socket->write(httpAnswer(200, "OK",
                             r.error.isEmpty()
                                 ? QStringLiteral("Η σύνδεση ολοκληρώθηκε. Μπορείτε να κλείσετε αυτό το παράθυρο.")
                                 : QStringLiteral("Η σύνδεση δεν ολοκληρώθηκε. Μπορείτε να κλείσετε αυτό το παράθυρο.")));
    socket->disconnectFromHost();
    finish(r);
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
