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
