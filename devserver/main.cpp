// The development backend of the "local" environment.
//
//   orvanta-devserver [--host 127.0.0.1] [--port 8080] [--data DIR] [--state DIR]
//                     [--min-version 2.2.30] [--auto-account EMAIL]
//                     [--token-lifetime SECONDS] [--quiet] [--refuse-id N] [--sample-hours-ahead N]

#include "clinic.h"
#include "connection_threads.h"
#include "devserver.h"
#include "id_ledger.h"
#include "listener.h"

#include <QGuiApplication>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>

namespace {

void usage()
{
    std::fprintf(stderr,
                 "usage: orvanta-devserver [--host H] [--port N] [--data DIR] [--state DIR] [--min-version V]\n"
                 "                         [--auto-account EMAIL] [--token-lifetime SECONDS] [--quiet] [--refuse-id N]\n"
                 "                         [--sample-hours-ahead N]\n");
}

// The threads kept for the whole run, as many as cpp-httplib's own pool has,
// and the most connections served at once.
constexpr std::size_t kThreadsKept = 8;
constexpr std::size_t kConnectionLimit = 256;

// Whether a request carries a multipart upload, whose limit is the larger.
bool isUpload(const httplib::Request &req)
{
    return req.get_header_value("Content-Type").rfind("multipart/form-data", 0) == 0;
}

// A body refused for its size is answered 413 in the route's shape, and
// its connection closed: the rest of the body is not read.
bool refusedForItsSize(const httplib::Request &req, httplib::Response &res)
{
    const auto refused = devserver::Listener::bodyRefused();
    if (!refused)
        return false;
    devserver::sendTooLarge(res, refused->first, refused->second, devserver::refusalFor(req.path));
    res.set_header("Connection", "close");
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    devserver::Context ctx;
    ctx.dataDir = DEVSERVER_DATA_DIR;
    std::filesystem::path stateDir = devserver::defaultStateFolder();
    bool quiet = false;
    long long refusedId = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto next = [&]() -> std::string {
            if (i + 1 >= argc) {
                usage();
                std::exit(2);
            }
            return argv[++i];
        };
        if (arg == "--host")
            ctx.listenHost = next();
        else if (arg == "--port")
            ctx.port = std::atoi(next().c_str());
        else if (arg == "--data")
            ctx.dataDir = next();
        else if (arg == "--state")
            stateDir = next();
        else if (arg == "--min-version")
            ctx.minVersion = next();
        else if (arg == "--auto-account")
            ctx.autoAccount = next();
        else if (arg == "--token-lifetime")
            ctx.tokenLifetime = std::atoi(next().c_str());
        else if (arg == "--quiet")
            quiet = true;
        else if (arg == "--refuse-id")
            refusedId = std::atoll(next().c_str());
        else if (arg == "--sample-hours-ahead")
            devserver::Clinic::buildSampleHoursAhead(std::atoi(next().c_str()));
        else {
            usage();
            return 2;
        }
    }

