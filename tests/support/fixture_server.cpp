/*
 * Runs a small HTTP/1.1 server on a loopback port, with one thread that accepts connections and
 * one more for each connection. A connection's thread parses a request, records it, looks up the
 * scripted handler and writes the reply, then takes the next request on the same socket until
 * something ends the connection. The mutex guards the routes, the record, the open sockets and the
 * threads, which the test's thread and the workers share. Two atomic flags bring it to an end:
 * draining cuts waits short while the client's open requests settle, then stopping ends the loops.
 */
#include "support/fixture_server.h"

#include "utils/http_client.h"

#include <QCoreApplication>
#include <QTest>
#include <QThread>
#include <QUrl>

#include <zlib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <stdexcept>

namespace {

QByteArray reasonPhrase(int status)
{
    // Used only when a reply brings no reason of its own; a status not listed gets the plain word
    // "Status".
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 412: return "Precondition Failed";
    case 500: return "Internal Server Error";
    default: return "Status";
    }
}

bool sendAll(int fd, QByteArrayView data)
{
    // send may take only part of the data, so the loop goes on from what was taken. MSG_NOSIGNAL
    // turns a client that has gone into a failed call, where a SIGPIPE would end the whole test
    // program.
    qsizetype sent = 0;
    while (sent < data.size()) {
        const ssize_t n = ::send(fd, data.constData() + sent, size_t(data.size() - sent), MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += n;
    }
    return true;
}

// The status line and the scripted headers, each line ended.
QByteArray statusAndHeaders(const FixtureServer::Reply &reply)
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + (reply.reason.isEmpty() ? reasonPhrase(reply.status) : reply.reason) + "\r\n";
    for (const auto &[n, v] : reply.headers)
        out += n + ": " + v + "\r\n";
    // The blank line that closes the headers is left out: each caller first adds the header saying
    // how the body ends.
    return out;
}

// Reads until the predicate on the buffer is satisfied or the peer closes.
bool readMore(int fd, QByteArray &buffer)
{
    // Does one recv and appends what came; the callers loop until the buffer holds what they need.
    // It blocks, and a shutdown of the socket from another thread wakes it with 0, which counts as
    // closed.
    char chunk[16384];
    const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
    if (n <= 0)
        return false;
    buffer.append(chunk, qsizetype(n));
    return true;
}

} // namespace

QByteArray FixtureServer::gzipped(const QByteArray &bytes)
{
    z_stream z{};
    // 16 over the window bits: a gzip header and trailer around the stream.
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, MAX_WBITS + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("fixture: deflateInit2 failed");
    // deflateBound gives the most the output can take, so one deflate call with Z_FINISH can
    // complete the stream.
    QByteArray out(qsizetype(deflateBound(&z, uLong(bytes.size()))) + 32, Qt::Uninitialized);
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.constData()));
    z.avail_in = uInt(bytes.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = uInt(out.size());
    const int rc = deflate(&z, Z_FINISH);
    out.truncate(qsizetype(z.total_out));
    // Freed before the result is checked, so the throwing path releases the stream too.
    deflateEnd(&z);
    if (rc != Z_STREAM_END)
        throw std::runtime_error("fixture: deflate did not finish");
    return out;
}

FixtureServer::Reply FixtureServer::Reply::json(const QByteArray &body, int status)
{
    Reply r;
    r.status = status;
    r.headers = {{"Content-Type", "application/json; charset=utf-8"}};
    r.body = body;
    return r;
}

FixtureServer::Reply FixtureServer::Reply::text(const QByteArray &body, const QByteArray &contentType, int status)
{
    Reply r;
    r.status = status;
    // An empty content type sends no Content-Type header at all, not an empty one.
    if (!contentType.isEmpty())
        r.headers = {{"Content-Type", contentType}};
    r.body = body;
    return r;
}

FixtureServer::Reply FixtureServer::Reply::withStatus(int status)
{
    Reply r;
    r.status = status;
    return r;
}

QByteArray FixtureServer::Request::header(const QByteArray &name) const
{
    // With duplicates the first one sent wins. A missing header and an empty one both give an
    // empty value; hasHeader tells them apart.
    for (const auto &[n, v] : headers)
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            return v;
    return {};
}

