#include "ui/core/ui/ov_editor_opener.h"

#include "models/legacy/navigation.h"
#include "ui/core/ui/navigator.h"
#include "ui/core/ui/windows/editor/ov_register_editor_page.h"
#include "utils/session.h"
#include "utils/signal_latch.h"

namespace {

// Completes once none of the commands runs (or is left).
QCoro::Task<> ovWritesEnded(QList<QPointer<CommandBase>> commands)
{
    for (const QPointer<CommandBase> &c : commands) {
        if (!c || !c->running())
            continue;
        OVSignalLatch latch;
        QObject::connect(c, &CommandBase::changed, &latch, [&latch, c] {
            if (!c || !c->running())
                latch.fire();
        });
        QObject::connect(c, &QObject::destroyed, &latch, &OVSignalLatch::endAfterDestruction);
        co_await latch.ended();
    }
}

} // namespace

QWidget *ovPushEditor(QWidget *context, const QString &routeKey, const std::function<QWidget *()> &make)
{
    return Screens::openScreen(context, routeKey, make);
}

QCoro::Task<> ovOpenEditor(QWidget *context, QString routeKey, std::function<QWidget *()> make,
                           std::function<void()> onClosed)
{
    const QPointer<Navigator> nav = Navigator::of(context);
    const SessionScope session;
    QWidget *pushed = ovPushEditor(context, routeKey, make);
    if (!pushed || !nav)
        co_return;
    const auto *editor = qobject_cast<const OVRegisterEditorPage *>(pushed);
    const QList<QPointer<CommandBase>> writes = editor ? editor->writeCommands() : QList<QPointer<CommandBase>>();
    co_await nav->waitClosed(pushed);
    // A page closed while it still wrote: the list is read again only once
    // the write has answered, so it shows what was stored.
    co_await ovWritesEnded(writes);
    // Not when the navigator itself has gone: nothing is left to refresh.
    // Nor once the session has ended (a sign-out closes the editor): the
    // list is the next session's to read.
    if (onClosed && nav && session.isCurrent())
        onClosed();
}
