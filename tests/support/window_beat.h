#pragma once

#include <QElapsedTimer>
#include <QTimer>

// The longest the window's thread went without answering while this was
// made: a timer on that thread beats every millisecond, and the longest gap
// between two beats (or from the last one to now) is the longest a click or
// a paint would have waited there.
class WindowBeat {
public:
    WindowBeat()
    {
        _clock.start();
        _timer.setTimerType(Qt::PreciseTimer);
        _timer.setInterval(1);
        QObject::connect(&_timer, &QTimer::timeout, [this] { beat(); });
        _timer.start();
    }

    // In milliseconds, up to now.
    double longestMs()
    {
        beat();
        return double(_longest) / 1e6;
    }

private:
    void beat()
    {
        const qint64 now = _clock.nsecsElapsed();
        _longest = qMax(_longest, now - _last);
        _last = now;
    }

    QElapsedTimer _clock;
    QTimer _timer;
    qint64 _last = 0;
    qint64 _longest = 0;
};
