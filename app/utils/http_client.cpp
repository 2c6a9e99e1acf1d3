#include "utils/http_client.h"

#include "models/legacy/staff.h"
#include "utils/config.h"
#include "utils/result.h"
#include "utils/signal_latch.h"

#include <QHttpMultiPart>
#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QScopeGuard>

namespace {

int &timeoutSlot()
{
    static int ms = 60000;
    return ms;
}

int pendingRequests = 0;

void removeHeader(QNetworkRequest &request, const QByteArray &name)
{
    const auto existing = request.rawHeaderList();
    for (const QByteArray &h : existing)
        if (h.compare(name, Qt::CaseInsensitive) == 0)
            request.setRawHeader(h, QByteArray());
}

QNetworkRequest prepared(const QUrl &url, const HttpHeaders &headers)
{
    QNetworkRequest request(url);
    for (const auto &[name, value] : headers)
        request.setRawHeader(name, value);
    return request;
}

// Errors that mean the request never left for the backend.
bool httpNeverReached(QNetworkReply::NetworkError e)
{
    switch (e) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyNotFoundError:
        return true;
    default:
        return false;
    }
}

// A write that left may have been carried out, whatever broke after; a read
// can simply be asked again.
TransportCause httpCauseOf(QNetworkReply::NetworkError e, bool write)
{
    if (httpNeverReached(e))
        return TransportCause::NoConnection;
    if (write)
        return TransportCause::OutcomeUnknown;
    if (e == QNetworkReply::OperationCanceledError || e == QNetworkReply::TimeoutError)
        return TransportCause::TimedOut;
    return TransportCause::Other;
}

// Every request goes out as a custom verb but multipart uploads (a POST).
QString methodOf(const QNetworkReply *reply)
{
    const QByteArray verb = reply->request().attribute(QNetworkRequest::CustomVerbAttribute).toByteArray();
    return QString::fromLatin1(verb.isEmpty() ? QByteArray("POST") : verb);
}

// Reads can be repeated without effect; every other method may change data.
bool isWrite(const QByteArray &method)
{
    return method != "GET" && method != "HEAD" && method != "OPTIONS";
}

// A request body Qt can read only once. When a connection closes before the
// reply, Qt's HTTP layer rewinds the body and sends the request again on its
// own (it takes the close for a kept-alive connection gone stale); a body
// that cannot rewind makes it fail with ContentReSendError instead. No
// setting turns that resend off, and a connection per write would not stop
// it either: a new connection is retried the same way.
class OnceOnlyBody : public QIODevice {
public:
    // source: a random-access device (a buffer, a multipart body), read from
    // where it stands, and left to its owner.
    explicit OnceOnlyBody(QIODevice *source) : _source(source), _size(source->size() - source->pos())
    {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    bool isSequential() const override { return false; }
    qint64 size() const override { return _size; }
    bool reset() override { return false; }
    bool seek(qint64 pos) override { return pos == this->pos() && QIODevice::seek(pos); }

protected:
    qint64 readData(char *data, qint64 maxSize) override { return _source->read(data, maxSize); }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QIODevice *_source;
    const qint64 _size;
};

// Every request body, a byte array's or a multipart upload's, leaves through
// a body that goes once.
class OnceOnlyManager : public QNetworkAccessManager {
protected:
    QNetworkReply *createRequest(Operation op, const QNetworkRequest &request, QIODevice *body) override
    {
        if (!body)
            return QNetworkAccessManager::createRequest(op, request, body);
        auto *once = new OnceOnlyBody(body);
        QNetworkReply *reply = QNetworkAccessManager::createRequest(op, request, once);
        once->setParent(reply);
        return reply;
    }
};

} // namespace

QByteArray HttpResponse::header(const QByteArray &name) const
{
    for (const auto &[n, v] : headers)
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            return v;
    return {};
}

