/*
 * Draws a ring from a single phase that runs from 0 to 1 every 1400 ms, and derives both the arc's
 * start and its length from it. The animation runs only between show and hide, so a hidden ring
 * causes no repaints. The two other widgets just place a ring of fixed size in a layout.
 */
#include "ui/core/ui/ov_progress.h"

#include "ui/core/themes/ov_theme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVariantAnimation>

OVProgressRing::OVProgressRing(int diameter, qreal stroke, QWidget *parent)
    : QWidget(parent), _diameter(diameter), _stroke(stroke), _anim(new QVariantAnimation(this))
{
    setFixedSize(diameter, diameter);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    _anim->setStartValue(0.0);
    _anim->setEndValue(1.0);
    _anim->setDuration(1400);
    _anim->setLoopCount(-1);
    connect(_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        _phase = v.toReal();
        update();
    });
}

void OVProgressRing::showEvent(QShowEvent *) { _anim->start(); }
void OVProgressRing::hideEvent(QHideEvent *) { _anim->stop(); }

void OVProgressRing::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(OVColors::primary(), _stroke);
    pen.setCapStyle(Qt::SquareCap);
    p.setPen(pen);
    // Half the stroke lies outside the arc's path, so the path is inset by that much: 36 with a
    // stroke of 4 leaves a square of 32.
    const qreal m = _stroke / 2;
    const QRectF r(m, m, _diameter - 2 * m, _diameter - 2 * m);
    // The arc grows and shrinks while it turns.
    const qreal sweep = 30 + 240 * (0.5 - 0.5 * std::cos(_phase * 2 * M_PI));
    // Angles are in sixteenths of a degree, negative being clockwise. Two whole turns per cycle
    // make the jump from 1 to 0 invisible; at phase 0.25 the start is -180 degrees and the length
    // 150.
    const int start = int(-_phase * 360 * 2 * 16);
    p.drawArc(r, start, int(-sweep * 16));
}

OVLoadingIndicator::OVLoadingIndicator(QWidget *parent) : QWidget(parent)
{
    auto *lay = new QHBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(new OVProgressRing(36, 4, this), 0, Qt::AlignCenter);
}

OVLoadingIcon::OVLoadingIcon(QWidget *parent) : QWidget(parent)
{
    auto *lay = new QHBoxLayout(this);
    lay->setContentsMargins(8, 8, 8, 8);
    lay->addWidget(new OVProgressRing(20, 2, this));
}

#include "moc_ov_progress.cpp"
