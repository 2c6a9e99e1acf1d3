#pragma once

#include <QObject>

// One signal to wait for when several events end a wait (a dialog that
// finishes or is destroyed): connect each to fire(), then co_await fired.
class OVSignalLatch : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    void fire() { Q_EMIT fired(); }
Q_SIGNALS:
    void fired();
};
