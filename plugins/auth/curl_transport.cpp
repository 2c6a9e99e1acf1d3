#include "curl_transport.h"

#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>
#include <curl/curl.h>
#include <qcorofuture.h>

#include <atomic>
#include <mutex>

namespace orv::auth {

namespace {

std::atomic<int> g_timeoutSec{30};

size_t collect(char *data, size_t size, size_t count, void *target)
{
    static_cast<QByteArray *>(target)->append(data, qsizetype(size * count));
    return size * count;
}

HttpReply perform(const QByteArray &url, const QByteArray &contentType, const QByteArray &body)
{
    HttpReply reply;
    CURL *curl = curl_easy_init();
    if (!curl) {
        reply.transportError = QStringLiteral("the HTTP transport could not start");
        return reply;
    }
    curl_slist *headers = nullptr;
    headers = curl_slist_append(headers, ("Content-Type: " + contentType).constData());
    headers = curl_slist_append(headers, "Accept: application/json");
    headers = curl_slist_append(headers, "Expect:");
    char errorBuffer[CURL_ERROR_SIZE] = {};

    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 15L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, long(g_timeoutSec.load()));
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.constData());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.size()));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply.body);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);

    const CURLcode rc = curl_easy_perform(curl);
    if (rc == CURLE_OK) {
        long status = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        reply.status = int(status);
    } else {
        // curl_easy_strerror names the failure without echoing the address.
        reply.transportError = QString::fromUtf8(curl_easy_strerror(rc));
        reply.body.clear();
    }
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    return reply;
}

} // namespace

CurlTransport::CurlTransport()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    _thread.setMaxThreadCount(1);
    _thread.setExpiryTimeout(-1);
}

CurlTransport::~CurlTransport()
{
    _thread.waitForDone();
}

void CurlTransport::setTimeoutSec(int seconds)
{
    g_timeoutSec = seconds;
}

bool CurlTransport::isAllowedUrl(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    if (url.scheme() == QLatin1String("https"))
        return true;
    const QString host = url.host();
    return url.scheme() == QLatin1String("http") &&
           (host == QLatin1String("127.0.0.1") || host == QLatin1String("localhost") || host == QLatin1String("::1"));
}

QCoro::Task<HttpReply> CurlTransport::post(QUrl url, QByteArray contentType, QByteArray body)
{
    if (!isAllowedUrl(url)) {
        HttpReply refused;
        refused.transportError = QStringLiteral("the address must use HTTPS");
        co_return refused;
    }
    const QByteArray encoded = url.toEncoded();
    QFuture<HttpReply> future = QtConcurrent::run(&_thread, [encoded, contentType, body] {
        return perform(encoded, contentType, body);
    });
    co_await future;
    HttpReply reply = future.result();
    co_return reply;
}

} // namespace orv::auth
