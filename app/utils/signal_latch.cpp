#include "utils/signal_latch.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSet>

#include <utility>

namespace {

// Latches whose wait ends once a destruction is over; ended from the event
// loop, or by the application object's end if no event loop runs again.
QSet<OVSignalLatch *> &pendingEnds()
{
    static QSet<OVSignalLatch *> latches;
    return latches;
}

void endPending()
{
    // Each ending may run code that ends or destroys other latches.
    while (!pendingEnds().isEmpty()) {
        OVSignalLatch *latch = *pendingEnds().cbegin();
        pendingEnds().remove(latch);
        latch->end();
    }
}

} // namespace

OVSignalLatch::~OVSignalLatch()
{
    pendingEnds().remove(this);
}

void OVSignalLatch::fire()
{
    // Dropped with the latch if the wait has ended some other way by then.
    QMetaObject::invokeMethod(this, &OVSignalLatch::end, Qt::QueuedConnection);
}

void OVSignalLatch::endAfterDestruction()
{
    QCoreApplication *app = QCoreApplication::instance();
    if (_ended || pendingEnds().contains(this))
        return;
    if (!app) {
        end();
        return;
    }
    // Post routines run once per application object.
    static QPointer<QCoreApplication> flushedBy;
    if (flushedBy != app) {
        qAddPostRoutine(&endPending);
        flushedBy = app;
    }
    pendingEnds().insert(this);
    QMetaObject::invokeMethod(this, [this] {
        if (pendingEnds().remove(this))
            end();
    }, Qt::QueuedConnection);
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
