/*
 * Turns mouse and one-finger drags over a target widget into a signal carrying the end velocity.
 * Events are filtered for the whole application, since a press on a child goes to that child and
 * not to the target. A press goes through begin, which decides whether it is tracked, then move
 * gathers samples and finish tests the distance and emits. The filter returns false, so the
 * widgets still get their events.
 */
#include "ui/core/ui/ov_swipe.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTouchEvent>
#include <QWidget>

#include <cmath>

namespace {

bool swipeStartsInEditor(QObject *o)
{
    // The press can land on an inner widget, such as the viewport of a text edit, so the parents
    // are searched too.
    for (auto *w = qobject_cast<QWidget *>(o); w; w = w->parentWidget()) {
        if (qobject_cast<QLineEdit *>(w) || qobject_cast<QPlainTextEdit *>(w) || qobject_cast<QTextEdit *>(w) ||
            qobject_cast<QAbstractSpinBox *>(w) || qobject_cast<QComboBox *>(w))
            return true;
        if (w->property("ovEditor").toBool())
            return true;
    }
    return false;
}

} // namespace

OVSwipeRecognizer::OVSwipeRecognizer(QWidget *target) : QObject(target), _target(target)
{
    qApp->installEventFilter(this);
}

OVSwipeRecognizer::~OVSwipeRecognizer()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

qreal OVSwipeRecognizer::endVelocity(const QList<QPair<qreal, qint64>> &samples)
{
    if (samples.size() < 2)
        return 0;
    const auto &last = samples.constLast();
    // The oldest sample still inside the window.
    qsizetype first = samples.size() - 1;
    // With samples (0, 0), (50, 100), (80, 150) and (100, 200) the walk stops at (50, 100),
    // exactly 100 ms back, which gives 50 * 1000 / 100 = 500.
    while (first > 0 && last.second - samples.at(first - 1).second <= kVelocityWindowMs)
        --first;
    const qint64 dt = last.second - samples.at(first).second;
    // After a rest longer than the window only the release sample is left, so dt is 0 and so is
    // the velocity; this also avoids dividing by zero.
    if (dt <= 0)
        return 0;
    return (last.first - samples.at(first).first) * 1000.0 / qreal(dt);
}

bool OVSwipeRecognizer::covers(QObject *watched) const
{
    auto *w = qobject_cast<QWidget *>(watched);
    return _target && w && (w == _target || _target->isAncestorOf(w)) && _target->isVisible();
}

void OVSwipeRecognizer::begin(QObject *watched, QPointF global, qint64 time)
{
    // A press that a child ignored reaches its parents too: the first decides.
    if (_pressTime == time && _pressSeen)
        return;
    // Without this flag a first press stamped 0 would equal the initial _pressTime and be skipped.
    _pressSeen = true;
    _pressTime = time;
    _tracking = covers(watched) && !swipeStartsInEditor(watched);
    _start = _last = global;
    _samples = {{global.x(), time}};
}

void OVSwipeRecognizer::move(QPointF global, qint64 time)
{
    _last = global;
    _samples.append({global.x(), time});
    // Only the recent past matters for the velocity.
    while (_samples.size() > 64)
        _samples.removeFirst();
}

void OVSwipeRecognizer::finish(QPointF global, qint64 time)
{
    // The release counts as a sample, so time spent at rest before it lowers the velocity.
    move(global, time);
    // Cleared before the distance test, so a release passed on to a parent widget is not counted
    // again.
    _tracking = false;
    const QPointF d = global - _start;
    // A drag of (16, 10) passes, while (40, 40) does not, as a tie counts as vertical.
    if (std::abs(d.x()) < kMinDistance || std::abs(d.x()) <= std::abs(d.y()))
        return;
    Q_EMIT swiped(endVelocity(_samples));
}

bool OVSwipeRecognizer::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease: {
        auto *me = static_cast<QMouseEvent *>(event);
        // Touch is handled as touch; its synthesised mouse events would count twice.
        if (me->source() != Qt::MouseEventNotSynthesized || !qobject_cast<QWidget *>(watched))
            break;
        if (event->type() == QEvent::MouseButtonPress && me->button() == Qt::LeftButton)
            begin(watched, me->globalPosition(), qint64(me->timestamp()));
        else if (_tracking && event->type() == QEvent::MouseMove && (me->buttons() & Qt::LeftButton))
            move(me->globalPosition(), qint64(me->timestamp()));
        else if (_tracking && event->type() == QEvent::MouseButtonRelease && me->button() == Qt::LeftButton)
            finish(me->globalPosition(), qint64(me->timestamp()));
        break;
    }
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd: {
        auto *te = static_cast<QTouchEvent *>(event);
        if (te->points().isEmpty() || !qobject_cast<QWidget *>(watched))
            break;
        const QPointF p = te->points().constFirst().globalPosition();
        if (event->type() == QEvent::TouchBegin)
            begin(watched, p, qint64(te->timestamp()));
        else if (_tracking && event->type() == QEvent::TouchUpdate)
            move(p, qint64(te->timestamp()));
        else if (_tracking)
            finish(p, qint64(te->timestamp()));
        break;
    }
    default:
        break;
    }
    return false;
}

#include "moc_ov_swipe.cpp"
