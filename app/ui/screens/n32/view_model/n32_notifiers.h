/*
 * Holds one step or one flag each and emits changed only when a setter brings a different value.
 */
#pragma once

#include "ui/screens/n32/models/n32_records.h"

#include <QObject>

// The wizard's single-value holders: the page listens to each one apart from
// the view model's changed().
class N32StepNotifier : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ActiveStep value() const { return _value; }
    void setValue(ActiveStep v)
    {
        if (v == _value)
            return;
        // Stored before the signal, so a directly connected slot that calls value() reads the new
        // step.
        _value = v;
        Q_EMIT changed(v);
    }

Q_SIGNALS:
    void changed(ActiveStep value);

private:
    ActiveStep _value = ActiveStep::search;
};

class N32FlagNotifier : public QObject {
    Q_OBJECT
public:
    // The initial value is set without a signal; a listener reads value() for it.
    explicit N32FlagNotifier(bool initial, QObject *parent = nullptr) : QObject(parent), _value(initial) {}
    bool value() const { return _value; }
    void setValue(bool v)
    {
        if (v == _value)
            return;
        _value = v;
        Q_EMIT changed(v);
    }

Q_SIGNALS:
    void changed(bool value);

private:
    bool _value;
};
