#pragma once

#include <QObject>

#include <coroutine>

// One wake-up for a wait that several events can end (a dialog that finishes
// or is destroyed): connect each to fire(), end() or endAfterDestruction(),
// then `co_await latch.ended()`.
//
// fire() lets the waiting coroutine go on from the event loop, after whatever
// emitted the event has returned. end() lets it go on at once.
// endAfterDestruction() is for the `destroyed` signal of what the wait is on,
// which may come when no event loop runs again (a window closed at shutdown,
// the end of a test): the coroutine goes on from the event loop, or when the
// application object ends if none runs again, so a wait never stays
// suspended, and leaked, for ever. Not at once: a widget announces its
// destruction while guards on it (QPointer) still hold it, so code resumed
// then would find the half-destroyed widget alive. Code after such a wait
// checks that its owner still exists before touching it.
class OVSignalLatch : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    ~OVSignalLatch() override;

    void fire();
    void end();
    void endAfterDestruction();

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
