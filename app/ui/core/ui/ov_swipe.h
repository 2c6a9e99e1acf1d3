#pragma once

#include <QList>
#include <QObject>
#include <QPointF>
#include <QPointer>

class QWidget;

// Recognises a horizontal drag (mouse or one finger) over a widget and what
// lies on it, and reports its velocity when it ends. A drag that starts in an
// editor (text fields, spin boxes, drop-downs) is left to the editor.
//
// The velocity is measured over the last ~100 ms before the release, from the
// events' own timestamps, in logical pixels per second: a drag that came to
// rest before the release ends at 0. Positive is to the right.
//
//   auto *swipe = new OVSwipeRecognizer(page);
//   connect(swipe, &OVSwipeRecognizer::swiped, page, [](qreal v) { ... });
class OVSwipeRecognizer : public QObject {
    Q_OBJECT
public:
    explicit OVSwipeRecognizer(QWidget *target);
    ~OVSwipeRecognizer() override;

    // The window over which the end velocity is measured.
    static constexpr qint64 kVelocityWindowMs = 100;
    // A drag shorter than this, or more vertical than horizontal, is no swipe.
    static constexpr qreal kMinDistance = 16;

    // The velocity of samples (x, time in ms) ending at the last one.
    static qreal endVelocity(const QList<QPair<qreal, qint64>> &samples);

Q_SIGNALS:
    void swiped(qreal velocity);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool covers(QObject *watched) const;
    void begin(QObject *watched, QPointF global, qint64 time);
    void move(QPointF global, qint64 time);
    void finish(QPointF global, qint64 time);

    QPointer<QWidget> _target;
    bool _tracking = false;
    bool _pressSeen = false;
    qint64 _pressTime = 0;
    QPointF _start;
    QPointF _last;
    QList<QPair<qreal, qint64>> _samples;
};
