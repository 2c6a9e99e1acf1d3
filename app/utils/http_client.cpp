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
#include <QTimer>

#include <algorithm>
#include <utility>

#include <zlib.h>

#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <deque>

namespace {

int &timeoutSlot()
{
    static int ms = 60000;
    return ms;
}

qint64 &capSlot()
{
    static qint64 bytes = qint64(64) * 1024 * 1024;
    return bytes;
}

int &deadlineSlot()
{
    static int ms = 5 * 60 * 1000;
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

// Why a read got no complete reply; it can simply be asked again.
TransportCause httpReadCauseOf(QNetworkReply::NetworkError e)
{
    if (httpNeverReached(e))
        return TransportCause::NoConnection;
    if (e == QNetworkReply::OperationCanceledError || e == QNetworkReply::TimeoutError)
        return TransportCause::TimedOut;
    return TransportCause::Other;
}

// Whether Qt's error for a reply with a status only restates that status
// (ContentNotFoundError for 404 and the like), rather than telling that the
// body broke off after the headers.
bool httpRestatesStatus(QNetworkReply::NetworkError e, int status)
{
    if (e == QNetworkReply::NoError)
        return true;
    // A redirect is answered whole; Qt's error is about the move it was kept
    // from making (a 307 it could not send again, for one).
    if (status >= 300 && status <= 399)
        return true;
    // Qt names a status only from 400 up: an error on a success is the body's.
    if (status < 400)
        return false;
    switch (e) {
    case QNetworkReply::ContentReSendError:
        return false;
    case QNetworkReply::ProtocolInvalidOperationError:
        return status == 400 || status == 418;
    case QNetworkReply::ProxyAuthenticationRequiredError:
        return status == 407;
    default:
        break;
    }
    // Qt's ranges of content (4xx) and server (5xx) errors.
    const int n = int(e);
    return (n >= 201 && n <= 299) || (n >= 401 && n <= 499);
}

// Every request goes out as a custom verb but multipart uploads (a POST).
QString httpMethodOf(const QNetworkReply *reply)
{
    const QByteArray verb = reply->request().attribute(QNetworkRequest::CustomVerbAttribute).toByteArray();
    return QString::fromLatin1(verb.isEmpty() ? QByteArray("POST") : verb);
}

// Reads can be repeated without effect; every other method may change data.
bool httpIsWrite(const QByteArray &method)
{
    return method != "GET" && method != "HEAD" && method != "OPTIONS";
}

// A request body Qt can read only once. When a connection closes before the
// reply, Qt's HTTP layer rewinds the body and sends the request again on its
// own (it takes the close for a kept-alive connection gone stale); a body
// that cannot rewind makes it fail with ContentReSendError instead. No
// setting turns that resend off, and a connection per write would not stop
// it either: a new connection is retried the same way. A read keeps the
// resend: asking it again changes nothing.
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

// Set on a write's request: its body, whether a byte array's or a multipart
// upload's, leaves through a body that goes once.
constexpr auto kHttpOnceOnlyAttribute = QNetworkRequest::Attribute(QNetworkRequest::User + 1);

// How much of a reply Qt's HTTP thread may hold before the client has taken
// it, and the most the client takes at a time: the "read" that may come on
// top of the size cap.
constexpr qint64 kHttpReadChunk = 256 * 1024;
// How much of a body is joined before the pieces' room is given back.
constexpr qint64 kHttpGiveBackEvery = 8 * 1024 * 1024;

void giveBackFreedMemory()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

// The encodings the client asks for, and inflates itself. Qt inflates only
// what it asked for on its own, and then drops the body's length: a
// compressed body cut after its headers ends there as if whole. Asked for
// here, the length stays, Qt tells a body that ends short of it, and the
// client sees where the compressed stream really ends.
constexpr auto kHttpAcceptedEncodings = "gzip, deflate";

// A compressed body, inflated as its pieces come (gzip, or deflate as zlib
// wraps it).
class BodyInflater {
public:
    explicit BodyInflater(bool gzip) : _gzip(gzip) { _ready = inflateInit2(&_z, MAX_WBITS + 32) == Z_OK; }
    ~BodyInflater()
    {
        if (_ready)
            inflateEnd(&_z);
    }
    BodyInflater(const BodyInflater &) = delete;
    BodyInflater &operator=(const BodyInflater &) = delete;

    // Inflates in, handing each inflated piece (at most kHttpReadChunk) to
    // take, which answers false to stop. False when in is no part of a
    // compressed stream, or comes after its end.
    template <typename Take>
    bool feed(QByteArrayView in, Take take, qint64 chunk)
    {
        if (!_ready)
            return false;
        _z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(in.data()));
        _z.avail_in = uInt(in.size());
        while (_z.avail_in > 0) {
            if (_ended) {
                // gzip allows one member after another; zlib's stream is one.
                if (!_gzip || inflateReset(&_z) != Z_OK)
                    return false;
                _ended = false;
            }
            // A room is made anew only once a piece has gone out in it: a
            // stream of empty members fills none, and costs no allocation each.
            if (_room.isEmpty())
                _room = QByteArray(chunk, Qt::Uninitialized);
            _z.next_out = reinterpret_cast<Bytef *>(_room.data());
            _z.avail_out = uInt(_room.size());
            const int rc = inflate(&_z, Z_NO_FLUSH);
            if (rc == Z_STREAM_END)
                _ended = true;
            else if (rc != Z_OK)
                return false;
            const qsizetype made = _room.size() - qsizetype(_z.avail_out);
            if (made == 0)
                continue;
            QByteArray piece = std::exchange(_room, QByteArray());
            piece.truncate(made);
            if (!take(std::move(piece)))
                return true;
        }
        return true;
    }
    // Whether the stream reached its end: a body cut short never does.
    bool ended() const { return _ended; }

private:
    z_stream _z{};
    QByteArray _room;
    const bool _gzip;
    bool _ready = false;
    bool _ended = false;
};

// What a reply's headers say of its body's length: nothing, or a length that
// is one non-negative number, or (present, without bytes) one that is not:
// a sign, more digits than a length holds, anything but digits, or two
// headers that differ. Qt joins repeated headers with ", " and frames the
// body by the first alone, so "7" and "100" would end the body after 7.
struct HttpBodyLength {
    bool present = false;
    std::optional<qint64> bytes;
};

HttpBodyLength httpBodyLengthOf(const QNetworkReply *reply)
{
    const QByteArray name = QByteArrayLiteral("Content-Length");
    if (!reply->hasRawHeader(name))
        return {};
    std::optional<qint64> bytes;
    const QList<QByteArray> values = reply->rawHeader(name).split(',');
    for (const QByteArray &value : values) {
        const QByteArray digits = value.trimmed();
        bool ok = !digits.isEmpty() && std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
        const qint64 n = ok ? digits.toLongLong(&ok) : 0;
        if (!ok || (bytes && *bytes != n))
            return {true, std::nullopt};
        bytes = n;
    }
    return {true, bytes};
}

// What the client has taken of a reply, counted as it is taken, and which
// bound the reply passed; a child of the reply, with the timer that watches it.
class ReplyWatch : public QObject {
public:
    ReplyWatch(QNetworkReply *reply, qint64 cap) : QObject(reply), _reply(reply), _cap(cap) { setObjectName(name()); }
    // Found by name: a class without a meta-object of its own is not told
    // apart from the reply's other children by type.
    static QString name() { return QStringLiteral("ovReplyWatch"); }
    OVHttpClient::Bound exceeded = OVHttpClient::Bound::None;
    // While the request body is still leaving, the deadline waits.
    bool bodyLeaving = false;
    // What broke a body after its headers (a body that cannot be inflated),
    // kept as it was: the reply is then aborted, which names it otherwise.
    QNetworkReply::NetworkError brokeWith = QNetworkReply::NoError;
    QString brokeText;

