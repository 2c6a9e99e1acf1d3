#pragma once

// The server's connections, each read through a stream of its own, so that a
// request's body is read only as far as the route takes. cpp-httplib reads
// every body it is sent before a route sees it, up to one limit for every
// route (the largest upload): a JSON body announced at 30 MiB was read whole
// into one of the connection threads before the route refused it, and a body
// sent in chunks was read however long it ran. Here a body announced longer
// than its request's limit is refused before a byte of it is read, and one
// sent in chunks (or without a length) is cut, and refused, once it passes
// the limit; the connection is then closed, since the rest of the body is
// not read.

#include <httplib.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <utility>

namespace devserver {

class Listener : public httplib::Server {
public:
    // The most bytes a request's body may have, told by its head.
    using BodyLimit = std::function<std::size_t(const httplib::Request &)>;
    explicit Listener(BodyLimit bodyLimit);

    // The body of the request served on this thread refused for its size:
    // the bytes it was announced at or had reached, and its limit; nothing
    // while it is within it. The pre-routing handler answers the refusal of
    // a body announced too long, before the body is read; the error handler
    // that of a body cut as it came.
    static std::optional<std::pair<std::size_t, std::size_t>> bodyRefused();

private:
    bool process_and_close_socket(socket_t sock) override;

    BodyLimit _bodyLimit;
};

} // namespace devserver
