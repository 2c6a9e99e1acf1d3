#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class CommandBase;
class OVBusyOpacity;
class QWidget;

// The veil of an editor's form: black at 45 % with the loading indicator over
// target while any of the commands runs, gone when none does. The page's
// toolbar stays usable because only target is covered.
class OVFormVeil : public QObject {
    Q_OBJECT
public:
    OVFormVeil(QWidget *target, QList<CommandBase *> commands);

    // The veil while shown, else null.
    QWidget *veil() const;
    // Follows the commands' running flags; they call it themselves.
    void refresh();

    static constexpr qreal kOpacity = 0.45;

private:
    QPointer<QWidget> _target;
    QList<QPointer<CommandBase>> _commands;
    QPointer<OVBusyOpacity> _veil;
};