    void cut(OVHttpClient::Bound why)
    {
        if (exceeded != OVHttpClient::Bound::None)
            return;
        exceeded = why;
        _pieces.clear();
        if (!_reply->isFinished())
            _reply->abort();
    }

    // Takes everything Qt holds of the reply, a piece at a time, inflating
    // a compressed one, and cuts the reply once what it makes passes the cap.
    // Reading until Qt has nothing more is also what tells Qt's HTTP thread
    // that it may hand over the next bytes.
    void take()
    {
        if (!_encodingRead)
            readEncoding();
        while (exceeded == OVHttpClient::Bound::None && brokeWith == QNetworkReply::NoError) {
            // Qt's own reads come in small blocks: a piece of the size there
            // is, at least a block.
            QByteArray piece(std::clamp<qint64>(_reply->bytesAvailable(), 16 * 1024, kHttpReadChunk), Qt::Uninitialized);
            const qint64 got = _reply->read(piece.data(), piece.size());
            if (got <= 0)
                return;
            _wire += got;
            // The bytes that came count as well as the bytes they make: a
            // compressed stream of empty members makes nothing, and would
            // otherwise run to the deadline.
            if (_wire > _cap) {
                cut(OVHttpClient::Bound::Size);
                return;
            }
            piece.truncate(got);
            if (!_inflater) {
                keep(std::move(piece));
                continue;
            }
            if (!_inflater->feed(piece, [this](QByteArray made) { return keep(std::move(made)); }, kHttpReadChunk))
                breakOff(QNetworkReply::ProtocolFailure, QStringLiteral("The reply's compressed body cannot be inflated"));
        }
    }

