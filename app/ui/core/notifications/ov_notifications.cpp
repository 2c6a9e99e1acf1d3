/*
 * Carries a notification from a widget outwards through its parents until a listener handles it. A
 * listener is a child object of the widget it serves, so bubble finds it without a registry, and
 * the dispatch overloads choose which signal to emit.
 */
#include "ui/core/notifications/ov_notifications.h"

#include <QWidget>

OVNotificationListener::OVNotificationListener(QWidget *scope) : QObject(scope) {}

namespace OVNotifications {

namespace {
template <typename N, typename Emit>
bool bubble(QWidget *from, const N &n, Emit emitFn)
{
    for (QWidget *w = from; w; w = w->parentWidget()) {
        // Direct children only: a recursive search would also reach listeners in sibling branches
        // and meet inner ones again at outer levels.
        const auto listeners = w->findChildren<OVNotificationListener *>(QString(), Qt::FindDirectChildrenOnly);
        for (OVNotificationListener *l : listeners) {
            // A handler must set this local during the emit; a queued connection would run too
            // late.
            bool handled = false;
            emitFn(l, n, &handled);
            if (handled)
                return true;
        }
    }
    return false;
}
} // namespace

bool dispatch(QWidget *from, const OVUpdateNotification &notification)
{
    return bubble(from, notification, [](OVNotificationListener *l, const OVUpdateNotification &n, bool *h) {
        Q_EMIT l->update(n, h);
    });
}

bool dispatch(QWidget *from, const OVDismissNotification &notification)
{
    return bubble(from, notification, [](OVNotificationListener *l, const OVDismissNotification &n, bool *h) {
        Q_EMIT l->dismiss(n, h);
    });
}

} // namespace OVNotifications

#include "moc_ov_notifications.cpp"
