/*
 * Tests commands that run a coroutine action, in a plain form and in one where the newest argument
 * wins, and then the errors a failing step leaves behind. A command test hands over a lambda,
 * starts it with execute(), and compares running(), result() and the changed signals with what the
 * run should have done. Where a run must be looked at halfway, a timer or latch holds the action
 * open, and the task from execute() is kept and awaited later. The closing tests use no command:
 * they turn thrown values into an Error and follow its stack trace through copies.
 */
#include "services/core/service_core.h"
#include "utils/stack_trace.h"
#include "support/test_support.h"
#include "utils/command.h"
#include "utils/signal_latch.h"

#include <QTimer>
#include <QTest>
#include <qcorotimer.h>

#include <map>
#include <memory>
#include <stdexcept>

namespace {

// An action that finishes when the test says so.
struct Gate {
    // waitForTimeout() does not suspend on a timer that is not running. Start the timer before the
    // action, or the action passes straight through.
    QTimer timer;
    int started = 0;
    Gate() { timer.setSingleShot(true); }
    QCoro::Task<> wait()
    {
        // Counted before the wait, so a run that has not finished already shows as started.
        ++started;
        co_await qCoro(timer).waitForTimeout();
    }
};

// What a failing step throws.
enum class Thrown { Failure, StdException, Other };

// Callers cast a test column's int to Thrown. The 42 covers a thrown value that is not a
// std::exception.
[[noreturn]] void fail(Thrown what)
{
    switch (what) {
    case Thrown::Failure: throw OVFailure(FailureKind::Format, QStringLiteral("The reply is not valid JSON"));
    case Thrown::StdException: throw std::runtime_error("bad step");
    case Thrown::Other: throw 42;
    }
    // Reached only by a value outside the enum, where returning would break the noreturn promise.
    throw 0;
}

// Actions that each finish, from the event loop, when the test releases
// their argument.
struct Releases {
    std::map<int, std::unique_ptr<OVSignalLatch>> latches;
    OVSignalLatch *of(int x)
    {
        // The lookup inserts an empty pointer for a new x, so the action and the test share one
        // latch whichever asks first. The map owns it, and the returned pointer stays good as long
        // as this struct lives.
        auto &l = latches[x];
        if (!l)
            l = std::make_unique<OVSignalLatch>();
        return l.get();
    }
};

} // namespace