    // Once the reply has finished: a body shorter than its headers promised,
    // counted in the bytes that came on the wire, or a compressed stream
    // that never reached its end, is a body cut short, whatever Qt made of it.
    void settle()
    {
        take();
        if (exceeded != OVHttpClient::Bound::None || brokeWith != QNetworkReply::NoError || !bodyExpected())
            return;
        const std::optional<qint64> promised = httpBodyLengthOf(_reply).bytes;
        if (promised && _wire < *promised)
            breakOff(QNetworkReply::RemoteHostClosedError, QStringLiteral("The reply's body ended after %1 of the %2 bytes its headers promised")
                                                               .arg(_wire)
                                                               .arg(*promised));
        else if (_inflater && _wire > 0 && !_inflater->ended())
            breakOff(QNetworkReply::RemoteHostClosedError, QStringLiteral("The reply's compressed body ended before its end"));
    }

    // Once the headers are in: a body whose length is not one number has no
    // end anyone can tell, whatever Qt made of it, and one longer than the cap
    // is not waited for.
    void judgeLength()
    {
        if (!bodyExpected())
            return;
        const HttpBodyLength length = httpBodyLengthOf(_reply);
        if (length.present && !length.bytes)
            breakOff(QNetworkReply::ProtocolFailure, QStringLiteral("The reply's length \"%1\" is not one number of bytes")
                                                         .arg(QString::fromLatin1(_reply->rawHeader(QByteArrayLiteral("Content-Length")).left(60))));
        else if (length.bytes && *length.bytes > _cap)
            cut(OVHttpClient::Bound::Size);
    }

    // The body taken, in one piece; the pieces go as they are joined.
    QByteArray body()
    {
        if (_pieces.size() == 1) {
            QByteArray only = std::move(_pieces.front());
            _pieces.clear();
            return only;
        }
        QByteArray out;
        out.reserve(_taken);
        qint64 sinceGiven = 0;
        while (!_pieces.empty()) {
            out.append(_pieces.front());
            sinceGiven += _pieces.front().size();
            _pieces.pop_front();
            // A joined piece's room goes back to the system as the join goes:
            // kept by the allocator, a large body would be held twice.
            if (sinceGiven >= kHttpGiveBackEvery) {
                giveBackFreedMemory();
                sinceGiven = 0;
            }
        }
        if (_taken >= kHttpGiveBackEvery)
            giveBackFreedMemory();
        return out;
    }

private:
    // Counts piece towards the cap and keeps it; false once past the cap.
    bool keep(QByteArray piece)
    {
        _taken += piece.size();
        if (_taken > _cap) {
            cut(OVHttpClient::Bound::Size);
            return false;
        }
        piece.squeeze();
        _pieces.push_back(std::move(piece));
        return true;
    }

    void breakOff(QNetworkReply::NetworkError error, const QString &why)
    {
        if (brokeWith != QNetworkReply::NoError)
            return;
        brokeWith = error;
        brokeText = why;
        _pieces.clear();
        if (!_reply->isFinished())
            _reply->abort();
    }

    // Whether the reply has a body of its own to come: not a HEAD's, nor a
    // 1xx, 204 or 304.
    bool bodyExpected() const
    {
        const int status = _reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        return httpMethodOf(_reply) != "HEAD" && status >= 200 && status != 204 && status != 304;
    }

