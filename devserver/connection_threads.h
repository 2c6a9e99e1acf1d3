#pragma once

// The threads the server serves its connections on. cpp-httplib keeps a
// connection on its thread for as long as it lasts: while it waits for the
// next request of a keep-alive connection, and while a slow client sends its
// body. With a fixed pool, a few such connections held every thread and a new
// client's request waited seconds in the queue. Here a connection that finds
// every thread busy gets a thread of its own, up to a limit; threads beyond
// the few kept end once they have idled a while.

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace devserver {

class ConnectionThreads : public httplib::TaskQueue {
public:
    // kept threads stay for the whole run; at most limit run at once.
    ConnectionThreads(std::size_t kept, std::size_t limit, std::chrono::milliseconds idle);
    ~ConnectionThreads() override;
    ConnectionThreads(const ConnectionThreads &) = delete;
    ConnectionThreads &operator=(const ConnectionThreads &) = delete;

    void enqueue(std::function<void()> job) override;
    // Serves what was queued, then ends every thread.
    void shutdown() override;

private:
    void work();
    // Joins the threads that have ended; called without the mutex.
    void reap();

    const std::size_t _kept, _limit;
    const std::chrono::milliseconds _idle;
    std::mutex _mutex;
    std::condition_variable _ready, _ended;
    std::deque<std::function<void()>> _jobs;
    std::map<std::thread::id, std::thread> _threads;
    std::vector<std::thread> _finished;
    std::size_t _waiting = 0; // threads waiting for a job
    bool _stopping = false;
};

} // namespace devserver
