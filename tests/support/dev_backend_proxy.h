#pragma once

#include "support/dev_backend.h"
#include "support/fixture_server.h"

#include <httplib.h>

#include <functional>
#include <memory>

// The development backend behind the loopback fixture: the client talks to
// the fixture, which records every request and hands each one the test does
// not answer itself to the backend, as it was sent, and its reply back. A test
// answers a route itself (a write that fails, a reply that is spoilt) and
// reads in the fixture's record what the client sent.
class DevBackendProxy {
public:
    // Changes a reply of the backend on its way back, or keeps it.
    using Filter = std::function<FixtureServer::Reply(FixtureServer::Reply)>;

    // Starts the backend with its arguments and passes on every route that
    // nothing scripted on server(). False when this build has no backend or it
    // did not start (backend().output() says why).
    bool start(const QStringList &arguments = {}, Filter filter = {})
    {
        if (DevBackend::program().isEmpty() || !_backend.start(arguments))
            return false;
        _upstream = std::make_unique<httplib::Client>("127.0.0.1", _backend.port());
        _upstream->set_keep_alive(true);
        _server.otherwise([this, filter = std::move(filter)](const FixtureServer::Request &r) {
            FixtureServer::Reply reply = forward(r);
            return filter ? filter(std::move(reply)) : reply;
        });
        return true;
    }

    FixtureServer &server() { return _server; }
    DevBackend &backend() { return _backend; }
    // "http://127.0.0.1:<port>" of the fixture: where the client is pointed.
    QString baseUrl() const { return _server.baseUrl(); }

    // The backend's reply to request: its status, its content type, location
    // and disposition, and its body; a dropped connection when none came.
    FixtureServer::Reply forward(const FixtureServer::Request &request)
    {
        httplib::Request out;
        out.method = request.method.toStdString();
        out.path = request.target.toStdString();
        for (const auto &[name, value] : request.headers)
            if (name.compare("Host", Qt::CaseInsensitive) != 0 && name.compare("Content-Length", Qt::CaseInsensitive) != 0 &&
                name.compare("Connection", Qt::CaseInsensitive) != 0)
                out.headers.emplace(name.toStdString(), value.toStdString());
        out.body = request.body.toStdString();
        httplib::Response in;
        httplib::Error error = httplib::Error::Success;
        if (!_upstream->send(out, in, error)) {
            FixtureServer::Reply dropped;
            dropped.drop = true;
            return dropped;
        }
        FixtureServer::Reply reply;
        reply.status = in.status;
        for (const auto &[name, value] : in.headers) {
            const QByteArray n = QByteArray::fromStdString(name);
            if (n.compare("Content-Type", Qt::CaseInsensitive) == 0 || n.compare("Location", Qt::CaseInsensitive) == 0 ||
                n.compare("Content-Disposition", Qt::CaseInsensitive) == 0)
                reply.headers.append({n, QByteArray::fromStdString(value)});
        }
        reply.body = QByteArray::fromStdString(in.body);
        return reply;
    }

private:
    // Declared first, so it stops last: the fixture's workers may still be
    // passing a request on while the fixture goes.
    DevBackend _backend;
    std::unique_ptr<httplib::Client> _upstream;
    FixtureServer _server;
};