    void readEncoding()
    {
        _encodingRead = true;
        const QByteArray encoding = _reply->rawHeader(QByteArrayLiteral("Content-Encoding")).trimmed().toLower();
        if (encoding.isEmpty() || encoding == "identity")
            return;
        if (encoding == "gzip" || encoding == "x-gzip" || encoding == "deflate") {
            _inflater = std::make_unique<BodyInflater>(encoding != "deflate");
            return;
        }
        breakOff(QNetworkReply::ProtocolFailure, QStringLiteral("The reply's body is encoded as \"%1\", which the client cannot read")
                                                     .arg(QString::fromLatin1(encoding)));
    }

    QNetworkReply *const _reply;
    const qint64 _cap;
    // What was made of the body, and what came of it on the wire.
    qint64 _taken = 0;
    qint64 _wire = 0;
    bool _encodingRead = false;
    std::unique_ptr<BodyInflater> _inflater;
    // Kept apart until the reply is complete: one growing array would be
    // copied whole each time it outgrew its room, twice the bytes at once.
    std::deque<QByteArray> _pieces;
};

ReplyWatch *watchOf(const QNetworkReply *reply)
{
    return static_cast<ReplyWatch *>(reply->findChild<QObject *>(ReplyWatch::name(), Qt::FindDirectChildrenOnly));
}

// Holds a reply to the size cap and the deadline from the moment it is made.
void httpHoldToBounds(QNetworkReply *reply)
{
    const qint64 cap = capSlot();
    const int deadlineMs = deadlineSlot();
    auto *watch = new ReplyWatch(reply, cap);
    // Qt's HTTP thread hands a reply over as queued signals, and while they
    // come faster than the event loop takes them it gathers them uncounted,
    // without a readyRead. A read buffer size holds that thread back until
    // the client has read what it was given. Qt 6.4 drops a size set before
    // the request has started, and a request with a body starts from the
    // event loop: the size is set again once that has run. And a reply whose
    // bytes nobody reads never finishes then: the client takes them on
    // every readyRead, and what is left when it finishes.
    reply->setReadBufferSize(kHttpReadChunk);
    QMetaObject::invokeMethod(reply, [reply] { reply->setReadBufferSize(kHttpReadChunk); }, Qt::QueuedConnection);
    QObject::connect(reply, &QNetworkReply::readyRead, watch, [watch] { watch->take(); });

    auto *deadline = new QTimer(watch);
    deadline->setSingleShot(true);
    QObject::connect(deadline, &QTimer::timeout, watch, [watch] { watch->cut(OVHttpClient::Bound::Deadline); });
    deadline->start(deadlineMs);
    // The deadline counts from the moment the body has left: a large upload
    // on a slow line is cut by the inactivity time-out alone while its bytes
    // still go out. A reply that comes before the whole body has left starts
    // it too.
    const auto bodyHasLeft = [watch, deadline, deadlineMs] {
        if (!watch->bodyLeaving)
            return;
        watch->bodyLeaving = false;
        deadline->start(deadlineMs);
    };
    QObject::connect(reply, &QNetworkReply::uploadProgress, watch, [watch, deadline, bodyHasLeft](qint64 sent, qint64 total) {
        if (total > 0 && sent < total) {
            watch->bodyLeaving = true;
            deadline->stop();
        } else {
            bodyHasLeft();
        }
    });
    QObject::connect(reply, &QNetworkReply::metaDataChanged, watch, [watch, bodyHasLeft] {
        bodyHasLeft();
        watch->judgeLength();
    });
    QObject::connect(reply, &QNetworkReply::finished, watch, [deadline] { deadline->stop(); });
    // Qt tells of a body it cannot inflate at once, but keeps the reply
    // open for as long as the sender goes on: a stream that never ends would
    // run into the inactivity time-out. It ends now, and stays what broke it.
    QObject::connect(reply, &QNetworkReply::errorOccurred, watch, [reply, watch](QNetworkReply::NetworkError e) {
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!status.isValid() || httpRestatesStatus(e, status.toInt()) || watch->brokeWith != QNetworkReply::NoError)
            return;
        watch->brokeWith = e;
        watch->brokeText = reply->errorString();
        QMetaObject::invokeMethod(reply, [reply] { if (!reply->isFinished()) reply->abort(); }, Qt::QueuedConnection);
    });
}

