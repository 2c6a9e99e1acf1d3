#pragma once

#include "utils/result.h"
#include "utils/signal_latch.h"

#include <QObject>
#include <QPointer>
#include <qcorotask.h>

#include <functional>
#include <optional>
#include <utility>

// The change-notifying part of every command. Templates cannot carry signals,
// so the signal lives here.
class CommandBase : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    bool running() const { return _running; }
    // The failure the last run ended with; null while none has ended, while
    // one runs, and after a run that ended well.
    virtual const Error *failure() const { return nullptr; }

Q_SIGNALS:
    // Emitted when a run starts, when it ends and on clearResult.
    void changed();

protected:
    bool _running = false;
};

// A command with a result type T. One run at a time: a start while running is
// ignored.
template <typename T>
class Command : public CommandBase {
public:
    using CommandBase::CommandBase;

    const std::optional<Result<T>> &result() const { return _result; }
    const Error *failure() const override { return _result && _result->isError() ? &_result->error() : nullptr; }

    void clearResult()
    {
        _result.reset();
        Q_EMIT changed();
    }

protected:
    // The single run step. The action is started and awaited; a throw leaves
    // the command idle without a result and passes on to whoever awaits.
    QCoro::Task<> _execute(std::function<QCoro::Task<Result<T>>()> action)
    {
        if (_running)
            co_return;
        _running = true;
        _result.reset();
        Q_EMIT changed();

        QPointer<Command> self(this);
        std::optional<Result<T>> outcome;
        try {
            Result<T> r = co_await action();
            outcome.emplace(std::move(r));
        } catch (...) {
            if (self) {
                _running = false;
                Q_EMIT changed();
            }
            throw;
        }
        if (!self)
            co_return;
        _result = std::move(outcome);
        _running = false;
        Q_EMIT changed();
    }

    std::optional<Result<T>> _result;
};

template <typename T>
class Command0 : public Command<T> {
public:
    using Action = std::function<QCoro::Task<Result<T>>()>;

    explicit Command0(Action action, QObject *parent = nullptr) : Command<T>(parent), _action(std::move(action)) {}

    QCoro::Task<> execute() { return this->_execute(_action); }

private:
    Action _action;
};

template <typename T, typename A>
class Command1 : public Command<T> {
public:
    using Action = std::function<QCoro::Task<Result<T>>(A)>;

    explicit Command1(Action action, QObject *parent = nullptr) : Command<T>(parent), _action(std::move(action)) {}

    // The argument is captured now; a call while running drops it.
    QCoro::Task<> execute(A argument)
    {
        auto action = _action;
        return this->_execute([action, argument = std::move(argument)]() { return action(argument); });
    }

private:
    Action _action;
};

// A Command1 for a load the user may redirect before it answers (open another
// record while one loads): a start with another argument while a run is in
// flight starts at once instead of waiting; the earlier run ends quietly,
// its result dropped and no signal emitted. A start with the argument in
// flight joins that run: it starts nothing and returns when that run ends
// (its result stored), or when a newer run replaces it. The action is told
// through current() whether its run is still the newest, and keeps whatever
// state it writes to that run.
template <typename T, typename A>
class LatestCommand1 : public Command<T> {
public:
    using Current = std::function<bool()>;
    using Action = std::function<QCoro::Task<Result<T>>(A, Current)>;

    explicit LatestCommand1(Action action, QObject *parent = nullptr) : Command<T>(parent), _action(std::move(action)) {}

    // A wait that joined a run goes on once the command is gone, from the
    // event loop, and must not touch it then.
    ~LatestCommand1() override
    {
        for (const QPointer<OVSignalLatch> &joined : std::exchange(_joined, {}))
            if (joined)
                joined->endAfterDestruction();
    }

    QCoro::Task<> execute(A argument)
    {
        if (this->_running && _argument == argument) {
            OVSignalLatch joined;
            _joined.append(&joined);
            co_await joined.ended();
            co_return;
        }
        _argument = argument;
        co_await run(++_generation, std::move(argument));
    }

private:
    // The runs that joined the one in flight go on, from the event loop.
    void releaseJoined()
    {
        for (const QPointer<OVSignalLatch> &joined : std::exchange(_joined, {}))
            if (joined)
                joined->fire();
    }

    QCoro::Task<> run(quint64 generation, A argument)
    {
        releaseJoined(); // a newer run replaces the one they joined
        this->_running = true;
        this->_result.reset();
        Q_EMIT this->changed();

        QPointer<LatestCommand1> self(this);
        const Current current = [self, generation] { return self && self->_generation == generation; };
        const Action action = _action;
        std::optional<Result<T>> outcome;
        try {
            Result<T> r = co_await action(std::move(argument), current);
            outcome.emplace(std::move(r));
        } catch (...) {
            if (current()) {
                this->_running = false;
                Q_EMIT this->changed();
                releaseJoined();
            }
            throw;
        }
        if (!current())
            co_return;
        this->_result = std::move(outcome);
        this->_running = false;
        Q_EMIT this->changed();
        releaseJoined();
    }

    Action _action;
    A _argument{};
    quint64 _generation = 0;
    QList<QPointer<OVSignalLatch>> _joined;
};
