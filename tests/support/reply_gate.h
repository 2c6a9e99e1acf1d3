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
    };
    std::shared_ptr<State> state = std::make_shared<State>();

    void hold(FixtureServer &server, const QByteArray &method, const QByteArray &path, FixtureServer::Reply reply)
    {
        server.on(method, path, holding([reply](const FixtureServer::Request &) { return reply; }));
    }
    // The handler, answering only once released: a route whose replies
    // depend on the request or on what the backend holds.
    FixtureServer::Handler holding(FixtureServer::Handler handler) const
    {
        return [state = state, handler = std::move(handler)](const FixtureServer::Request &request) {
            {
                std::unique_lock lock(state->mutex);
                state->changed.wait_for(lock, std::chrono::seconds(10), [&state] { return state->open; });
            }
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
