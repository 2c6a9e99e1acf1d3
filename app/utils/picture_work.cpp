#include "utils/picture_work.h"

#include "utils/decode_deadline.h"

#include <QCoreApplication>
#include <QThread>

#include <new>

namespace picture_work {

QThreadPool &pool()
{
    // Two at least, so that an avatar need not wait for a large scan; at most
    // four, however many cores: the memory bound is what keeps them apart.
    static QThreadPool *threads = [] {
        auto *made = new QThreadPool;
        made->setMaxThreadCount(qBound(2, QThread::idealThreadCount() / 2, 4));
        // A decode's libraries keep their tables on the stack.
        made->setStackSize(8 << 20);
        // The application ending stops what runs, before anything a decode
        // uses is gone.
        qAddPostRoutine([] {
            DecodeDeadline::stopAll();
            threads->clear();
            threads->waitForDone();
        });
        return made;
    }();
    return *threads;
}

Shown shownNow(const QByteArray &bytes, QSize bound, Qt::AspectRatioMode mode, const DecodeWanted &wanted)
{
    Shown shown;
    try {
        shown.image = decodeImageAtSize(bytes, bound, mode, &shown.refusal, wanted);
    } catch (const std::bad_alloc &) {
        // The system had less than the plan: as if the plan had not fit.
        shown.image = QImage();
        shown.refusal = {PictureRefusal::Why::TooCostly, PictureRefusal::Cost::Memory, imageSizeOf(bytes), {}};
        shown.refusal.text = previewLeftOutText(shown.refusal);
    }
    shown.full = shown.refusal.size;
    return shown;
}

QFuture<Shown> decodeShown(QByteArray bytes, QSize bound, Qt::AspectRatioMode mode, DecodeWanted wanted)
{
    return run([bytes = std::move(bytes), bound, mode, wanted = std::move(wanted)] { return shownNow(bytes, bound, mode, wanted); });
}

} // namespace picture_work

DecodeWanted PictureWait::renew()
{
    drop();
    _current = std::make_shared<std::atomic_bool>(true);
    return _current;
}

void PictureWait::drop()
{
    if (_current)
        _current->store(false);
    _current.reset();
}
