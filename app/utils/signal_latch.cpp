#include "utils/signal_latch.h"

#include <utility>

void OVSignalLatch::fire()
{
    // Dropped with the latch if the wait has ended some other way by then.
    QMetaObject::invokeMethod(this, &OVSignalLatch::end, Qt::QueuedConnection);
}

void OVSignalLatch::end()
{
    if (_ended)
        return;
    _ended = true;
    // The latch usually lives in the waiting coroutine's frame, which may be
    // gone once it has run on: nothing here touches the latch after this.
    if (const std::coroutine_handle<> waiting = std::exchange(_waiting, nullptr))
        waiting.resume();
}

#include "moc_signal_latch.cpp"
