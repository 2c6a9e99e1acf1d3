#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include "utils/session.h"

#include <functional>
#include <optional>

class CommandBase;
class QAbstractButton;

// One press per user action on a button that writes. A fast backend answers
// between the two clicks of a double-click, so the command's own "one run at
// a time" cannot tell them apart: the guard drops the second press of the
// platform's double-click (two presses within the system's double-click
// interval) and every click while a guarded command runs. pressed() is the
// press that counts: connect the write to it, never to the button's clicked().
//
//   auto *guard = new OVWriteGuard(saveButton);
//   guard->setBusyCommands({vm->load, vm->store});
//   connect(guard, &OVWriteGuard::pressed, page, [vm] { vm->store->execute(); });
//
// A page holds what it read under one session (backend and account): once
// that session has ended, a press is refused and said, and nothing the page
// holds is written to the next backend or under the next account. A page
// that drops what it held at the end and works under the next session (a
// register list reads again, the admission wizard starts a new entry), or
// that checks its session itself, calls followSessions().
//
// A press that would store nothing new sends nothing: once the page has told
// the guard that its write was stored (stored()), a press while state() is
// what it was then is refused and said (kNoChangesText). A changed value
// makes a press count again; a failed or unknown write, and a load that
// replaces what the page shows, drop what was stored (forgetStored()).
//
// It never enables or disables the button: that stays the screen's choice.
class OVWriteGuard : public QObject {
    Q_OBJECT
public:
    // The guard is the button's child and goes with it.
    explicit OVWriteGuard(QAbstractButton *button);

    // Presses are dropped while any of these commands runs.
    void setBusyCommands(const QList<CommandBase *> &commands);
    // ... and while busy answers true.
    void setBusy(std::function<bool()> busy);
    bool isBusy() const;
    // The page keeps to the current session itself.
    OVWriteGuard *followSessions()
    {
        _followsSessions = true;
        return this;
    }

    // What a press would store, as bytes that differ when it differs.
    void setState(std::function<QByteArray()> state) { _state = std::move(state); }
    // The write of the last press was stored: the state now is what the
    // backend holds.
    void stored();
    // What the backend holds is no longer known to be the state taken.
    void forgetStored() { _stored.reset(); }
    // Whether a press now would store nothing new.
    bool storesNothingNew() const;

    static const QString kPageOfEndedSessionText;
    static const QString kNoChangesText;

    // The guard of a button, or null.
    static OVWriteGuard *of(const QAbstractButton *button);

Q_SIGNALS:
    void pressed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void clicked();

    QList<QPointer<CommandBase>> _commands;
    std::function<bool()> _busy;
    std::function<QByteArray()> _state;
    std::optional<QByteArray> _stored;
    SessionScope _scope;
    bool _followsSessions = false;
};

// Guards button and runs action on each press that counts, while context lives.
OVWriteGuard *ovGuardWrite(QAbstractButton *button, QObject *context, std::function<void()> action);
