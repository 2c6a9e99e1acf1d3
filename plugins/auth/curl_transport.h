#pragma once

#include <QByteArray>
#include <QString>
#include <QThreadPool>
#include <QUrl>
#include <qcorotask.h>

namespace orv::auth {

struct HttpReply {
    int status = 0;          // 0: no reply (see transportError)
    QByteArray body;
    QString transportError;  // curl's description, without the address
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
