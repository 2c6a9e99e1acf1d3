/*
 * Covers its parent with a translucent shade that takes the mouse events landing on it. It follows
 * the parent's size through an event filter on the parent. With _blockKeys a filter on the
 * application also swallows keys, mouse buttons and wheel events bound for the parent and its
 * other descendants, and blocks decides which widgets those are.
 */
#include "ui/core/ui/ov_veil.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>

OVVeil::OVVeil(QWidget *parent, qreal opacity, bool blockKeys) : QWidget(parent), _opacity(opacity), _blockKeys(blockKeys)
{
    setAttribute(Qt::WA_NoMousePropagation);
    setFocusPolicy(Qt::StrongFocus);
    if (parent) {
        setGeometry(parent->rect());
        parent->installEventFilter(this);
    }
    // Keys go to the focused widget, wherever the veil lies, so covering the parent does not stop
    // them.
    if (_blockKeys)
        qApp->installEventFilter(this);
    raise();
    show();
    if (_blockKeys)
        setFocus(Qt::OtherFocusReason);
}

OVVeil::~OVVeil()
{
    if (_blockKeys && qApp)
        qApp->removeEventFilter(this);
}

void OVVeil::setCornerRadius(qreal radius)
{
    _radius = radius;
    update();
}

void OVVeil::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // An opacity of 0.5 gives an alpha of 127, as the fraction is cut.
    const QColor shade(0, 0, 0, int(255 * _opacity));
    if (_radius <= 0) {
        p.fillRect(rect(), shade);
        return;
    }
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(shade);
    p.drawRoundedRect(QRectF(rect()), _radius, _radius);
}

bool OVVeil::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        scrimPressed();
        event->accept();
        return true;
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
        event->accept();
        return true;
    default:
        return QWidget::event(event);
    }
}

bool OVVeil::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        // The parent still has to handle its own resize.
        return false;
    }
    // A hidden veil stays installed as a filter but must hold nothing back.
    if (_blockKeys && isVisible()) {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut: {
            // Keys to anything under the veil in the same window go nowhere.
            if (blocks(qobject_cast<QWidget *>(watched)))
                return true;
            break;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel: {
            if (blocks(qobject_cast<QWidget *>(watched)))
                return true;
            break;
        }
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

bool OVVeil::blocks(QWidget *w) const
{
    QWidget *cover = parentWidget();
    // The veil and what lies on it keep their input; a watched object that is no widget arrives
    // here as null.
    if (!w || !cover || w == this || isAncestorOf(w))
        return false;
    if (w != cover && !cover->isAncestorOf(w))
        return false; // another window
    // Content of another veil (a dialog shown over this one) stays usable.
    for (QWidget *p = w; p && p != cover; p = p->parentWidget())
        if (p != this && qobject_cast<OVVeil *>(p))
            return false;
    // Reached for the parent itself too, as the loop above does not run for it.
    return true;
}

#include "moc_ov_veil.cpp"