    if (stateDir.empty()) {
        std::fprintf(stderr, "orvanta-devserver: no state folder (HOME is not set); give one with --state\n");
        return 2;
    }
    try {
        ctx.ids = std::make_shared<devserver::IdLedger>(stateDir);
        ctx.ids->refuseIssue(refusedId);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "orvanta-devserver: %s\n", e.what());
        return 1;
    }

    // The print renders with Qt's own PDF writer, whose fonts need a GUI
    // application; the server shows nothing, so it has no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int guiArgc = 1;
    char guiName[] = "orvanta-devserver";
    char *guiArgv[] = {guiName, nullptr};
    if (quiet)
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    QGuiApplication gui(guiArgc, guiArgv);

    // A body is read only as far as its request's limit: one announced
    // longer is refused before it is read, one sent in chunks once it passes
    // the limit (listener.h).
    devserver::Listener server([](const httplib::Request &req) { return isUpload(req) ? devserver::kUploadLimit : devserver::kBodyLimit; });
    // A connection that waits (a keep-alive connection between requests, a
    // slow upload) holds the thread it is served on: a new one gets another
    // thread rather than wait behind it, up to kConnectionLimit at once.
    server.new_task_queue = [] {
        return new devserver::ConnectionThreads(kThreadsKept, kConnectionLimit, std::chrono::seconds(30));
    };
    // cpp-httplib's own limit stays the larger one, in case a body ever got
    // past the listener's; it reads such a body whole.
    server.set_payload_max_length(devserver::kUploadLimit);
    // A body cut as it came (in chunks, past its limit) fails its read: the
    // failure is answered as the refusal it is.
    server.set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request &req, httplib::Response &res) {
        return refusedForItsSize(req, res) ? httplib::Server::HandlerResponse::Handled : httplib::Server::HandlerResponse::Unhandled;
    }));
    // A client that waits to be told to send its body is told no at once.
    server.set_expect_100_continue_handler([](const httplib::Request &req, httplib::Response &res) { return refusedForItsSize(req, res) ? 413 : 100; });
    server.set_pre_routing_handler([&ctx](const httplib::Request &req, httplib::Response &res) {
        // A body announced longer than its limit, before a byte of it is read.
        if (refusedForItsSize(req, res))
            return httplib::Server::HandlerResponse::Handled;
        // An outdated client is told so on every backend call, as production does.
        if (ctx.minVersion.empty() || req.path.rfind("/dev-idp/", 0) == 0)
            return httplib::Server::HandlerResponse::Unhandled;
        const auto version = req.get_header_value("X-VERSION");
        if (devserver::compareVersions(version, ctx.minVersion) < 0) {
            devserver::sendJson(res, 412, devserver::refusalFor(req.path)("Upgrade required", 412));
            return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });
    // A request that a route did not foresee says what went wrong, rather
    // than closing with an empty body.
    server.set_exception_handler([](const httplib::Request &req, httplib::Response &res, std::exception_ptr thrown) {
        std::string what = "unknown failure";
        try {
            std::rethrow_exception(thrown);
        } catch (const std::exception &e) {
            what = e.what();
        } catch (...) {
        }
        devserver::sendServerFault(req, res, what);
    });
    if (!quiet) {
        // Paths only: queries and bodies may hold codes and tokens.
        server.set_logger([](const httplib::Request &req, const httplib::Response &res) {
            std::printf("%s %s -> %d\n", req.method.c_str(), req.path.c_str(), res.status);
            std::fflush(stdout);
        });
    }

    try {
        for (const auto &[name, registrar] : devserver::RouteFamily::all())
            registrar(server, ctx);
        ctx.ids->settle();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "orvanta-devserver: %s\n", e.what());
        return 1;
    }

    // cpp-httplib's default (SO_REUSEPORT) lets a second server bind the same
    // port and silently share its traffic; only a restart over connections
    // still closing is allowed here, so a port in use is refused.
    server.set_socket_options([](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    });
    // A reply is written in two parts, its head and its body: with Nagle's
    // rule the body waited for the client to acknowledge the head, which a
    // client delays (about 40 ms) on a connection it keeps. Set on the
    // listening socket, the option holds for every connection accepted on it.
    server.set_tcp_nodelay(true);
    errno = 0;
    if (!server.bind_to_port(ctx.listenHost, ctx.port)) {
        const int reason = errno;
        if (reason == EADDRINUSE)
            std::fprintf(stderr,
                         "orvanta-devserver: port %d on %s is already in use by another program; "
                         "stop it or choose another port with --port\n",
                         ctx.port, ctx.listenHost.c_str());
        else
            std::fprintf(stderr, "orvanta-devserver: cannot listen on %s:%d (%s)\n", ctx.listenHost.c_str(), ctx.port,
                         reason ? std::strerror(reason) : "unknown reason");
        return 1;
    }
    std::printf("orvanta-devserver listening on %s (%zu route families)\n", ctx.baseUrl().c_str(),
                devserver::RouteFamily::all().size());
    std::fflush(stdout);
    return server.listen_after_bind() ? 0 : 1;
}
