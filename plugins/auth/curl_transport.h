#pragma once

#include <QByteArray>
#include <QString>
#include <QThreadPool>
#include <QUrl>
#include <qcorotask.h>

namespace orv::auth {

// Why no reply came, in the terms the user is told (see transportError for
// the library's own words).
enum class TransportFault {
    None,
    NoConnection, // the address could not be resolved or reached
    TimedOut,     // the exchange ran past its time
    Insecure,     // the secure connection could not be made or verified
    TooLarge,     // the reply passed the size cap
    Broken,       // the connection closed or failed before a whole reply
};

struct HttpReply {
    int status = 0;          // 0: no reply (see fault and transportError)
    QByteArray body;
    TransportFault fault = TransportFault::None;
    // curl's description, without the address: for a developer, never the user.
    QString transportError;
};

// HTTPS through libcurl on the kit's own thread. Certificates and host names
// are verified; plain HTTP is accepted only for loopback addresses, where the
// development and test providers live. Redirects are not followed. An
// exchange ends within timeoutSec() (30 s) and a reply has at most
// replyCapBytes() (64 MB); past either it fails with a transport error.
class CurlTransport {
public:
    CurlTransport();
    ~CurlTransport();

    QCoro::Task<HttpReply> post(QUrl url, QByteArray contentType, QByteArray body);

    static bool isAllowedUrl(const QUrl &url);
    static int timeoutSec();
    static void setTimeoutSec(int seconds);
    static qint64 replyCapBytes();
    static void setReplyCapBytes(qint64 bytes);

private:
    QThreadPool _thread;
};

} // namespace orv::auth
