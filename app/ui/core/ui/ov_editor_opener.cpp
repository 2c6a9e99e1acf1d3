#include "ui/core/ui/ov_editor_opener.h"

#include "ui/core/ui/navigator.h"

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
    QWidget *pushed = ovPushEditor(context, page);
    if (!pushed || !nav)
        co_return;
    co_await nav->waitClosed(pushed);
    // Not when the navigator itself has gone: nothing is left to refresh.
    if (onClosed && nav)
        onClosed();
}
