#pragma once

#include "models/state.h"

#include <QObject>

// A change-notifying holder of an ActionState: the list view model owns it and
// the page's busy overlay follows it.
class ActionStateNotifier : public QObject {
    Q_OBJECT
public:
    explicit ActionStateNotifier(ActionState initial = ActionState::idle, QObject *parent = nullptr)
        : QObject(parent), _value(initial) {}

    ActionState value() const { return _value; }
    void setValue(ActionState v)
    {
        if (v == _value)
            return;
        _value = v;
        Q_EMIT changed(v);
    }

Q_SIGNALS:
    void changed(ActionState value);

private:
    ActionState _value;
};
