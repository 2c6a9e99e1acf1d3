#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

// A scripted HTTP/1.1 server on 127.0.0.1 for service and screen tests. It
// records every request as it arrived and answers with whatever the test
// scripted: any status, headers, raw body bytes, a delay, or a dropped
// connection.
class FixtureServer {
public:
    // bytes as a gzip stream, as a backend compresses a reply it sends with
    // "Content-Encoding: gzip".
    static QByteArray gzipped(const QByteArray &bytes);

    struct Reply {
        int status = 200;
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;
        int delayMs = 0;
        // Close the connection without answering.
        bool drop = false;
        // Send the headers and part of the body, then close.
        bool truncate = false;
        // Send no length: the body ends where the server closes the
        // connection, as an old proxy may send it. With truncate, a cut there
        // looks to the client like the end.
        bool withoutLength = false;
        // The status line's reason phrase; empty: the usual one for the status.
        QByteArray reason;
        // Send the headers, then the body as one chunk after another, without
        // end, until the client goes: a reply that never completes. With
        // streamEveryMs, one chunk each period; without, as fast as loopback
        // takes them. The body must not be empty: an empty chunk ends a
        // chunked reply.
        bool endless = false;
        int streamEveryMs = 0;

        static Reply json(const QByteArray &body, int status = 200);
        static Reply text(const QByteArray &body, const QByteArray &contentType, int status = 200);
        static Reply withStatus(int status);
    };

    struct Request {
        QByteArray method;
        QByteArray target; // raw path and query, as sent
        QByteArray path;   // raw path, still percent-encoded
        QByteArray query;  // raw query without "?"
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;
        // Which connection it came on: 1 for the first the server accepted,
        // and so on. Requests with the same number shared a kept-alive connection.
        int connection = 0;

        QByteArray header(const QByteArray &name) const;
        bool hasHeader(const QByteArray &name) const;
        // The path with percent-encoding undone.
        QString decodedPath() const;
    };

    using Handler = std::function<Reply(const Request &)>;

    FixtureServer();
    ~FixtureServer();
    FixtureServer(const FixtureServer &) = delete;
    FixtureServer &operator=(const FixtureServer &) = delete;

    quint16 port() const { return _port; }
    // "http://127.0.0.1:<port>"
    QString baseUrl() const;

    // Scripts the reply for a method and raw path (no query). A later call for
    // the same route replaces the earlier one. Unscripted routes answer 404.
    void on(const QByteArray &method, const QByteArray &path, Reply reply);
    void on(const QByteArray &method, const QByteArray &path, Handler handler);
    // Answers every route that nothing scripted (instead of 404).
    void otherwise(Handler handler);
    // A queue of replies: each request takes the next, the last one repeats.
    void onSequence(const QByteArray &method, const QByteArray &path, std::vector<Reply> replies);

    std::vector<Request> requests() const;
    // The requests sent to a path, in order.
    std::vector<Request> requestsTo(const QByteArray &path) const;
    std::optional<Request> lastRequest() const;
    void clear();

    // Closes every open connection now: a reply still streaming ends as a
    // broken connection.
    void dropConnections();
    // Leaves each request's body unread for this long before taking it, as a
    // slow line would: the client's upload stalls once the socket buffers
    // between the two are full.
    void holdBodies(int ms) { _holdBodiesMs = ms; }

private:
    void acceptLoop();
    void serve(int fd, int connection);
    void stream(int fd, const Reply &reply);
    Reply replyFor(const Request &request);

    int _listenFd = -1;
    quint16 _port = 0;
    std::atomic<bool> _stopping{false};
    // Going: delayed replies are dropped instead of waited for.
    std::atomic<bool> _draining{false};
    std::atomic<int> _holdBodiesMs{0};
    void settleRequestsToThis();
    std::thread _acceptThread;
    mutable std::mutex _mutex;
    std::map<std::pair<QByteArray, QByteArray>, Handler> _routes;
    Handler _otherwise;
    std::vector<Request> _requests;
    std::vector<std::thread> _workers;
    std::vector<int> _openFds;
    int _accepted = 0;
};
