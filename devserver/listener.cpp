#include "listener.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <netdb.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

namespace devserver {

namespace {

// How long the connection of a refused body is still read, its bytes thrown
// away, before it is closed: a client that sends all of its body before it
// reads the reply reads the refusal, not a connection reset.
constexpr auto kLingerAfterRefusal = std::chrono::seconds(2);

// Whether the socket is ready for the events within the time given.
bool listenerReady(socket_t sock, short events, std::chrono::milliseconds within)
{
    pollfd ready{sock, events, 0};
    int got = 0;
    do
        got = ::poll(&ready, 1, int(within.count()));
    while (got < 0 && errno == EINTR);
    return got > 0 && (ready.revents & (events | POLLHUP)) && !(ready.revents & POLLNVAL);
}

std::chrono::milliseconds listenerTimeout(time_t sec, time_t usec)
{
    return std::chrono::milliseconds(sec * 1000 + usec / 1000);
}

// A request body's bytes as they are read, held against the request's limit:
// all of them for a body without a length, and the chunks' data (not their
// sizes and line ends) for one sent in chunks.
class BodyCount {
public:
    enum class Kind { none, untilClosed, chunks };

    void start(Kind kind, std::size_t limit)
    {
        *this = BodyCount();
        _kind = kind;
        _limit = limit;
    }
    // Whether the body is still within its limit once these bytes are read.
    bool take(const char *bytes, std::size_t n);
    std::size_t bytes() const { return _body; }
    std::size_t limit() const { return _limit; }

private:
    enum class At { size, extension, data, dataEnd, trailer, done };

    // The line of a chunk's size has ended: its data follows, or the trailer.
    bool chunkSized();

    Kind _kind = Kind::none;
    std::size_t _limit = 0, _body = 0, _chunk = 0;
    At _at = At::size;
    bool _emptyLine = true;
};

bool BodyCount::chunkSized()
{
    if (_chunk == 0) {
        _at = At::trailer;
        _emptyLine = true;
        return true;
    }
    _body += _chunk;
    _at = At::data;
    return _body <= _limit;
}

bool BodyCount::take(const char *bytes, std::size_t n)
{
    if (_kind == Kind::none)
        return true;
    if (_kind == Kind::untilClosed) {
        _body += n;
        return _body <= _limit;
    }
    for (std::size_t i = 0; i < n && _at != At::done; ++i) {
        const char c = bytes[i];
        switch (_at) {
        case At::size:
            if (std::isxdigit(static_cast<unsigned char>(c))) {
                _chunk = _chunk * 16 + std::size_t(std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::tolower(c) - 'a' + 10);
                // Past the limit already: refused before its size has ended.
                if (_chunk > _limit - std::min(_limit, _body)) {
                    _body += _chunk;
                    return false;
                }
            } else if (c == ';') {
                _at = At::extension;
            } else if (c == '\n' && !chunkSized()) {
                return false;
            }
            break;
        case At::extension:
            if (c == '\n' && !chunkSized())
                return false;
            break;
        case At::data: {
            const std::size_t run = std::min(_chunk, n - i);
            _chunk -= run;
            i += run - 1;
            if (_chunk == 0)
                _at = At::dataEnd;
            break;
        }
        case At::dataEnd:
            if (c == '\n')
                _at = At::size;
            break;
        case At::trailer:
            if (c == '\n') {
                if (_emptyLine)
                    _at = At::done;
                _emptyLine = true;
            } else if (c != '\r') {
                _emptyLine = false;
            }
            break;
        case At::done:
            break;
        }
    }
    return true;
}

// One connection, read through a buffer kept for its whole life (a request
// sent right behind another is not lost), with the body of its current
// request counted as it is read.
class ConnectionStream : public httplib::Stream {
public:
    ConnectionStream(socket_t sock, std::chrono::milliseconds readTimeout, std::chrono::milliseconds writeTimeout)
        : _sock(sock), _readTimeout(readTimeout), _writeTimeout(writeTimeout), _buffer(4096)
    {
    }

    bool is_readable() const override { return _used < _filled || listenerReady(_sock, POLLIN, _readTimeout); }
    bool is_writable() const override { return listenerReady(_sock, POLLOUT, _writeTimeout); }

    ssize_t read(char *ptr, std::size_t size) override
    {
        ssize_t got = 0;
        if (_used < _filled) {
            got = ssize_t(std::min(size, _filled - _used));
            std::memcpy(ptr, _buffer.data() + _used, std::size_t(got));
            _used += std::size_t(got);
        } else {
            if (!is_readable())
                return -1;
            const bool buffered = size < _buffer.size();
            got = receive(buffered ? _buffer.data() : ptr, buffered ? _buffer.size() : size);
            if (got <= 0)
                return got;
            if (buffered) {
                _filled = std::size_t(got);
                _used = std::min(size, _filled);
                std::memcpy(ptr, _buffer.data(), _used);
                got = ssize_t(_used);
            }
        }
        // Past its limit, the body is read no further.
        if (!_body.take(ptr, std::size_t(got))) {
            refused = std::pair(_body.bytes(), _body.limit());
            return -1;
        }
        return got;
    }

    ssize_t write(const char *ptr, std::size_t size) override
    {
        if (!is_writable())
            return -1;
        ssize_t sent = 0;
        do
            sent = ::send(_sock, ptr, size, MSG_NOSIGNAL);
        while (sent < 0 && errno == EINTR);
        return sent;
    }

