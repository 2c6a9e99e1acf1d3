/*
 * Turns a left-button drag into a leftward slide of the child widget. Press, move and release
 * share one offset, and setOffset applies it by moving the child and repainting the strip it
 * uncovers. Release either dismisses the row for good or animates the offset back to 0 through the
 * same function.
 */
#include "ui/core/ui/ov_dismissible.h"

#include "ui/core/notifications/ov_notifications.h"
#include "ui/core/themes/ov_icons.h"
#include "ui/core/themes/ov_theme.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QVariantAnimation>

OVDismissible::OVDismissible(const QString &id, QWidget *child, QWidget *parent)
    : QWidget(parent), _id(id), _child(child), _anim(new QVariantAnimation(this))
{
    setObjectName(id);
    child->setParent(this);
    // Presses on the row's content start a swipe too.
    child->setAttribute(Qt::WA_TransparentForMouseEvents);
    _anim->setDuration(200);
    connect(_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) { setOffset(v.toReal()); });
}

QSize OVDismissible::sizeHint() const { return _child->sizeHint(); }
QSize OVDismissible::minimumSizeHint() const { return _child->minimumSizeHint(); }

void OVDismissible::resizeEvent(QResizeEvent *) { _child->setGeometry(int(_offset), 0, width(), height()); }

void OVDismissible::setOffset(qreal x)
{
    _offset = std::min<qreal>(0, x); // towards the start edge only
    _child->setGeometry(int(_offset), 0, width(), height());
    update();
}

void OVDismissible::paintEvent(QPaintEvent *)
{
    if (_offset >= 0)
        return;
    QPainter p(this);
    p.fillRect(rect(), OVColors::red700());
    const int s = 24;
    p.drawPixmap(width() - 20 - s, (height() - s) / 2, OVIcons::pixmap(QStringLiteral("delete"), Qt::white, s));
}

void OVDismissible::mousePressEvent(QMouseEvent *e)
{
    if (_dismissed || e->button() != Qt::LeftButton)
        return;
    // A row still springing back would otherwise go on overwriting the offset the drag sets.
    _anim->stop();
    _dragging = true;
    // The grab point counts from the slid content, so it does not jump: a press at 200 with offset
    // -50 stores 250, and a move to 190 gives -60.
    _pressX = e->position().x() - _offset;
}

void OVDismissible::mouseMoveEvent(QMouseEvent *e)
{
    if (_dragging)
        setOffset(e->position().x() - _pressX);
}

void OVDismissible::mouseReleaseEvent(QMouseEvent *e)
{
    if (!_dragging || e->button() != Qt::LeftButton)
        return;
    _dragging = false;
    // A row 300 wide is dismissed from 120 pixels on.
    if (-_offset >= width() * 0.4) {
        _dismissed = true;
        setOffset(-width());
        // A slot of dismissed may delete this row, so it is checked before it is used again.
        QPointer<OVDismissible> self(this);
        Q_EMIT dismissed(_id);
        if (self)
            OVNotifications::dispatch(this, OVDismissNotification{_id});
        return;
    }
    _anim->setStartValue(_offset);
    _anim->setEndValue(0.0);
    _anim->start();
}

#include "moc_ov_dismissible.cpp"