// The network manager of the client and of the photos. Every request goes
// out over HTTP/1.1 (Qt would offer HTTP/2 to an HTTPS backend): Qt's HTTP/2
// layer lets the server send more of a stream as its bytes arrive, read or
// not, and handles a closing connection by rules of its own, so neither the
// read buffer that bounds a reply nor the once-only body is known to hold
// there. Every reply is held to the bounds from the moment it is made.
class BoundedManager : public QNetworkAccessManager {
protected:
    QNetworkReply *createRequest(Operation op, const QNetworkRequest &original, QIODevice *body) override
    {
        QNetworkRequest request(original);
        request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
        // Identity travels in the headers of each request; a cookie kept from
        // one reply would go out with the next account's requests.
        request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
        request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
        if (!request.hasRawHeader(QByteArrayLiteral("Accept-Encoding")))
            request.setRawHeader(QByteArrayLiteral("Accept-Encoding"), kHttpAcceptedEncodings);
        QNetworkReply *reply = nullptr;
        if (body && request.attribute(kHttpOnceOnlyAttribute).toBool()) {
            auto *once = new OnceOnlyBody(body);
            reply = QNetworkAccessManager::createRequest(op, request, once);
            once->setParent(reply);
        } else {
            reply = QNetworkAccessManager::createRequest(op, request, body);
        }
        httpHoldToBounds(reply);
        return reply;
    }
};

// A request refused before it left, failing where it is awaited.
QCoro::Task<HttpResponse> httpRefused(OVFailure failure)
{
    throw failure;
    co_return HttpResponse();
}

// Stamps request with the identity of session (with none, of whoever is
// signed in) and says why it may not leave now, or nothing: the session has
// ended (a switch of environment or account while the caller awaited), the
// address was made for another backend, or a header value holds a control
// character. The one place a write's session is checked, as it leaves.
std::optional<OVFailure> httpReadyToLeave(QNetworkRequest &request, const SessionScope *session)
{
    if (session && (!session->isCurrent() || !session->isOnBackend(request.url())))
        return OVFailure(FailureKind::Plain, SessionScope::kChangedText);
    OVHttpClient::stamp(request, session);
    const QList<QByteArray> names = request.rawHeaderList();
    for (const QByteArray &name : names)
        if (!OVHttpClient::isSendableHeaderValue(request.rawHeader(name)))
            return OVFailure(FailureKind::Plain, QStringLiteral("Not sent: the value of the header %1 holds a control character")
                                                     .arg(QString::fromLatin1(name)));
    return std::nullopt;
}

} // namespace

QByteArray HttpResponse::header(const QByteArray &name) const
{
    for (const auto &[n, v] : headers)
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            return v;
    return {};
}

std::optional<OVFailure> writeOutcomeUnknown(bool write, std::optional<int> status, ReplyGap gap, const QString &detail)
{
    if (!write)
        return std::nullopt;
    switch (gap) {
    case ReplyGap::None:
        // The backend's own failures tell: it refused. A gateway's 502 and
        // 504 say only that it lost the backend, perhaps after it stored.
        if (status != 502 && status != 504)
            return std::nullopt;
        break;
    case ReplyGap::NoReply:
    case ReplyGap::BodyBroken:
        break;
    case ReplyGap::Unreadable:
    case ReplyGap::OtherSuccess:
        // A failure's body is only its message: the status has told.
        if (!status || *status < 200 || *status > 299)
            return std::nullopt;
        break;
    }
    // A reader's own text already says what it could not read.
    const QString why = gap == ReplyGap::Unreadable ? detail : detail + QStringLiteral(" (a write was sent; it may have been carried out)");
    return OVFailure(TransportCause::OutcomeUnknown, why, status);
}

void expectSuccessStatus(const HttpResponse &reply, int success, const QString &detail)
{
    if (reply.statusCode == success)
        return;
    if (auto unknown = writeOutcomeUnknown(reply.write, reply.statusCode, ReplyGap::OtherSuccess, detail))
        throw *unknown;
}