// QCoro tasks start at once: execute() runs the action up to its first real suspension before it
// returns. The checks placed straight after execute() depend on that.
class TestCommand : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void secondStartWhileRunningIsIgnored()
    {
        Gate gate;
        gate.timer.setInterval(20);
        Command1<int, int> command([&gate](int x) -> QCoro::Task<Result<int>> {
            co_await gate.wait();
            co_return makeOk(x);
        });
        int notifications = 0;
        connect(&command, &CommandBase::changed, [&] { ++notifications; });
        gate.timer.start();
        auto first = command.execute(1);
        QVERIFY(command.running());
        QCOMPARE(notifications, 1);
        auto second = command.execute(2); // ignored, with its argument
        QCOMPARE(notifications, 1);
        // The ignored start still returns a task that has to end, or this await would hang.
        await(std::move(second));
        await(std::move(first));
        QCOMPARE(gate.started, 1);
        QVERIFY(!command.running());
        // One signal for the start of run 1 and one for its end.
        QCOMPARE(notifications, 2);
        QVERIFY(command.result().has_value());
        QCOMPARE(command.result()->value(), 1);
    }

    void newestArgumentWins_data()
    {
        QTest::addColumn<bool>("olderEndsFirst");
        QTest::newRow("the older reply comes last") << false;
        QTest::newRow("the older reply comes first") << true;
    }
    // 1 is started, started again (joined), then 2 is started before 1
    // answers: 2 leaves at once, and 1's reply, whenever it comes, is
    // dropped without a signal.
    void newestArgumentWins()
    {
        QFETCH(bool, olderEndsFirst);
        Releases releases;
        std::map<int, int> started;
        std::map<int, bool> currentAtEnd;
        // current() is asked after the wait, so it tells whether this run is still the wanted one
        // when its reply arrives.
        LatestCommand1<int, int> command([&](int x, std::function<bool()> current) -> QCoro::Task<Result<int>> {
            ++started[x];
            co_await releases.of(x)->ended();
            currentAtEnd[x] = current();
            co_return makeOk(x);
        });
        QList<bool> runningSeen;
        connect(&command, &CommandBase::changed, [&] { runningSeen.append(command.running()); });
        auto first = command.execute(1);
        auto joined = command.execute(1);
        auto second = command.execute(2);
        QCOMPARE(started, (std::map<int, int>{{1, 1}, {2, 1}}));
        // No latch has fired yet, so this can return only because 2 replaced the run it had
        // joined.
        await(std::move(joined));
        QVERIFY(command.running());
        if (olderEndsFirst) {
            releases.of(1)->fire();
            await(std::move(first));
            QVERIFY(command.running());
            QVERIFY(!command.result().has_value());
        }
        releases.of(2)->fire();
        await(std::move(second));
        if (!olderEndsFirst) {
            // Run 1 has to be released in this order too: its late reply must leave result 2 in
            // place, and currentAtEnd gets its entry for 1 only when the action resumes.
            releases.of(1)->fire();
            await(std::move(first));
        }
        QVERIFY(!command.running());
        QCOMPARE(command.result()->value(), 2);
        // The start of 1, the start of 2 and the end of 2. The joined start and the end of 1 add
        // no entry.
        QCOMPARE(runningSeen, (QList<bool>{true, true, false}));
        QCOMPARE(currentAtEnd, (std::map<int, bool>{{1, false}, {2, true}}));
    }

    // A start with the argument in flight starts nothing: it waits for that
    // run and goes on once it has ended (answered or thrown), or once a newer
    // run has replaced it.
    void joinedStartAwaitsTheRunInFlight_data()
    {
        QTest::addColumn<QString>("end");
        QTest::newRow("the run answers") << "answers";
        QTest::newRow("the run throws") << "throws";
        QTest::newRow("a newer run replaces it") << "replaced";
        QTest::newRow("the command goes") << "destroyed";
    }
    void joinedStartAwaitsTheRunInFlight()
    {
        QFETCH(QString, end);
        Releases releases;
        std::map<int, int> started;
        // Held by pointer so that one row can destroy the command while its run is suspended.
        auto command = std::make_unique<LatestCommand1<int, int>>(
            [&](int x, std::function<bool()>) -> QCoro::Task<Result<int>> {
                ++started[x];
                co_await releases.of(x)->ended();
                if (x == 1 && end == QLatin1String("throws"))
                    throw std::runtime_error("bad step");
                co_return makeOk(x);
            });
        LatestCommand1<int, int> *const seen = command.get();
        // What the joined start finds when it goes on: (running, result) of the command.
        std::optional<std::pair<bool, int>> back;
        // The coroutine reaches its captures through this lambda after it resumes, so the lambda
        // has a name and outlives the task. The joined task is a by-value parameter and lives in
        // the coroutine's own frame.
        auto watch = [&](QCoro::Task<> joined) -> QCoro::Task<> {
            co_await std::move(joined);
            // reset() empties the unique_ptr before it deletes the command, so this test of
            // command guards seen even if the joined start resumes inside the destructor. -1 means
            // no result.
            back.emplace(command && seen->running(), command && seen->result() ? seen->result()->value() : -1);
        };
        // Swallows the error of the "throws" row, so that awaiting the first start at the end does
        // not abort the test.
        const auto quietly = [](QCoro::Task<> run) -> QCoro::Task<> {
            try {
                co_await std::move(run);
            } catch (const std::runtime_error &) {
            }
        };
        auto first = quietly(command->execute(1));
        auto joined = watch(command->execute(1));
        // Gives a joined start that wrongly waits for nothing the chance to go on and be caught by
        // the next check.
        QCoreApplication::processEvents();
        QVERIFY2(!back, "the joined start went on while its run was in flight");
        QCOMPARE(started, (std::map<int, int>{{1, 1}}));

        std::optional<QCoro::Task<>> newer;
        if (end == QLatin1String("replaced"))
            newer.emplace(command->execute(2));
        else if (end == QLatin1String("destroyed"))
            command.reset();
        else
            releases.of(1)->fire();
        // In the "replaced" and "destroyed" rows latch 1 is still closed here, so the joined start
        // must be let go without an answer from its run.
        await(std::move(joined));
        QVERIFY(back);
        if (end == QLatin1String("answers")) {
            QCOMPARE(*back, std::make_pair(false, 1));
        } else if (end == QLatin1String("throws")) {
            // The exception belongs to the first caller. Had the joined start thrown it too, the
            // await above would have failed before this point.
            QCOMPARE(*back, std::make_pair(false, -1));
        } else if (end == QLatin1String("replaced")) {
            QCOMPARE(*back, std::make_pair(true, -1)); // 2 runs, not yet answered
            QCOMPARE(started, (std::map<int, int>{{1, 1}, {2, 1}}));
            releases.of(2)->fire();
            await(std::move(*newer));
            QCOMPARE(command->result()->value(), 2);
        } else {
            QCOMPARE(*back, std::make_pair(false, -1));
        }
        // Run 1 is still suspended in the "replaced" and "destroyed" rows and needs this to
        // finish. In the other two rows the latch has fired already.
        releases.of(1)->fire();
        await(std::move(first));
        QCOMPARE(started[1], 1);
    }

    void errorResultIsStored()
    {
        // An error that is returned, not thrown, counts as an answer and is stored like a value.
        // The action never suspends, yet both signals are still expected.
        Command0<Unit> command([]() -> QCoro::Task<Result<Unit>> {
            co_return Result<Unit>(Error(FailureKind::Status, "Hosp API response: 412", 412));
        });
        QList<bool> runningSeen;
        connect(&command, &CommandBase::changed, [&] { runningSeen.append(command.running()); });
        await(command.execute());
        QCOMPARE(runningSeen, (QList<bool>{true, false}));
        QVERIFY(command.result()->isError());
        QVERIFY(command.result()->errorText().contains("412"));
        QCOMPARE(command.result()->error().status(), std::optional<int>(412));
    }

    void throwingActionLeavesNoResultAndReachesCaller()
    {
        Command0<int> command([]() -> QCoro::Task<Result<int>> {
            throw std::runtime_error("broken step");
            // Never reached, but it makes the lambda a coroutine. Without it the exception would
            // leave the call itself and not travel through the task.
            co_return makeOk(1);
        });
        QList<bool> runningSeen;
        connect(&command, &CommandBase::changed, [&] { runningSeen.append(command.running()); });
        bool caught = false;
        try {
            await(command.execute());
        } catch (const std::runtime_error &e) {
            caught = QString(e.what()) == "broken step";
        }
        QVERIFY(caught);
        QCOMPARE(runningSeen, (QList<bool>{true, false}));
        QVERIFY(!command.result().has_value());
        QVERIFY(!command.running());
    }

    void clearResultDuringRun()
    {
        Gate gate;
        gate.timer.setInterval(20);
        Command0<int> command([&gate]() -> QCoro::Task<Result<int>> {
            co_await gate.wait();
            co_return makeOk(7);
        });
        // The timer is not running yet, so this run ends without waiting.
        await(command.execute()); // first run leaves a result
        QVERIFY(command.result().has_value());
        gate.timer.start();
        auto run = command.execute();
        // Clearing drops the old result but does not cancel the run, which later stores its own 7.
        command.clearResult();
        QVERIFY(!command.result().has_value());
        QVERIFY(command.running());
        await(std::move(run));
        QCOMPARE(command.result()->value(), 7);
    }

    void destroyedWhileRunningDoesNotCrash()
    {
        Gate gate;
        gate.timer.setInterval(20);
        auto *command = new Command0<int>([&gate]() -> QCoro::Task<Result<int>> {
            co_await gate.wait();
            co_return makeOk(1);
        });
        gate.timer.start();
        auto run = command->execute();
        // The gate is a local of the test, so the suspended action still has its timer after the
        // command is gone.
        delete command;
        // The run finishes without touching the freed command.
        await(std::move(run));
        QCOMPARE(gate.started, 1);
        // The timer has run out, so the task waited for the action and was not cut short by the
        // deletion.
        QVERIFY(!gate.timer.isActive());
    }

    // A failure caught at the boundary carries the stack of where it was
    // caught, for the detail views that show it; the copies a Result makes on
    // the way there keep it.
    void caughtFailureCarriesItsStackTrace_data()
    {
        QTest::addColumn<int>("thrown");
        QTest::addColumn<bool>("throughService");
        // Three kinds of thrown value on two routes give six rows.
        for (const bool service : {false, true}) {
            const char *where = service ? "through a service" : "caught here";
            QTest::addRow("failure, %s", where) << int(Thrown::Failure) << service;
            QTest::addRow("std::exception, %s", where) << int(Thrown::StdException) << service;
            QTest::addRow("anything else, %s", where) << int(Thrown::Other) << service;
        }
    }
    void caughtFailureCarriesItsStackTrace()
    {
        QFETCH(int, thrown);
        QFETCH(bool, throughService);
        Error error;
        if (throughService) {
            // The closure is a temporary that lives to the end of this statement, and the await
            // inside the statement keeps the captured value valid for the whole run.
            const Result<int> r = await(service::guarded<int>([thrown]() -> QCoro::Task<int> {
                fail(Thrown(thrown));
                co_return 0;
            }));
            QVERIFY(r.isError());
            error = r.error();
        } else {
            try {
                fail(Thrown(thrown));
            } catch (...) {
                // Has to be called inside the handler, since there is no current exception outside
                // it.
                error = Error::fromCurrentException();
            }
        }
        const QString trace = error.stackTrace();
        // Frames of this program, the test library and Qt below the catch.
        QVERIFY2(trace.count(QLatin1Char('\n')) >= 3, qPrintable(trace));
        QVERIFY2(trace.contains(QLatin1String("tst_command")), qPrintable(trace));
        const Result<int> copied(error);
        // Two copies are made here, the error into a Result and that Result into another, and the
        // trace must come through both unchanged.
        QCOMPARE(Result<int>(copied).error().stackTrace(), trace);
    }

    // An error the code builds itself keeps the trace it was given.
    void builtErrorKeepsItsTrace()
    {
        const QString here = currentStackTrace();
        QVERIFY(!here.isEmpty());
        QCOMPARE(Error(FailureKind::Format, QStringLiteral("refused"), std::nullopt, here).stackTrace(), here);
        // Without the fourth argument the trace stays empty: the constructor does not take one by
        // itself.
        QCOMPARE(Error(FailureKind::Format, QStringLiteral("refused")).stackTrace(), QString());
    }
};

QTEST_GUILESS_MAIN(TestCommand)
#include "tst_command.moc"
