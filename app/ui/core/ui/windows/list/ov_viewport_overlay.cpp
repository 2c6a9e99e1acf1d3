/*
 * Keeps one overlay stretched over a viewport by filtering the viewport's resize events.
 */
#include "ui/core/ui/windows/list/ov_viewport_overlay.h"

#include <QEvent>

OVViewportOverlay::OVViewportOverlay(QWidget *viewport) : QObject(viewport), _viewport(viewport)
{
    viewport->installEventFilter(this);
}

void OVViewportOverlay::set(QWidget *overlay)
{
    if (_overlay) {
        _overlay->hide();
        // Deferred deletion lets an overlay be replaced from within its own signal handler.
        _overlay->deleteLater();
    }
    _overlay = overlay;
    if (!overlay)
        return;
    overlay->setParent(_viewport);
    overlay->setGeometry(_viewport->rect());
    // setParent() hides a widget, so it has to be shown again.
    overlay->show();
}

bool OVViewportOverlay::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _viewport && event->type() == QEvent::Resize && _overlay)
        _overlay->setGeometry(_viewport->rect());
    return QObject::eventFilter(watched, event);
}