OVHttpClient::OVHttpClient() : _inner(boundedNetwork())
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
        out << httpMethodOf(reply) + QLatin1Char(' ') + reply->url().toString() +
                   (reply->isFinished() ? QStringLiteral(" (finished)") : QString());
    }
    return out;
}
void OVHttpClient::setInactivityTimeoutMs(int ms) { timeoutSlot() = ms; }
qint64 OVHttpClient::replyCapBytes() { return capSlot(); }
void OVHttpClient::setReplyCapBytes(qint64 bytes) { capSlot() = bytes; }
int OVHttpClient::deadlineMs() { return deadlineSlot(); }
void OVHttpClient::setDeadlineMs(int ms) { deadlineSlot() = ms; }


std::unique_ptr<QNetworkAccessManager> OVHttpClient::boundedNetwork()
{
    return std::make_unique<BoundedManager>();
}

QByteArray OVHttpClient::takeBody(QNetworkReply *reply)
{
    ReplyWatch *watch = watchOf(reply);
    if (!watch)
        return reply->isReadable() ? reply->readAll() : QByteArray();
    if (reply->isReadable())
        watch->settle();
    if (watch->exceeded != Bound::None || watch->brokeWith != QNetworkReply::NoError)
        return {};
    return watch->body();
}

OVHttpClient::Bound OVHttpClient::exceeded(const QNetworkReply *reply)
{
    const ReplyWatch *watch = watchOf(reply);
    return watch ? watch->exceeded : Bound::None;
}

void OVHttpClient::stamp(QNetworkRequest &request, const SessionScope *session)
{
    const QString email = session ? session->email() : StaffManager::instance().identity();
    // Non-null even when empty: a null value would drop the header instead of sending it empty.
    QByteArray value = email.toUtf8();
    if (value.isNull())
        value = QByteArray("");
    removeHeader(request, QByteArrayLiteral("X-USER-EMAIL"));
    removeHeader(request, QByteArrayLiteral("X-VERSION"));
    request.setRawHeader(QByteArrayLiteral("X-USER-EMAIL"), value);
    request.setRawHeader(QByteArrayLiteral("X-VERSION"), Config::version().toUtf8());
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(timeoutSlot());
}

bool OVHttpClient::isSendableHeaderValue(const QByteArray &value)
{
    // CR and LF would end the header and start one of the sender's choosing;
    // no other control character belongs in a value either. Bytes from 0x80
    // up are UTF-8 (an e-mail address in Greek) and go as they are.
    return std::none_of(value.begin(), value.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F;
    });
}

QCoro::Task<HttpResponse> OVHttpClient::send(const SessionScope &session, const QByteArray &method, QNetworkRequest request,
                                             QByteArray body)
{
    const bool write = httpIsWrite(method);
    return sendAs(&session, method, std::move(request), std::move(body), write);
}

QCoro::Task<HttpResponse> OVHttpClient::sendAs(const SessionScope *session, const QByteArray &method, QNetworkRequest request,
                                               QByteArray body, bool write)
{
    if (auto refusal = httpReadyToLeave(request, session))
        return httpRefused(*refusal);
    // A write always has a body, if an empty one: only a body stops Qt's resend.
    if (write) {
        request.setAttribute(kHttpOnceOnlyAttribute, true);
        if (body.isNull())
            body = QByteArray("");
    }
    QNetworkReply *reply = body.isNull() ? _inner->sendCustomRequest(request, method)
                                         : _inner->sendCustomRequest(request, method, body);
    return finish(reply, write);
}

QCoro::Task<HttpResponse> OVHttpClient::send(const SessionScope &session, QNetworkRequest request, QHttpMultiPart *parts)
{
    if (auto refusal = httpReadyToLeave(request, &session)) {
        delete parts;
        return httpRefused(*refusal);
    }
    request.setAttribute(kHttpOnceOnlyAttribute, true);
    QNetworkReply *reply = _inner->post(request, parts);
    parts->setParent(reply);
    return finish(reply, true);
}

QCoro::Task<HttpResponse> OVHttpClient::get(const QUrl &url, const HttpHeaders &headers)
{
    return sendAs(nullptr, QByteArrayLiteral("GET"), prepared(url, headers), {}, false);
}

