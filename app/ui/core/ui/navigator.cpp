#include "ui/core/ui/navigator.h"

#include "ui/core/ui/ui_host.h"
#include "utils/signal_latch.h"

#include <QApplication>

namespace {

const char *const kClosed = "ovClosed";

// A page's say in its own closing, kept as its child.
class CloseHold : public QObject {
public:
    CloseHold(QWidget *page, std::function<bool()> hold) : QObject(page), _hold(std::move(hold))
    {
        setObjectName(QStringLiteral("ovCloseHold"));
    }
    bool holds() const { return _hold(); }

private:
    std::function<bool()> _hold;
};

bool closeHeld(const QWidget *page)
{
    if (!page)
        return false;
    const auto *hold = dynamic_cast<const CloseHold *>(
        page->findChild<QObject *>(QStringLiteral("ovCloseHold"), Qt::FindDirectChildrenOnly));
    return hold && hold->holds();
}

} // namespace

Navigator::Navigator(QStackedWidget *stack) : QObject(stack), _stack(stack) {}

QWidget *Navigator::current() const { return _pages.isEmpty() ? nullptr : _pages.last().data(); }

int Navigator::depth() const { return int(_pages.size()); }

int Navigator::indexOf(const QWidget *page) const
{
    for (int i = 0; i < _pages.size(); ++i)
        if (_pages.at(i) == page)
            return i;
    return -1;
}

QWidget *Navigator::pageOf(const QWidget *w) const
{
    for (const QWidget *p = w; p; p = p->parentWidget())
        if (indexOf(p) >= 0)
            return const_cast<QWidget *>(p);
    return nullptr;
}

void Navigator::push(QWidget *page)
{
    if (!page)
        return;
    _pages.append(page);
    _stack->addWidget(page);
    _stack->setCurrentWidget(page);
    Q_EMIT pushed(page);
}

void Navigator::closeTop()
{
    QPointer<QWidget> page = _pages.takeLast();
    if (!page)
        return;
    page->setProperty(kClosed, true);
    _stack->removeWidget(page);
    page->hide();
    if (QWidget *top = current()) {
        _stack->setCurrentWidget(top);
        landFocus(top);
    }
    Q_EMIT closed(page);
    if (page)
        page->deleteLater();
}

// The page shown again takes the keyboard focus itself (its focus proxy, when
// it names its first useful control): hiding the focused page would otherwise
// hand focus to whatever comes next in the window's chain, such as sign-out.
void Navigator::landFocus(QWidget *page)
{
    QWidget *focused = QApplication::focusWidget();
    if (focused && page->isAncestorOf(focused) && focused->isVisible())
        return;
    page->setFocus(Qt::OtherFocusReason);
}

bool Navigator::pop()
{
    if (!canPop())
        return false;
    closeTop();
    return true;
}

bool Navigator::close(QWidget *page)
{
    const qsizetype at = _pages.indexOf(page);
    if (at < 0)
        return false;
    for (qsizetype i = _pages.size() - 1; i >= at; --i)
        if (closeHeld(_pages.at(i)))
            return false;
    while (_pages.size() > at)
        closeTop();
    return true;
}

void Navigator::setCloseHold(QWidget *page, std::function<bool()> hold)
{
    delete page->findChild<QObject *>(QStringLiteral("ovCloseHold"), Qt::FindDirectChildrenOnly);
    new CloseHold(page, std::move(hold));
}

void Navigator::replaceAll(QWidget *page)
{
    // The new page goes in first so the stack never shows an empty frame.
    QList<QPointer<QWidget>> old = _pages;
    _pages.clear();
    push(page);
    for (auto it = old.rbegin(); it != old.rend(); ++it) {
        QPointer<QWidget> p = *it;
        if (!p)
            continue;
        p->setProperty(kClosed, true);
        _stack->removeWidget(p);
        p->hide();
        Q_EMIT closed(p);
        if (p)
            p->deleteLater();
    }
}

void Navigator::closeAbove(const QWidget *page)
{
    const qsizetype at = indexOf(page);
    if (at < 0)
        return;
    while (_pages.size() > at + 1)
        closeTop();
}

QCoro::Task<> Navigator::waitClosed(QWidget *page)
{
    if (!page || !_pages.contains(page))
        co_return;
    // One wake-up however many pages close in one turn: awaiting `closed`
    // again in a loop left a second queued call aimed at a freed awaiter when
    // two pages closed together. The latch is the coroutine's own, so the wait
    // ends even when the navigator goes first (with its window, at shutdown).
    OVSignalLatch latch;
    QPointer<QWidget> watched(page);
    const auto check = [this, watched, &latch] {
        if (!watched || !_pages.contains(watched))
            latch.fire();
    };
    connect(this, &Navigator::closed, &latch, check);
    connect(page, &QObject::destroyed, &latch, &OVSignalLatch::fire);
    connect(this, &QObject::destroyed, &latch, &OVSignalLatch::endAfterDestruction);
    co_await latch.ended();
}

Navigator *Navigator::of(const QWidget *w)
{
    for (const QWidget *p = w; p; p = p->parentWidget()) {
        if (auto *stack = qobject_cast<const QStackedWidget *>(p)) {
            if (auto *nav = stack->findChild<Navigator *>(QString(), Qt::FindDirectChildrenOnly))
                return nav;
        }
    }
    return UiHost::current() ? UiHost::current()->navigator() : nullptr;
}

bool Navigator::isMounted(const QWidget *w)
{
    if (!w)
        return false;
    for (const QWidget *p = w; p; p = p->parentWidget())
        if (p->property(kClosed).toBool())
            return false;
    return true;
}

#include "moc_navigator.cpp"
