#pragma once

#include <QObject>

#include <coroutine>

// One wake-up for a wait that several events can end (a dialog that finishes
// or is destroyed): connect each to fire() or end(), then
// `co_await latch.ended()`.
//
// fire() lets the waiting coroutine go on from the event loop, after whatever
// emitted the event has returned. end() lets it go on at once: for the
// destruction of what it waits on, which may come when no event loop runs
// again (a window closed at shutdown, the end of a test), so a wait never
// stays suspended, and leaked, for ever. Code after such a wait checks that
// its owner still exists before touching it.
class OVSignalLatch : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    void fire();
    void end();

    struct Ended {
        OVSignalLatch *latch;
        bool await_ready() const noexcept { return latch->_ended; }
        void await_suspend(std::coroutine_handle<> waiting) const noexcept { latch->_waiting = waiting; }
        void await_resume() const noexcept {}
    };
    Ended ended() { return Ended{this}; }

private:
    std::coroutine_handle<> _waiting;
    bool _ended = false;
};