    void get_remote_ip_and_port(std::string &ip, int &port) const override { named(::getpeername, ip, port); }
    void get_local_ip_and_port(std::string &ip, int &port) const override { named(::getsockname, ip, port); }
    socket_t socket() const override { return _sock; }

    // The next request's first bytes, within the time a kept connection waits.
    bool nextRequestWithin(std::chrono::milliseconds wait, const std::atomic<socket_t> &listening) const
    {
        const auto until = std::chrono::steady_clock::now() + wait;
        // In slices, so that a server that stops does not wait out every kept connection.
        while (listening != INVALID_SOCKET) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return false;
            if (_used < _filled || listenerReady(_sock, POLLIN, std::min(left, std::chrono::milliseconds(50))))
                return true;
        }
        return false;
    }

    // The head of a request has been read: its body is counted from here,
    // or refused at once when it is announced past its limit.
    void headed(const httplib::Request &req, std::size_t limit)
    {
        refused.reset();
        _body.start(BodyCount::Kind::none, limit);
        const bool content = req.method == "POST" || req.method == "PUT" || req.method == "PATCH" || req.method == "DELETE";
        if (!content)
            return;
        if (::strcasecmp(req.get_header_value("Transfer-Encoding").c_str(), "chunked") == 0) {
            _body.start(BodyCount::Kind::chunks, limit);
        } else if (req.has_header("Content-Length")) {
            const std::string announced = req.get_header_value("Content-Length");
            errno = 0;
            const unsigned long long length = std::strtoull(announced.c_str(), nullptr, 10);
            if (errno == ERANGE || length > limit || announced.find('-') != std::string::npos)
                refused = std::pair(std::size_t(std::min<unsigned long long>(length, ~std::size_t(0))), limit);
        } else {
            _body.start(BodyCount::Kind::untilClosed, limit);
        }
    }

    // The body refused for its size, announced or read: its bytes and its limit.
    std::optional<std::pair<std::size_t, std::size_t>> refused;

private:
    ssize_t receive(char *into, std::size_t size)
    {
        ssize_t got = 0;
        do
            got = ::recv(_sock, into, size, 0);
        while (got < 0 && errno == EINTR);
        return got;
    }

    void named(int (*address)(int, sockaddr *, socklen_t *), std::string &ip, int &port) const
    {
        sockaddr_storage where{};
        socklen_t length = sizeof where;
        char host[NI_MAXHOST] = {}, service[NI_MAXSERV] = {};
        if (address(_sock, reinterpret_cast<sockaddr *>(&where), &length) != 0 ||
            ::getnameinfo(reinterpret_cast<sockaddr *>(&where), length, host, sizeof host, service, sizeof service, NI_NUMERICHOST | NI_NUMERICSERV) != 0)
            return;
        ip = host;
        port = std::atoi(service);
    }

    socket_t _sock;
    std::chrono::milliseconds _readTimeout, _writeTimeout;
    std::vector<char> _buffer;
    std::size_t _used = 0, _filled = 0; // the buffer's bytes handed out, and read in
    BodyCount _body;
};

// The connection served on this thread: its request's handlers run here.
thread_local ConnectionStream *tServed = nullptr;

// After the refusal of a body that was not read: the reply is written, the
// sending side closed, and what the client still sends is thrown away for a
// while, so that it reads the reply rather than a reset.
void lingerAndClose(socket_t sock)
{
    ::shutdown(sock, SHUT_WR);
    const auto until = std::chrono::steady_clock::now() + kLingerAfterRefusal;
    char discarded[16384];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !listenerReady(sock, POLLIN, left))
            break;
        ssize_t got = 0;
        do
            got = ::recv(sock, discarded, sizeof discarded, 0);
        while (got < 0 && errno == EINTR);
        if (got <= 0)
            break;
    }
    ::close(sock);
}

} // namespace

Listener::Listener(BodyLimit bodyLimit) : _bodyLimit(std::move(bodyLimit)) {}

std::optional<std::pair<std::size_t, std::size_t>> Listener::bodyRefused()
{
    return tServed ? tServed->refused : std::nullopt;
}

bool Listener::process_and_close_socket(socket_t sock)
{
    ConnectionStream stream(sock, listenerTimeout(read_timeout_sec_, read_timeout_usec_), listenerTimeout(write_timeout_sec_, write_timeout_usec_));
    tServed = &stream;
    bool served = false;
    // As cpp-httplib keeps a connection: up to its count of requests, each
    // within its wait for the next, the last one told that the connection closes.
    for (std::size_t left = keep_alive_max_count_;
         left > 0 && stream.nextRequestWithin(std::chrono::seconds(keep_alive_timeout_sec_), svr_sock_); --left) {
        bool closed = false;
        served = process_request(stream, left == 1, closed, [this, &stream](httplib::Request &req) { stream.headed(req, _bodyLimit(req)); });
        if (!served || closed || stream.refused)
            break;
    }
    const bool refused = stream.refused.has_value();
    tServed = nullptr;
    if (refused) {
        lingerAndClose(sock);
    } else {
        ::shutdown(sock, SHUT_RDWR);
        ::close(sock);
    }
    return served;
}

} // namespace devserver
