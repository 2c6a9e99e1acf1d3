// A writer's mark ages on the machine's boot clock, not the wall clock: a
// clock stepped forward (time synchronisation, a machine waking) frees no
// write still on its way, one stepped back keeps no ended write held; a mark
// of another start of the machine, dated ahead, or naming a process no
// system can have, is no writer's. A request that left may land for its
// longest time since it left, whatever became of its writer.

#include "utils/boot_clock.h"
#include "utils/clock.h"
#include "utils/writer_mark.h"

#include "support/test_support.h"

#include <QCoreApplication>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>

#include <functional>

namespace {

constexpr qint64 kMinute = 60 * 1000;

// How the mark stands, and what happens to the clocks after it was made.
struct MarkRow {
    const char *name;
    // The mark as made now by a writer of this process; may change it.
    std::function<void(WriterMark &)> made = {};
    // The writer still runs when the mark is read.
    bool writerRuns = true;
    // Milliseconds the wall clock and the boot clock move after the mark.
    qint64 wallStep = 0;
    qint64 bootStep = 0;
    // The machine started again since, and has run this long.
    std::optional<qint64> restartedFor = {};
    bool live = true;
    bool mayStillLand = false;
};

const QList<MarkRow> &markRows()
{
    const qint64 life = WriterMark::lifeMs();
    const auto leftNow = [](WriterMark &m) { m = m.leaving(); };
    static const QList<MarkRow> rows{
        {"made now, its writer runs"},
        {"made now, its writer gone", {}, false, 0, 0, {}, false},
        {"the wall clock steps forward 8 minutes", {}, true, 8 * kMinute, 1000},
        {"the wall clock steps back an hour, 8 minutes pass", {}, true, -60 * kMinute, 8 * kMinute, {}, false},
        {"a minute before its life ends", {}, true, 0, life - kMinute},
        {"past its life", {}, true, 0, life + 1, {}, false},
        {"dated within the skew", [](WriterMark &m) { m.at += WriterMark::kSkewMs / 2; }},
        {"dated ten minutes ahead", [](WriterMark &m) { m.at += 10 * kMinute; }, true, 0, 0, {}, false},
        {"of another start of the machine", [](WriterMark &m) { m.boot = QStringLiteral("another start"); }, true, 0, 0, {},
         false},
        {"the machine started again", {}, true, 0, 0, kMinute, false},
        {"a process id past the system's range", [](WriterMark &m) { m.pid = (qint64(1) << 32) + 1; }, true, 0, 0, {}, false},
        {"no process id", [](WriterMark &m) { m.pid = 0; }, true, 0, 0, {}, false},
        {"written by an older client", [](WriterMark &m) { m.boot.clear(); }, true, 0, 0, {}, false},
        // A request that left may land until its longest time has passed
        // since it left, whether its writer lives or not.
        {"left, its writer gone", leftNow, false, 0, kMinute, {}, false, true},
        {"left, its writer gone, the wall clock an hour back", leftNow, false, -60 * kMinute, life - kMinute, {}, false, true},
        {"left, its time passed", leftNow, true, 8 * kMinute, life + 1, {}, false, false},
        {"left, the wall clock 8 minutes on", leftNow, false, 8 * kMinute, 1000, {}, false, true},
        {"left, the machine started again a minute ago", leftNow, false, 0, 0, kMinute, false, true},
        {"left, the machine started again long ago", leftNow, false, 0, 0, life + 1, false, false},
        {"left ten minutes ahead of the clock", [](WriterMark &m) { m = m.leaving(); m.left += 10 * kMinute; }, false, 0, 0, {},
         false, false},
    };
    return rows;
}

} // namespace

class TestWriterMark : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanup()
    {
        Clock::setOverride({});
        BootClock::setOverride({});
    }

    void agedOnTheBootClock_data()
    {
        QTest::addColumn<int>("row");
        for (int i = 0; i < markRows().size(); ++i)
            QTest::newRow(markRows()[i].name) << i;
    }
    void agedOnTheBootClock()
    {
        QFETCH(int, row);
        const MarkRow &r = markRows()[row];
        const QDateTime wall = QDateTime::currentDateTime();
        const BootTime boot = BootClock::system();
        Clock::setOverride([wall] { return wall; });
        BootClock::setOverride([boot] { return boot; });
        const QString writer = QStringLiteral("this window");
        WriterMarks::enter(writer);
        const auto left = qScopeGuard([&writer] { WriterMarks::leave(writer); });
        WriterMark mark = WriterMark::now(writer);
        if (r.made)
            r.made(mark);
        // Kept on disk and read back, as another window reads it.
        const Json kept = mark.toJson();
        mark = WriterMark::fromJson(&kept);
        if (!r.writerRuns)
            WriterMarks::leave(writer);
        Clock::setOverride([wall, step = r.wallStep] { return wall.addMSecs(step); });
        const BootTime later = r.restartedFor ? BootTime{QStringLiteral("the next start"), *r.restartedFor}
                                              : BootTime{boot.boot, boot.ms + r.bootStep};
        BootClock::setOverride([later] { return later; });
        QCOMPARE(mark.live(), r.live);
        QCOMPARE(mark.heldBy(QStringLiteral("another window")), r.live);
        QVERIFY(!mark.heldBy(writer));
        QCOMPARE(mark.mayStillLand(), r.mayStillLand);
        QCOMPARE(mark.landsInMs() > 0, r.mayStillLand);
    }

    // Another process's mark is live while that process runs, and not once
    // it has ended.
    void anotherProcessLivesOrNot_data()
    {
        QTest::addColumn<bool>("runs");
        QTest::newRow("it runs") << true;
        QTest::newRow("it has ended") << false;
    }
    void anotherProcessLivesOrNot()
    {
        QFETCH(bool, runs);
        QProcess other;
        other.start(QStringLiteral("sleep"), {QStringLiteral("30")});
        QVERIFY(other.waitForStarted());
        WriterMark mark = WriterMark::now(QStringLiteral("another window"));
        mark.pid = other.processId();
        if (!runs) {
            other.kill();
            QVERIFY(other.waitForFinished());
        }
        QCOMPARE(mark.live(), runs);
        if (runs) {
            other.kill();
            other.waitForFinished();
        }
    }
};

QTEST_GUILESS_MAIN(TestWriterMark)
#include "tst_writer_mark.moc"
