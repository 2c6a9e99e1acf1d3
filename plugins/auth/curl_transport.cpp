/*
 * Sends one POST at a time through a libcurl that is loaded at run time, and turns the outcome
 * into an HttpReply. post() checks the address, hands copies of its arguments to the single pool
 * thread, and awaits the blocking perform() there. Fields of the reply tell the two kinds of
 * outcome apart: a status when the server answered, a fault and a text when the transfer failed.
 * The time limit and the size cap are process-wide and shared by every CurlTransport.
 */
#include "curl_transport.h"

#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>
// Calls go through the table below, never the header's checking macros.
#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>
#include <dlfcn.h>
#include <qcorofuture.h>

#include <atomic>

namespace orv::auth {

namespace {

// Both limits are atomics because setters may run on one thread while perform() reads on another.
// perform() loads them as it starts, so a change reaches the next transfer, including one already
// queued, but not the running one.
std::atomic<int> g_timeoutSec{30};
std::atomic<qint64> g_capBytes{qint64(64) * 1024 * 1024};

// libcurl and its TLS, Kerberos and LDAP libraries cost a noticeable part of
// the program's start; they are loaded the first time the kit goes online.
struct Curl {
    decltype(&::curl_global_init) globalInit = nullptr;
    decltype(&::curl_easy_init) init = nullptr;
    decltype(&::curl_easy_setopt) setopt = nullptr;
    decltype(&::curl_easy_perform) perform = nullptr;
    decltype(&::curl_easy_getinfo) getinfo = nullptr;
    decltype(&::curl_easy_strerror) strerror = nullptr;
    decltype(&::curl_easy_cleanup) cleanup = nullptr;
    decltype(&::curl_slist_append) slistAppend = nullptr;
    decltype(&::curl_slist_free_all) slistFreeAll = nullptr;