bool FixtureServer::Request::hasHeader(const QByteArray &name) const
{
    for (const auto &h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString FixtureServer::Request::decodedPath() const
{
    // For reading only: "/a%20b" gives "/a b", while routes and requestsTo compare the raw path.
    return QUrl::fromPercentEncoding(path);
}

FixtureServer::FixtureServer()
{
    _listenFd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (_listenFd < 0)
        throw std::runtime_error("fixture: socket failed");
    int one = 1;
    ::setsockopt(_listenFd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port, which getsockname reads back below, so several test
    // programs can run at once.
    addr.sin_port = 0;
    if (::bind(_listenFd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 || ::listen(_listenFd, 64) != 0)
        throw std::runtime_error("fixture: bind/listen failed");
    socklen_t len = sizeof addr;
    ::getsockname(_listenFd, reinterpret_cast<sockaddr *>(&addr), &len);
    _port = ntohs(addr.sin_port);
    // Started last, when the socket listens and the port is known, since the loop uses the socket
    // at once.
    _acceptThread = std::thread([this] { acceptLoop(); });
}

FixtureServer::~FixtureServer()
{
    // Comes first, while the workers can still answer what the client has open.
    settleRequestsToThis();
    // Set before the shutdown, so that the accept it makes fail finds the flag and ends the loop
    // instead of trying again.
    _stopping = true;
    ::shutdown(_listenFd, SHUT_RDWR);
    ::close(_listenFd);
    // Once this thread is gone no worker or socket is added, so the two lists below are complete.
    _acceptThread.join();
    {
        std::lock_guard lock(_mutex);
        for (int fd : _openFds)
            ::shutdown(fd, SHUT_RDWR);
    }
    // Joined without the mutex: each worker takes it on its way out to strike its socket off the
    // list, and would wait for ever if it were held here.
    for (auto &t : _workers)
        t.join();
}

void FixtureServer::settleRequestsToThis()
{
    // A request to this server that the network thread has not yet sent would
    // otherwise leave after the port is given up, and reach whatever takes the
    // port next: another test program's listener that never answers holds it
    // for the client's whole time-out.
    if (OVHttpClient::pending() == 0 || !QCoreApplication::instance() || QThread::currentThread() != QCoreApplication::instance()->thread())
        return;
    // Ends endless streams and drops delayed replies, so the wait below need not last as long as a
    // scripted delay.
    _draining = true;
    const QString mine = QLatin1Char(' ') + baseUrl() + QLatin1Char('/');
    // qWaitFor keeps the event loop turning, which is why only the application's thread gets this
    // far. After ten seconds it gives up with a warning and the teardown goes on.
    const bool settled = QTest::qWaitFor(
        [&mine] {
            const QStringList open = OVHttpClient::openReplies();
            return std::none_of(open.begin(), open.end(), [&mine](const QString &r) { return r.contains(mine) && !r.endsWith(QLatin1String("(finished)")); });
        },
        10000);
    if (!settled)
        qWarning("fixture server going with requests still open: %s", qPrintable(OVHttpClient::openReplies().join(QStringLiteral(", "))));
}

QString FixtureServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(_port);
}

void FixtureServer::on(const QByteArray &method, const QByteArray &path, Reply reply)
{
    on(method, path, Handler([reply](const Request &) { return reply; }));
}

void FixtureServer::on(const QByteArray &method, const QByteArray &path, Handler handler)
{
    std::lock_guard lock(_mutex);
    _routes[{method, path}] = std::move(handler);
}

void FixtureServer::otherwise(Handler handler)
{
    std::lock_guard lock(_mutex);
    _otherwise = std::move(handler);
}

void FixtureServer::onSequence(const QByteArray &method, const QByteArray &path, std::vector<Reply> replies)
{
    // Shared, because replyFor copies the handler for each request: every copy must advance the
    // same position.
    auto queue = std::make_shared<std::vector<Reply>>(std::move(replies));
    auto next = std::make_shared<std::size_t>(0);
    on(method, path, Handler([queue, next](const Request &) {
           // With three replies the requests get 0, 1, 2, 2 and so on. The list must hold at least
           // one, as size() - 1 has no meaning for none.
           const std::size_t i = std::min(*next, queue->size() - 1);
           ++*next;
           return (*queue)[i];
       }));
}

std::vector<FixtureServer::Request> FixtureServer::requests() const
{
    // Hands out a copy made under the lock, so a test can walk through it while workers record
    // more.
    std::lock_guard lock(_mutex);
    return _requests;
}

std::vector<FixtureServer::Request> FixtureServer::requestsTo(const QByteArray &path) const
{
    std::vector<Request> out;
    // requests() takes the mutex itself; it is not recursive, so it must not be held here.
    for (const Request &r : requests())
        if (r.path == path)
            out.push_back(r);
    return out;
}

std::optional<FixtureServer::Request> FixtureServer::lastRequest() const
{
    std::lock_guard lock(_mutex);
    if (_requests.empty())
        return std::nullopt;
    return _requests.back();
}

void FixtureServer::clear()
{
    std::lock_guard lock(_mutex);
    // Only the record goes: routes stay, and connection numbers count on.
    _requests.clear();
}

void FixtureServer::dropConnections()
{
    std::lock_guard lock(_mutex);
    // Shuts down but does not close: the descriptor belongs to its worker, which wakes, leaves its
    // loop and closes it.
    for (int fd : _openFds)
        ::shutdown(fd, SHUT_RDWR);
}

void FixtureServer::acceptLoop()
{
    while (!_stopping) {
        const int fd = ::accept(_listenFd, nullptr, nullptr);
        if (fd < 0) {
            if (_stopping)
                return;
            continue;
        }
        std::lock_guard lock(_mutex);
        _openFds.push_back(fd);
        const int connection = ++_accepted;
        // A finished worker's thread stays in the list until the destructor joins it.
        _workers.emplace_back([this, fd, connection] { serve(fd, connection); });
    }
}

FixtureServer::Reply FixtureServer::replyFor(const Request &request)
{
    Handler handler;
    {
        std::lock_guard lock(_mutex);
        // Recorded before the handler runs, so a test also finds requests that are delayed,
        // dropped or have no route.
        _requests.push_back(request);
        auto it = _routes.find({request.method, request.path});
        if (it != _routes.end())
            handler = it->second;
        else
            handler = _otherwise;
    }
    if (!handler)
        return Reply::text("no route", "text/plain", 404);
    // Called on a copy and outside the lock: a handler may take long, as one that passes the
    // request to a backend does, or may itself ask this server for its requests.
    return handler(request);
}

void FixtureServer::stream(int fd, const Reply &reply)
{
    if (!sendAll(fd, statusAndHeaders(reply) + "Transfer-Encoding: chunked\r\n\r\n"))
        return;
    // The size is in hexadecimal: a body of 26 bytes goes out as "1a", the bytes and a line end.
    // The empty chunk that would complete the reply is never sent.
    const QByteArray chunk = QByteArray::number(reply.body.size(), 16) + "\r\n" + reply.body + "\r\n";
    while (!_stopping && !_draining) {
        if (!sendAll(fd, chunk))
            return;
        // Sleeps in slices of at most 10 ms to notice a closing fixture: a period of 25 is 10, 10
        // and 5.
        for (int waited = 0; waited < reply.streamEveryMs && !_stopping && !_draining; waited += 10)
            std::this_thread::sleep_for(std::chrono::milliseconds(std::min(10, reply.streamEveryMs - waited)));
    }
}

void FixtureServer::serve(int fd, int connection)
{
    // Lives as long as the connection: bytes read past the end of one request are the start of the
    // next.
    QByteArray buffer;
    // Keep-alive: serve requests on this connection until it closes.
    while (!_stopping) {
        qsizetype headerEnd;
        while ((headerEnd = buffer.indexOf("\r\n\r\n")) < 0)
            if (!readMore(fd, buffer))
                goto done;

        {
            Request request;
            request.connection = connection;
            const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
            const QList<QByteArray> start = lines.value(0).trimmed().split(' ');
            request.method = start.value(0);
            request.target = start.value(1);
            const qsizetype q = request.target.indexOf('?');
            // "/a?x=1" becomes path "/a" and query "x=1"; only the path takes part in choosing the
            // route.
            request.path = q < 0 ? request.target : request.target.left(q);
            request.query = q < 0 ? QByteArray() : request.target.mid(q + 1);
            qsizetype contentLength = 0;
            bool chunked = false;
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const QByteArray line = lines[i].endsWith('\r') ? lines[i].chopped(1) : lines[i];
                const qsizetype colon = line.indexOf(':');
                if (colon <= 0)
                    continue;
                const QByteArray name = line.left(colon);
                const QByteArray value = line.mid(colon + 1).trimmed();
                request.headers.append({name, value});
                if (name.compare("Content-Length", Qt::CaseInsensitive) == 0)
                    contentLength = value.toLongLong();
                if (name.compare("Transfer-Encoding", Qt::CaseInsensitive) == 0 && value.contains("chunked"))
                    chunked = true;
            }
            buffer.remove(0, headerEnd + 4);
            if (contentLength > 0 || chunked) {
                // The request is recorded only after its body is read, so it shows up in
                // requests() after this hold.
                for (int waited = 0; waited < _holdBodiesMs && !_stopping && !_draining; waited += 10)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            if (chunked) {
                // Multipart uploads may arrive chunked.
                for (;;) {
                    qsizetype lineEnd;
                    while ((lineEnd = buffer.indexOf("\r\n")) < 0)
                        if (!readMore(fd, buffer))
                            goto done;
                    const qsizetype size = buffer.left(lineEnd).toLongLong(nullptr, 16);
                    // Waits for the size line, its line end, the data and the data's line end: for
                    // "5", "hello" that is 1 + 2 + 5 + 2 = 10 bytes.
                    while (buffer.size() < lineEnd + 2 + size + 2)
                        if (!readMore(fd, buffer))
                            goto done;
                    request.body.append(buffer.mid(lineEnd + 2, size));
                    buffer.remove(0, lineEnd + 2 + size + 2);
                    // Tested after the removal, so the last chunk's closing line end does not stay
                    // behind in front of the next request.
                    if (size == 0)
                        break;
                }
            } else {
                while (buffer.size() < contentLength)
                    if (!readMore(fd, buffer))
                        goto done;
                request.body = buffer.left(contentLength);
                buffer.remove(0, contentLength);
            }

            const Reply reply = replyFor(request);
            if (reply.delayMs > 0) {
                // Sleep in slices so that a closing fixture is not held up.
                for (int waited = 0; waited < reply.delayMs && !_stopping && !_draining; waited += 10)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            // While draining, a reply without a delay is still sent, which lets the client's open
            // requests finish.
            if (reply.drop || _stopping || (reply.delayMs > 0 && _draining))
                goto done;
            if (reply.endless) {
                stream(fd, reply);
                goto done;
            }

            QByteArray out = statusAndHeaders(reply);
            // The body goes from where it is, not copied behind the headers:
            // a test that measures what a large reply costs the client counts
            // the fixture's memory too.
            const QByteArrayView body = reply.truncate ? QByteArrayView(reply.body).first(reply.body.size() / 2)
                                                       : QByteArrayView(reply.body);
            if (reply.withoutLength) {
                out += "Connection: close\r\n\r\n";
                if (sendAll(fd, out))
                    sendAll(fd, body);
                goto done;
            }
            // Gives the full length even when the body is cut: of 10 bytes, 5 go out under a
            // length of 10, so the client can tell that the rest is missing.
            out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n\r\n";
            if (!sendAll(fd, out) || !sendAll(fd, body) || reply.truncate)
                goto done;
        }
    }
done:
    ::shutdown(fd, SHUT_RDWR);
    {
        std::lock_guard lock(_mutex);
        // Struck off before the close: the system may give the same number to the next connection,
        // which dropConnections would then hit through the stale entry.
        std::erase(_openFds, fd);
    }
    ::close(fd);
}
