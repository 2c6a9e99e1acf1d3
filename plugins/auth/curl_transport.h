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
// development and test providers live. Redirects are not followed.
class CurlTransport {
public:
    CurlTransport();
    ~CurlTransport();

    QCoro::Task<HttpReply> post(QUrl url, QByteArray contentType, QByteArray body);

    static bool isAllowedUrl(const QUrl &url);
    static void setTimeoutSec(int seconds);

private:
    QThreadPool _thread;
};

} // namespace orv::auth
