// The threads the development backend serves its connections on: a
// connection that finds every thread busy (idle keep-alive, a slow upload)
// gets one of its own up to the limit, and the extra threads end once idle.

#include "connection_threads.h"

#include <QDir>
#include <QTest>

#include <atomic>
#include <condition_variable>
#include <mutex>

using namespace devserver;
using namespace std::chrono_literals;

namespace {

// The threads this process runs now.
int threadsNow()
{
    return int(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

// Jobs that stay busy until released, as a held connection does.
struct HeldJobs {
    std::mutex mutex;
    std::condition_variable released;
    bool open = false;
    std::atomic<int> running{0};
    std::atomic<int> ended{0};

    std::function<void()> job()
    {
        return [this] {
            ++running;
            std::unique_lock lock(mutex);
            released.wait(lock, [this] { return open; });
            --running;
            ++ended;
        };
    }
    void release()
    {
        std::lock_guard lock(mutex);
        open = true;
        released.notify_all();
    }
};

} // namespace

class TestConnectionThreads : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Short jobs one after another leave the kept threads alone; held ones
    // each get a thread up to the limit, the one past it waits for
    // a thread to come free, and the extra threads end once idle.
    void busyThreadsGrowToTheLimitAndRetire()
    {
        const int before = threadsNow();
        HeldJobs held;
        {
            ConnectionThreads pool(2, 5, 200ms);
            QCOMPARE(threadsNow(), before + 2);

            std::atomic<int> quick{0};
            for (int i = 0; i < 20; ++i) {
                pool.enqueue([&quick] { ++quick; });
                QTRY_COMPARE_WITH_TIMEOUT(quick.load(), i + 1, 2000);
            }
            // A connection that came before the kept threads were waiting
            // may have had one of its own; it ends once idle.
            QTRY_COMPARE_WITH_TIMEOUT(threadsNow(), before + 2, 3000);

            for (int i = 0; i < 6; ++i)
                pool.enqueue(held.job());
            QTRY_COMPARE_WITH_TIMEOUT(held.running.load(), 5, 2000);
            QCOMPARE(threadsNow(), before + 5);
            // The sixth waits for a thread: the limit holds.
            QTest::qWait(100);
            QCOMPARE(held.running.load(), 5);

            held.release();
            QTRY_COMPARE_WITH_TIMEOUT(held.ended.load(), 6, 2000);
            QTRY_COMPARE_WITH_TIMEOUT(threadsNow(), before + 2, 3000);
            // What ended is joined by the next connection, which is served.
            pool.enqueue([&quick] { ++quick; });
            QTRY_COMPARE_WITH_TIMEOUT(quick.load(), 21, 2000);
        }
        QCOMPARE(threadsNow(), before);
    }

    // Shutting down serves what was queued first.
    void shutdownServesWhatWasQueued()
    {
        std::atomic<int> served{0};
        {
            ConnectionThreads pool(1, 1, 1000ms);
            HeldJobs held;
            pool.enqueue(held.job());
            QTRY_COMPARE_WITH_TIMEOUT(held.running.load(), 1, 2000);
            for (int i = 0; i < 3; ++i)
                pool.enqueue([&served] { ++served; });
            held.release();
            pool.shutdown();
        }
        QCOMPARE(served.load(), 3);
    }
};

QTEST_GUILESS_MAIN(TestConnectionThreads)
#include "tst_connection_threads.moc"
