#pragma once

#include "support/fixture_server.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

// Holds the replies of the routes it is given until released (or destroyed),
// so a test can act while a request is known to be in flight.
struct ReplyGate {
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        bool open = false;

        // Blocks the fixture's thread until the gate is released (at most 10 s).
        void wait()
        {
            std::unique_lock lock(mutex);
            changed.wait_for(lock, std::chrono::seconds(10), [this] { return open; });
        }
    };
    std::shared_ptr<State> state = std::make_shared<State>();

    void hold(FixtureServer &server, const QByteArray &method, const QByteArray &path, FixtureServer::Reply reply)
    {
        server.on(method, path, holding([reply](const FixtureServer::Request &) { return reply; }));
    }
    // The route's handler runs once the gate is released: a backend that
    // stores what it was sent only when it answers.
    void hold(FixtureServer &server, const QByteArray &method, const QByteArray &path, FixtureServer::Handler handler)
    {
        server.on(method, path, holding(std::move(handler)));
    }
    // The handler, answering only once released: a route whose replies
    // depend on the request or on what the backend holds.
    FixtureServer::Handler holding(FixtureServer::Handler handler) const
    {
        return [state = state, handler = std::move(handler)](const FixtureServer::Request &request) {
            state->wait();
            return handler(request);
        };
    }
    void release()
    {
        {
            const std::lock_guard lock(state->mutex);
            state->open = true;
        }
        state->changed.notify_all();
    }
    ~ReplyGate() { release(); }
};
