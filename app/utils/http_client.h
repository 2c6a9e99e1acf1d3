#pragma once

#include "utils/result.h"
#include "utils/session.h"

#include <QByteArray>
#include <QList>
#include <QNetworkRequest>
#include <QPair>
#include <QStringList>
#include <QUrl>
#include <qcorotask.h>

#include <memory>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;
class QHttpMultiPart;

using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;

// A complete reply: status, headers and body, uninterpreted.
struct HttpResponse {
    int statusCode = 0;
    HttpHeaders headers;
    QByteArray body;
    QUrl url;
    // The status line's reason phrase ("Internal Server Error"), as sent.
    QString reasonPhrase;
    // The request as it went out, with the client's headers and attributes.
    QNetworkRequest request;
    // Whether it was a write: a reply that does not tell may hide a record
    // the backend stored (see writeOutcomeUnknown).
    bool write = false;
    // Whether the sender said where the body ends (a length, compressed or
    // not, or chunks): a body without it ends wherever the connection
    // happened to close, so a cut one looks whole.
    bool framed = false;

    // The first header of that name, compared without regard to case.
    QByteArray header(const QByteArray &name) const;
};

// What a reply lacks that would tell whether its request was carried out.
enum class ReplyGap {
    None,       // it came whole: its status tells, unless a gateway lost the backend
    NoReply,    // the request left and no reply came: lost connection, time-out
    BodyBroken, // the body broke off after the headers: any error, a bound
    Unreadable, // the body came, but not as the backend writes one
    // it came whole, with a success status other than the one its caller
    // reads as done (a 201 or 204 where 200 is read): done another way
    OtherSuccess,
};

// The one rule of a write whose outcome is unknown. A write answered by a
// gateway that lost the backend (502, 504), one whose reply never came or
// broke off, and one whose success came with a body that cannot be read may
// each have been stored: the failure that says so, which every caller meets
// as Error::outcomeUnknown(). Nothing for a read (asked again, it changes
// nothing), nor for a reply that tells: the caller goes on as it would.
std::optional<OVFailure> writeOutcomeUnknown(bool write, std::optional<int> status, ReplyGap gap, const QString &detail);

// Where a write's success is judged: a write answered with a success status
// (2xx) other than success, the one its caller reads as done, may have been
// stored, so the rule above's failure is thrown, with detail. Nothing for a
// read, for success itself, or for a status that is no success.
void expectSuccessStatus(const HttpResponse &reply, int success, const QString &detail);

// Reads reply's body by read. What read cannot read (a Format failure) meets
// the rule above: a write's success is then of unknown outcome, anything else
// stays the Format failure.
template <typename Read>
auto readReplyBody(const HttpResponse &reply, Read read) -> decltype(read())
{
    try {
        return read();
    } catch (const OVFailure &f) {
        if (f.kind() != FailureKind::Format)
            throw;
        if (auto unknown = writeOutcomeUnknown(reply.write, reply.statusCode, ReplyGap::Unreadable, f.message()))
            throw *unknown;
        throw;
    }
}

// The one client that talks to the backend. Stamps every request with the
// signed-in e-mail and the application version. Follows no redirect (identity
// headers must never travel to another address). Every reply has bounds: it
// gives up after a period in which no data moved and after an overall
// deadline (transport failures), and stops taking a reply past a size cap
// (a format failure).
class OVHttpClient {
public:
    OVHttpClient();
    ~OVHttpClient();

    // Reads go under whoever is signed in when they leave; asked again, they
    // change nothing. A read whose connection closed before its reply is
    // asked again on a new one, as Qt does.
    QCoro::Task<HttpResponse> get(const QUrl &url, const HttpHeaders &headers = {});
    // A POST the backend only answers from what it holds (a document, a
    // search): it fails as a read does and, like a read, is asked again when
    // its connection closed before the reply, since asking again changes
    // nothing.
    QCoro::Task<HttpResponse> postQuery(const QUrl &url, const HttpHeaders &headers, QByteArray body);

