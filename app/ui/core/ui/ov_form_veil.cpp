/*
 * Works out the busy state afresh from all the commands at each change instead of counting starts
 * and ends, so overlapping commands share one veil until the last has finished.
 */
#include "ui/core/ui/ov_form_veil.h"

#include "ui/core/ui/ov_progress.h"
#include "ui/core/ui/ov_veil.h"
#include "utils/command.h"

#include <QVBoxLayout>

OVFormVeil::OVFormVeil(QWidget *target, QList<CommandBase *> commands) : QObject(target), _target(target)
{
    for (CommandBase *c : commands) {
        _commands << c;
        connect(c, &CommandBase::changed, this, &OVFormVeil::refresh);
    }
    // A command may already be running by now.
    refresh();
}

QWidget *OVFormVeil::veil() const { return _veil; }

void OVFormVeil::refresh()
{
    bool busy = false;
    for (const auto &c : std::as_const(_commands))
        busy = busy || (c && c->running());
    if (busy && !_veil && _target) {
        _veil = OVBusyOpacity::cover(_target, kOpacity);
        auto *lay = new QVBoxLayout(_veil);
        lay->addWidget(new OVLoadingIndicator(_veil));
        _veil->show();
        _veil->raise();
    } else if (!busy && _veil) {
        _veil->hide();
        _veil->deleteLater();
        // Cleared at once, so a new run can build its own veil before the old one is deleted.
        _veil = nullptr;
    }
}

#include "moc_ov_form_veil.cpp"
