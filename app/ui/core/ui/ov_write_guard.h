#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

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
};

// Guards button and runs action on each press that counts, while context lives.
OVWriteGuard *ovGuardWrite(QAbstractButton *button, QObject *context, std::function<void()> action);