    // Writes, each under the session it was started in: just before it
    // leaves, a write whose session has ended, or whose address is not on
    // that session's backend, fails (kind Plain, SessionScope::kChangedText)
    // and nothing is sent; its identity header is the session's.
    //
    // Sends a prepared request with an optional body. Throws OVFailure of kind
    // Transport when no complete reply arrives; its cause tells a request that
    // never reached the backend from one that went silent (time-out) or broke
    // off. A write (any method but GET, HEAD and OPTIONS) whose reply does not
    // tell, by writeOutcomeUnknown, throws that failure instead, a gateway's
    // 502 and 504 included; a reader of its body meets the same rule through
    // readReplyBody. Every other status comes back uninterpreted. A write
    // leaves at most once: Qt never sends it again by itself. A request whose
    // headers could not be sent as they are fails before it leaves. Every
    // request goes out over HTTP/1.1. A read sent this way keeps to the
    // session too.
    QCoro::Task<HttpResponse> send(const SessionScope &session, const QByteArray &method, QNetworkRequest request,
                                   QByteArray body = {});
    // Sends a prepared multipart request (uploads). Takes ownership of parts.
    QCoro::Task<HttpResponse> send(const SessionScope &session, QNetworkRequest request, QHttpMultiPart *parts);
    QCoro::Task<HttpResponse> post(const SessionScope &session, const QUrl &url, const HttpHeaders &headers, QByteArray body);
    QCoro::Task<HttpResponse> put(const SessionScope &session, const QUrl &url, const HttpHeaders &headers, QByteArray body);

    // How long a request may go without any data moving, in milliseconds.
    static int inactivityTimeoutMs();
    static void setInactivityTimeoutMs(int ms);
    // The most bytes a reply may have (64 MB), and how long a request may
    // take from the moment its body has left to its complete reply (5
    // minutes). The bytes are counted as the client takes them: it never
    // holds more of a reply than the cap and one read (256 KB).
    static qint64 replyCapBytes();
    static void setReplyCapBytes(qint64 bytes);
    static int deadlineMs();
    static void setDeadlineMs(int ms);

    // Which bound cut a reply short.
    enum class Bound { None, Size, Deadline };
    // A network manager of its own, for other hosts (the account photos): it
    // stamps nothing, and holds every request to what the client's own are
    // held to, HTTP/1.1 and the size cap and the deadline. Past a bound a
    // reply is aborted, and exceeded() says which. Read a reply's body with
    // takeBody() alone, once the reply has finished.
    static std::unique_ptr<QNetworkAccessManager> boundedNetwork();
    static Bound exceeded(const QNetworkReply *reply);
    static QByteArray takeBody(QNetworkReply *reply);

    // Writes the identity headers, replacing any of the same name in any
    // case: the session's, or with none whoever is signed in now.
    static void stamp(QNetworkRequest &request, const SessionScope *session = nullptr);
    // Whether a header value may be sent: no control character. A request
    // with any other header value fails (kind Plain) before it is sent.
    static bool isSendableHeaderValue(const QByteArray &value);

    // Requests sent whose reply has not yet reached their caller: 0 once every
    // reply, answered or failed, has been handed over (tests wait for it).
    static int pending();
    // The addresses of the shared client's replies still open, each marked
    // "(finished)" once its data is in: what a test names when a wait for
    // pending() runs out.
    static QStringList openReplies();

private:
    QCoro::Task<HttpResponse> sendAs(const SessionScope *session, const QByteArray &method, QNetworkRequest request,
                                     QByteArray body, bool write);
    QCoro::Task<HttpResponse> finish(class QNetworkReply *reply, bool write);

    std::unique_ptr<QNetworkAccessManager> _inner;
};

// The process-wide instance, made at first use.
OVHttpClient &httpClient();
