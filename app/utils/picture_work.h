#pragma once

#include "utils/image_decode.h"

#include <QFuture>
#include <QFutureWatcher>
#include <QImage>
#include <QSize>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <atomic>
#include <memory>
#include <utility>

// Every picture the client shows is decoded here, off the window's thread:
// on a few threads of their own, side by side as far as the decode's memory
// bound allows (kDecodeBytes is shared), each stopped at its time
// (utils/decode_deadline.h). The window keeps answering while they run; a
// place that shows a picture shows what stands for it until it lands (its
// spinner, its placeholder, the picture it had), and drops a result that
// came for a page it left or a picture it replaced.
//
// A widget holds a PictureWait and has the result delivered to it, queued to
// its own thread, only while it still waits for that one:
//
//     picture_work::deliver(this, _wait, picture_work::decodeShown(bytes, bound, mode, _wait.renew()),
//                           [this](const picture_work::Shown &shown) { ... });
//
// A coroutine awaits the future (QCoro takes a QFuture) and looks on its
// return whether its page is still there.

namespace picture_work {

// The decoders' threads: a few, however many the machine has.
QThreadPool &pool();

// What comes back for a picture shown.
struct Shown {
    QImage image;           // RGB32 or ARGB32_Premultiplied; null when refused
    PictureRefusal refusal; // why, when it was
    QSize full;             // the picture's own size, as shown; invalid when it has none
};

// The picture in bytes decoded at what shows it in bound (decodeImageAtSize),
// on the decoders' threads; shownNow is what they run.
QFuture<Shown> decodeShown(QByteArray bytes, QSize bound, Qt::AspectRatioMode mode, DecodeWanted wanted);
Shown shownNow(const QByteArray &bytes, QSize bound, Qt::AspectRatioMode mode, const DecodeWanted &wanted);

// Any other work with a picture (read a picked file, decode it, encode it
// again) on the decoders' threads. What it throws is kept for the awaiting
// place as Qt keeps it; a place that needs its message returns it instead.
template <typename Work>
auto run(Work work)
{
    return QtConcurrent::run(&pool(), std::move(work));
}

} // namespace picture_work

class PictureWait;

namespace picture_work {

// Calls done with what future gives, on owner's thread, once it is ready,
// unless owner went away or wait was renewed or dropped first.
template <typename T, typename Done>
void deliver(QObject *owner, PictureWait &wait, QFuture<T> future, Done done);

} // namespace picture_work

// The one decode a place waits for: renewing it drops the one before (its
// decode stops, its result is not shown), and so does the place going away.
class PictureWait {
public:
    PictureWait() = default;
    ~PictureWait() { drop(); }
    PictureWait(const PictureWait &) = delete;
    PictureWait &operator=(const PictureWait &) = delete;

    // A new decode waited for, the one before dropped.
    DecodeWanted renew();
    // The one waited for now; null when none.
    DecodeWanted current() const { return _current; }
    void drop();
    // Whether wanted is the decode still waited for.
    bool isCurrent(const DecodeWanted &wanted) const { return wanted && wanted == _current && wanted->load(); }
    bool waiting() const { return _current && _current->load(); }
    // The one waited for is done: nothing is waited for any more.
    void settle() { _current.reset(); }

private:
    std::shared_ptr<std::atomic_bool> _current;
};

template <typename T, typename Done>
void picture_work::deliver(QObject *owner, PictureWait &wait, QFuture<T> future, Done done)
{
    auto *watcher = new QFutureWatcher<T>(owner);
    const DecodeWanted wanted = wait.current();
    QObject::connect(watcher, &QFutureWatcherBase::finished, owner, [watcher, &wait, wanted, done = std::move(done)] {
        watcher->deleteLater();
        if (!wait.isCurrent(wanted))
            return;
        wait.settle();
        done(watcher->result());
    });
    watcher->setFuture(std::move(future));
}