    // One missing symbol makes the whole table unusable, so perform() needs no null check per
    // call.
    bool complete() const
    {
        return globalInit && init && setopt && perform && getinfo && strerror && cleanup && slistAppend && slistFreeAll;
    }
};

// Null when the library cannot be loaded; the kit then reports a transport failure.
const Curl *curl()
{
    // The static initializer runs once, even with several threads arriving together. A failure is
    // remembered as well: after a null, later calls do not try to load the library again.
    static const Curl *loaded = [] () -> const Curl * {
        void *lib = ::dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
        if (!lib)
            return nullptr;
        static Curl api;
        const auto bind = [lib](auto &fn, const char *name) { fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(::dlsym(lib, name)); };
        bind(api.globalInit, "curl_global_init");
        bind(api.init, "curl_easy_init");
        bind(api.setopt, "curl_easy_setopt");
        bind(api.perform, "curl_easy_perform");
        bind(api.getinfo, "curl_easy_getinfo");
        bind(api.strerror, "curl_easy_strerror");
        bind(api.cleanup, "curl_easy_cleanup");
        bind(api.slistAppend, "curl_slist_append");
        bind(api.slistFreeAll, "curl_slist_free_all");
        // The completeness test has to come first, since dlsym leaves a null pointer for a missing
        // symbol and globalInit would then be called through it.
        if (!api.complete() || api.globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK)
            return nullptr;
        return &api;
    }();
    return loaded;
}

// The reply's bytes, up to the cap; past it the transfer stops.
struct Collected {
    QByteArray *body;
    qint64 cap;
    bool tooLarge = false;
};

TransportFault faultOf(CURLcode rc, bool tooLarge)
{
    // Tested before the switch because a transfer stopped by collect() ends with curl's write
    // error, which would otherwise be reported as Broken.
    if (tooLarge || rc == CURLE_FILESIZE_EXCEEDED)
        return TransportFault::TooLarge;
    switch (rc) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
        return TransportFault::NoConnection;
    case CURLE_OPERATION_TIMEDOUT:
        return TransportFault::TimedOut;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
        return TransportFault::Insecure;
    default:
        return TransportFault::Broken;
    }
}

size_t collect(char *data, size_t size, size_t count, void *target)
{
    auto *into = static_cast<Collected *>(target);
    // The chunk is measured before it is stored, so the body never grows past the cap. With a cap
    // of 100 and 90 bytes held, a chunk of 10 is taken and one of 11 stops the transfer with the
    // body still at 90.
    if (into->body->size() + qint64(size * count) > into->cap) {
        into->tooLarge = true;
        return 0; // anything but the length given ends the transfer
    }
    into->body->append(data, qsizetype(size * count));
    return size * count;
}

HttpReply perform(const QByteArray &url, const QByteArray &contentType, const QByteArray &body)
{
    HttpReply reply;
    const Curl *api = orv::auth::curl();
    CURL *curl = api ? api->init() : nullptr;
    if (!curl) {
        reply.fault = TransportFault::NoConnection;
        reply.transportError = QStringLiteral("the HTTP transport could not start");
        return reply;
    }
    curl_slist *headers = nullptr;
    // curl copies the header text into the list, so the temporary string may end with this
    // statement.
    headers = api->slistAppend(headers, ("Content-Type: " + contentType).constData());
    headers = api->slistAppend(headers, "Accept: application/json");
    // An empty value removes the header. curl could otherwise send "Expect: 100-continue" with a
    // larger body and wait for the server's go-ahead.
    headers = api->slistAppend(headers, "Expect:");
    char errorBuffer[CURL_ERROR_SIZE] = {};
    // The cap is read once, so curl's own limit, collect() and the error text all use the same
    // number.
    Collected collected{&reply.body, g_capBytes.load()};

    api->setopt(curl, CURLOPT_URL, url.constData());
    api->setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // A 3xx answer is returned as an ordinary reply with its status, so the posted body is not
    // carried on to another address.
    api->setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    api->setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    api->setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    // Keeps curl from using signals for its time-outs, which does not suit a transfer on a worker
    // thread.
    api->setopt(curl, CURLOPT_NOSIGNAL, 1L);
    api->setopt(curl, CURLOPT_CONNECTTIMEOUT, 15L);
    // A whole exchange, however slowly its bytes move, ends within this.
    api->setopt(curl, CURLOPT_TIMEOUT, long(g_timeoutSec.load()));
    // Lets curl refuse a reply whose announced length is over the cap; collect() covers replies
    // that announce none.
    api->setopt(curl, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(collected.cap));
    api->setopt(curl, CURLOPT_HTTPHEADER, headers);
    api->setopt(curl, CURLOPT_POST, 1L);
    // curl keeps only this pointer, so body must stay alive and unchanged until perform returns.
    api->setopt(curl, CURLOPT_POSTFIELDS, body.constData());
    api->setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.size()));
    api->setopt(curl, CURLOPT_WRITEFUNCTION, &collect);
    api->setopt(curl, CURLOPT_WRITEDATA, &collected);
    api->setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);

    const CURLcode rc = api->perform(curl);
    // An HTTP error such as 400 or 503 is still CURLE_OK here: the caller gets its status and
    // body, with fault left at None.
    if (rc == CURLE_OK) {
        long status = 0;
        api->getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        reply.status = int(status);
    } else {
        reply.fault = faultOf(rc, collected.tooLarge);
        // The library's error text names the failure without echoing the address.
        reply.transportError = collected.tooLarge || rc == CURLE_FILESIZE_EXCEEDED
                                   ? QStringLiteral("the reply is larger than %1 bytes, the most a reply may have").arg(collected.cap)
                                   : QString::fromUtf8(api->strerror(rc));
        // Drops whatever part arrived, so a failed transfer is not mistaken for a short reply.
        reply.body.clear();
    }
    // The list must outlive the transfer, as curl reads it without taking ownership.
    api->slistFreeAll(headers);
    api->cleanup(curl);
    return reply;
}

} // namespace

CurlTransport::CurlTransport()
{
    // One thread makes exchanges run one after another in the order posted, and a negative expiry
    // keeps it alive between them.
    _thread.setMaxThreadCount(1);
    _thread.setExpiryTimeout(-1);
}

CurlTransport::~CurlTransport()
{
    // Blocks until running and queued exchanges end, each bounded by its time limit.
    _thread.waitForDone();
}

void CurlTransport::setTimeoutSec(int seconds)
{
    g_timeoutSec = seconds;
}

void CurlTransport::setReplyCapBytes(qint64 bytes)
{
    g_capBytes = bytes;
}

int CurlTransport::timeoutSec()
{
    return g_timeoutSec;
}

qint64 CurlTransport::replyCapBytes()
{
    return g_capBytes;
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
        refused.fault = TransportFault::Insecure;
        refused.transportError = QStringLiteral("the address must use HTTPS");
        co_return refused;
    }
    const QByteArray encoded = url.toEncoded();
    // The lambda owns copies of its inputs, so the worker does not depend on the coroutine's
    // frame.
    QFuture<HttpReply> future = QtConcurrent::run(&_thread, [encoded, contentType, body] {
        return perform(encoded, contentType, body);
    });
    co_await future;
    HttpReply reply = future.result();
    co_return reply;
}

} // namespace orv::auth
