#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

class QWidget;

// A nested field's new value, for the editor that encloses it.
struct OVUpdateNotification {
    QVariant value;
};

// The id of a row the user swiped away.
struct OVDismissNotification {
    QString id;
};

// A listener an editor attaches to one of its widgets (new OVNotificationListener(widget)).
// Notifications raised inside that widget reach it, innermost listener first;
// a handler that sets *handled stops them there.
class OVNotificationListener : public QObject {
    Q_OBJECT
public:
    explicit OVNotificationListener(QWidget *scope);

Q_SIGNALS:
    void update(const OVUpdateNotification &notification, bool *handled);
    void dismiss(const OVDismissNotification &notification, bool *handled);
};

namespace OVNotifications {
// Sends the notification outwards from `from`. Returns whether a listener handled it.
bool dispatch(QWidget *from, const OVUpdateNotification &notification);
bool dispatch(QWidget *from, const OVDismissNotification &notification);
} // namespace OVNotifications
