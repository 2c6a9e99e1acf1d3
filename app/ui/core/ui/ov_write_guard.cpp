#include "ui/core/ui/ov_write_guard.h"

#include "utils/command.h"
#include "utils/snackbar_service.h"

#include <QAbstractButton>
#include <QMouseEvent>

OVWriteGuard::OVWriteGuard(QAbstractButton *button) : QObject(button)
{
    button->installEventFilter(this);
    connect(button, &QAbstractButton::clicked, this, &OVWriteGuard::clicked);
}

void OVWriteGuard::setBusyCommands(const QList<CommandBase *> &commands)
{
    _commands.clear();
    for (CommandBase *c : commands)
        _commands << c;
}

void OVWriteGuard::setBusy(std::function<bool()> busy) { _busy = std::move(busy); }

bool OVWriteGuard::isBusy() const
{
    for (const QPointer<CommandBase> &c : _commands)
        if (c && c->running())
            return true;
    return _busy && _busy();
}

OVWriteGuard *OVWriteGuard::of(const QAbstractButton *button)
{
    return button ? button->findChild<OVWriteGuard *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

bool OVWriteGuard::eventFilter(QObject *watched, QEvent *event)
{
    // The second press of a double-click never reaches the button, so its
    // release clicks nothing (it may land on a button that has just taken the
    // place of the first one). Widgets get it as the double-click event; a
    // press the platform marks as making one stands for it elsewhere.
    if (event->type() == QEvent::MouseButtonDblClick)
        return true;
    if (event->type() == QEvent::MouseButtonPress
        && static_cast<QMouseEvent *>(event)->flags().testFlag(Qt::MouseEventCreatedDoubleClick))
        return true;
    return QObject::eventFilter(watched, event);
}

const QString OVWriteGuard::kPageOfEndedSessionText = QStringLiteral(
    "Η σύνδεση ή το περιβάλλον εργασίας άλλαξε: η σελίδα δείχνει στοιχεία της προηγούμενης σύνδεσης. "
    "Δεν στάλθηκε τίποτα· ανοίξτε τη σελίδα ξανά.");

const QString OVWriteGuard::kNoChangesText = QStringLiteral("Δεν υπάρχουν αλλαγές για αποθήκευση.");

void OVWriteGuard::stored()
{
    if (_state)
        _stored = _state();
}

bool OVWriteGuard::storesNothingNew() const { return _stored && _state && _state() == *_stored; }

void OVWriteGuard::clicked()
{
    if (isBusy())
        return;
    if (!_followsSessions && !_scope.isCurrent()) {
        SnackbarService::show(kPageOfEndedSessionText);
        return;
    }
    // A third click of a hurried user, after the first one's write was stored.
    if (storesNothingNew()) {
        SnackbarService::show(kNoChangesText);
        return;
    }
    Q_EMIT pressed();
}

OVWriteGuard *ovGuardWrite(QAbstractButton *button, QObject *context, std::function<void()> action)
{
    auto *guard = new OVWriteGuard(button);
    QObject::connect(guard, &OVWriteGuard::pressed, context, std::move(action));
    return guard;
}

#include "moc_ov_write_guard.cpp"
