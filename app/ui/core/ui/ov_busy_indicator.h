#pragma once

#include "ui/core/view_model/action_state_notifier.h"

#include <QPointer>
#include <QWidget>

#include <functional>

// The veil of a busy list page: black at 45 % with a centred progress ring.
class OVDefaultBusyWidget : public QWidget {
    Q_OBJECT
public:
    explicit OVDefaultBusyWidget(QWidget *parent = nullptr);
};

// The same veil with a card that says the action failed and a "Κατάλαβα" button.
class OVDefaultErrorWidget : public QWidget {
    Q_OBJECT
public:
    explicit OVDefaultErrorWidget(std::function<void()> onConfirm, QWidget *parent = nullptr);
};

// A page with an overlay that follows the action state: nothing when idle,
// the busy veil when busy, the error veil for error and updateRequired (whose
// button sets the state back to idle). The veils leave the page's top bar
// uncovered: the back arrow works whenever the page is shown.
class OVBusyIndicator : public QWidget {
    Q_OBJECT
public:
    OVBusyIndicator(QWidget *child, ActionStateNotifier *actionState, QWidget *parent = nullptr);
    QWidget *overlay() const { return _overlay; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild();
    void placeOverlay();

    QWidget *_child;
    QPointer<ActionStateNotifier> _state;
    QPointer<QWidget> _overlay;
};