OVHttpClient::OVHttpClient() : _inner(std::make_unique<OnceOnlyManager>())
{
    _inner->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

OVHttpClient::~OVHttpClient() = default;

int OVHttpClient::inactivityTimeoutMs() { return timeoutSlot(); }
int OVHttpClient::pending() { return pendingRequests; }
QStringList OVHttpClient::openReplies()
{
    QStringList out;
    for (const QNetworkReply *reply : httpClient()._inner->findChildren<QNetworkReply *>(Qt::FindDirectChildrenOnly))
    {
        out << methodOf(reply) + QLatin1Char(' ') + reply->url().toString() +
                   (reply->isFinished() ? QStringLiteral(" (finished)") : QString());
    }
    return out;
}
void OVHttpClient::setInactivityTimeoutMs(int ms) { timeoutSlot() = ms; }

void OVHttpClient::stamp(QNetworkRequest &request)
{
    const auto &staff = StaffManager::instance().staff();
    // Non-null even when empty: a null value would drop the header instead of sending it empty.
    const QByteArray email = staff ? staff->staffeMail.toUtf8() : QByteArray("");
    removeHeader(request, QByteArrayLiteral("X-USER-EMAIL"));
    removeHeader(request, QByteArrayLiteral("X-VERSION"));
    request.setRawHeader(QByteArrayLiteral("X-USER-EMAIL"), email);
    request.setRawHeader(QByteArrayLiteral("X-VERSION"), Config::version().toUtf8());
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(timeoutSlot());
}

QCoro::Task<HttpResponse> OVHttpClient::send(const QByteArray &method, QNetworkRequest request, QByteArray body)
{
    return send(method, std::move(request), std::move(body), isWrite(method));
}

QCoro::Task<HttpResponse> OVHttpClient::send(const QByteArray &method, QNetworkRequest request, QByteArray body, bool write)
{
    stamp(request);
    // A write always has a body, if an empty one: only a body stops Qt's resend.
    if (write && body.isNull())
        body = QByteArray("");
    QNetworkReply *reply = body.isNull() ? _inner->sendCustomRequest(request, method)
                                         : _inner->sendCustomRequest(request, method, body);
    return finish(reply, write);
}

QCoro::Task<HttpResponse> OVHttpClient::send(QNetworkRequest request, QHttpMultiPart *parts)
{
    stamp(request);
    QNetworkReply *reply = _inner->post(request, parts);
    parts->setParent(reply);
    return finish(reply, true);
}

QCoro::Task<HttpResponse> OVHttpClient::get(const QUrl &url, const HttpHeaders &headers)
{
    return send(QByteArrayLiteral("GET"), prepared(url, headers));
}

QCoro::Task<HttpResponse> OVHttpClient::post(const QUrl &url, const HttpHeaders &headers, QByteArray body)
{
    if (body.isNull())
        body = QByteArray("");
    return send(QByteArrayLiteral("POST"), prepared(url, headers), std::move(body));
}

QCoro::Task<HttpResponse> OVHttpClient::put(const QUrl &url, const HttpHeaders &headers, QByteArray body)
{
    if (body.isNull())
        body = QByteArray("");
    return send(QByteArrayLiteral("PUT"), prepared(url, headers), std::move(body));
}

QCoro::Task<HttpResponse> OVHttpClient::query(const QUrl &url, const HttpHeaders &headers, QByteArray body)
{
    if (body.isNull())
        body = QByteArray("");
    return send(QByteArrayLiteral("POST"), prepared(url, headers), std::move(body), false);
}

QCoro::Task<HttpResponse> OVHttpClient::finish(QNetworkReply *reply, bool write)
{
    const QPointer<QNetworkReply> alive(reply);
    const auto owner = qScopeGuard([&alive] {
        if (alive)
            alive->deleteLater();
    });
    // Counted until the caller resumes: locals end before the awaiting coroutine goes on.
    ++pendingRequests;
    const std::unique_ptr<int, void (*)(int *)> counted(&pendingRequests, [](int *n) { --*n; });
    if (!reply->isFinished()) {
        OVSignalLatch latch;
        QObject::connect(reply, &QNetworkReply::finished, &latch, &OVSignalLatch::fire);
        // The client, and its replies with it, ends with the application: a
        // request still on its way then fails at once instead of waiting for ever.
        QObject::connect(reply, &QObject::destroyed, &latch, &OVSignalLatch::end);
        co_await latch.ended();
    }
    if (!alive)
        throw OVFailure(TransportCause::Other, QStringLiteral("Connection failed: the application is closing"));

    // The technical text names the method: whether it was a write matters.
    const QString sentNote = write ? QStringLiteral(" (%1 sent; it may have been carried out)").arg(methodOf(reply)) : QString();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) {
        // No HTTP reply at all: refused, dropped, unresolved, TLS, timed out.
        const TransportCause cause = httpCauseOf(reply->error(), write);
        // Qt reports a write it was kept from sending again as a failed resend.
        const QString why = reply->error() == QNetworkReply::OperationCanceledError
                                ? QStringLiteral("No data received for %1 seconds").arg(timeoutSlot() / 1000.0)
                            : reply->error() == QNetworkReply::ContentReSendError
                                ? QStringLiteral("The connection closed before a reply came")
                                : reply->errorString();
        throw OVFailure(cause, QStringLiteral("Connection failed: %1").arg(why) +
                                   (cause == TransportCause::OutcomeUnknown ? sentNote : QString()));
    }
    if (reply->error() == QNetworkReply::OperationCanceledError || reply->error() == QNetworkReply::TimeoutError ||
        reply->error() == QNetworkReply::RemoteHostClosedError) {
        // Headers arrived but the body did not finish: the request did reach the backend.
        const TransportCause cause = write ? TransportCause::OutcomeUnknown
                                     : reply->error() == QNetworkReply::RemoteHostClosedError ? TransportCause::Other
                                                                                               : TransportCause::TimedOut;
        throw OVFailure(cause, QStringLiteral("Connection failed: %1").arg(reply->errorString()) + sentNote);
    }

    HttpResponse response;
    response.statusCode = status.toInt();
    response.headers = reply->rawHeaderPairs();
    response.body = reply->readAll();
    response.url = reply->url();
    response.reasonPhrase = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    co_return response;
}

OVHttpClient &httpClient()
{
    // Ends with the application object, not at static destruction: a network
    // manager torn down after QCoreApplication stops its HTTP thread without an
    // event loop, which now and then crashed a process on exit.
    static OVHttpClient *client = nullptr;
    if (!client) {
        client = new OVHttpClient;
        qAddPostRoutine([] {
            delete client;
            client = nullptr;
        });
    }
    return *client;
}
