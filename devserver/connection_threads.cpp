#include "connection_threads.h"

#include <algorithm>
#include <system_error>

namespace devserver {

ConnectionThreads::ConnectionThreads(std::size_t kept, std::size_t limit, std::chrono::milliseconds idle)
    : _kept(kept), _limit(std::max(kept, limit)), _idle(idle)
{
    std::lock_guard lock(_mutex);
    for (std::size_t i = 0; i < _kept; ++i) {
        std::thread thread(&ConnectionThreads::work, this);
        const auto id = thread.get_id();
        _threads.emplace(id, std::move(thread));
    }
}

ConnectionThreads::~ConnectionThreads()
{
    shutdown();
}

void ConnectionThreads::enqueue(std::function<void()> job)
{
    reap();
    std::lock_guard lock(_mutex);
    _jobs.push_back(std::move(job));
    // Each queued connection needs a waiting thread of its own: with none
    // left, one more starts rather than leave it behind a busy connection.
    if (_jobs.size() > _waiting && _threads.size() < _limit) {
        try {
            std::thread thread(&ConnectionThreads::work, this);
            const auto id = thread.get_id();
            _threads.emplace(id, std::move(thread));
            return;
        } catch (const std::system_error &) {
            // The system gives no more threads: the connection waits for one of those running.
        }
    }
    _ready.notify_one();
}

void ConnectionThreads::work()
{
    std::unique_lock lock(_mutex);
    for (;;) {
        ++_waiting;
        const bool woken = _ready.wait_for(lock, _idle, [this] { return !_jobs.empty() || _stopping; });
        --_waiting;
        if (!_jobs.empty()) {
            std::function<void()> job = std::move(_jobs.front());
            _jobs.pop_front();
            lock.unlock();
            job();
            lock.lock();
            continue;
        }
        if (_stopping || (!woken && _threads.size() > _kept))
            break;
    }
    // Handed over to be joined by the next caller; the map no longer counts it.
    const auto self = _threads.find(std::this_thread::get_id());
    _finished.push_back(std::move(self->second));
    _threads.erase(self);
    _ended.notify_all();
}

void ConnectionThreads::reap()
{
    std::vector<std::thread> finished;
    {
        std::lock_guard lock(_mutex);
        finished.swap(_finished);
    }
    for (std::thread &thread : finished)
        thread.join();
}

void ConnectionThreads::shutdown()
{
    {
        std::unique_lock lock(_mutex);
        _stopping = true;
        _ready.notify_all();
        _ended.wait(lock, [this] { return _threads.empty(); });
    }
    reap();
}

} // namespace devserver
