#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

// One widget laid over a scroll view's viewport (loading, error, "no results")
// and kept its size; setting another replaces the one before.
class OVViewportOverlay : public QObject {
public:
    explicit OVViewportOverlay(QWidget *viewport);

    // Takes the widget (nullptr only removes the current one).
    void set(QWidget *overlay);
    QWidget *current() const { return _overlay; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *_viewport;
    QPointer<QWidget> _overlay;
};