QCoro::Task<HttpResponse> OVHttpClient::post(const SessionScope &session, const QUrl &url, const HttpHeaders &headers, QByteArray body)
{
    if (body.isNull())
        body = QByteArray("");
    return send(session, QByteArrayLiteral("POST"), prepared(url, headers), std::move(body));
}

QCoro::Task<HttpResponse> OVHttpClient::postQuery(const QUrl &url, const HttpHeaders &headers, QByteArray body)
{
    if (body.isNull())
        body = QByteArray("");
    return sendAs(nullptr, QByteArrayLiteral("POST"), prepared(url, headers), std::move(body), false);
}

QCoro::Task<HttpResponse> OVHttpClient::put(const SessionScope &session, const QUrl &url, const HttpHeaders &headers, QByteArray body)
{
    if (body.isNull())
        body = QByteArray("");
    return send(session, QByteArrayLiteral("PUT"), prepared(url, headers), std::move(body));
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

    QByteArray body = takeBody(reply);
    const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const std::optional<int> status = statusAttribute.isValid() ? std::optional<int>(statusAttribute.toInt()) : std::nullopt;
    const auto failWrite = [&](ReplyGap gap, const QString &detail) {
        if (auto unknown = writeOutcomeUnknown(write, status, gap, detail))
            throw *unknown;
    };
    switch (exceeded(reply)) {
    case Bound::Size: {
        const QString detail = QStringLiteral("The reply is larger than %1 bytes, the most a reply may have").arg(capSlot());
        failWrite(ReplyGap::BodyBroken, detail);
        throw OVFailure(FailureKind::Format, detail);
    }
    case Bound::Deadline: {
        const QString detail = QStringLiteral("Connection failed: no complete reply within %1 seconds, the most a request may take")
                                   .arg(deadlineSlot() / 1000.0);
        failWrite(status ? ReplyGap::BodyBroken : ReplyGap::NoReply, detail);
        throw OVFailure(TransportCause::TimedOut, detail);
    }
    case Bound::None:
        break;
    }
    if (!status) {
        // No HTTP reply at all: refused, dropped, unresolved, TLS, timed out.
        // Qt reports a write it was kept from sending again as a failed resend.
        const QString detail = QStringLiteral("Connection failed: %1")
                                   .arg(reply->error() == QNetworkReply::OperationCanceledError
                                            ? QStringLiteral("No data received for %1 seconds").arg(timeoutSlot() / 1000.0)
                                        : reply->error() == QNetworkReply::ContentReSendError
                                            ? QStringLiteral("The connection closed before a reply came")
                                            : reply->errorString());
        // A request that never left was not carried out, whatever its method.
        if (!httpNeverReached(reply->error()))
            failWrite(ReplyGap::NoReply, detail);
        throw OVFailure(httpReadCauseOf(reply->error()), detail);
    }
    const ReplyWatch *watch = watchOf(reply);
    const bool broke = watch && watch->brokeWith != QNetworkReply::NoError;
    const QNetworkReply::NetworkError error = broke ? watch->brokeWith : reply->error();
    if (!httpRestatesStatus(error, *status)) {
        // The headers came and the body broke off: the request did reach the
        // backend. A read's broken body is no reply either: part of one
        // would be read as a whole (a cut "true" as a no).
        const QString detail = QStringLiteral("Connection failed: %1").arg(broke ? watch->brokeText : reply->errorString());
        failWrite(ReplyGap::BodyBroken, detail);
        const bool silent = error == QNetworkReply::OperationCanceledError || error == QNetworkReply::TimeoutError;
        throw OVFailure(silent ? TransportCause::TimedOut : TransportCause::Other, detail);
    }
    failWrite(ReplyGap::None, QStringLiteral("The gateway answered %1 %2 for the backend")
                                  .arg(*status)
                                  .arg(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString()));

    HttpResponse response;
    response.statusCode = *status;
    response.write = write;
    // A compressed body keeps its length: the client inflates it itself.
    response.framed = reply->hasRawHeader(QByteArrayLiteral("Content-Length")) ||
                      reply->rawHeader(QByteArrayLiteral("Transfer-Encoding")).toLower().contains("chunked");
    response.headers = reply->rawHeaderPairs();
    response.body = std::move(body);
    response.url = reply->url();
    response.reasonPhrase = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    response.request = reply->request();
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
