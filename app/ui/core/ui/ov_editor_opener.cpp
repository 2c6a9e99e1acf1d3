#include "ui/core/ui/ov_editor_opener.h"

#include "ui/core/ui/navigator.h"
#include "ui/core/ui/windows/editor/ov_register_editor_page.h"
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

QWidget *ovPushEditor(QWidget *context, QWidget *page)
{
    Navigator *nav = Navigator::of(context);
    if (!nav) {
        delete page;
        return nullptr;
    }
    nav->push(page);
    return page;
}

QCoro::Task<> ovOpenEditor(QWidget *context, QWidget *page, std::function<void()> onClosed)
{
    const QPointer<Navigator> nav = Navigator::of(context);
    const auto *editor = qobject_cast<const OVRegisterEditorPage *>(page);
    const QList<QPointer<CommandBase>> writes = editor ? editor->writeCommands() : QList<QPointer<CommandBase>>();
    QWidget *pushed = ovPushEditor(context, page);
    if (!pushed || !nav)
        co_return;
    co_await nav->waitClosed(pushed);
    // A page closed while it still wrote: the list is read again only once
    // the write has answered, so it shows what was stored.
    co_await ovWritesEnded(writes);
    // Not when the navigator itself has gone: nothing is left to refresh.
    if (onClosed && nav)
        onClosed();
}

QWidget *ovPushNewEditor(QWidget *context, const std::function<QWidget *()> &make)
{
    if (!Navigator::of(context))
        return nullptr;
    return ovPushEditor(context, make());
}

QCoro::Task<> ovOpenNewEditor(QWidget *context, std::function<QWidget *()> make, std::function<void()> onClosed)
{
    if (!Navigator::of(context))
        co_return;
    QWidget *page = make();
    co_await ovOpenEditor(context, page, std::move(onClosed));
}
