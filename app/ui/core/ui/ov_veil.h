#pragma once

#include <QColor>
#include <QPointer>
#include <QWidget>

// A veil that fills its parent (and follows its size), drawn in black at the
// given opacity. It takes every mouse press, move and wheel turn aimed at what
// lies under it; with blockKeys it also keeps keys from every widget of the
// parent's window, so nothing under it can be used.
class OVVeil : public QWidget {
    Q_OBJECT
public:
    OVVeil(QWidget *parent, qreal opacity, bool blockKeys = false);
    ~OVVeil() override;
    qreal opacity() const { return _opacity; }
    // Rounds the drawn veil's corners (0, the default, for square ones).
    void setCornerRadius(qreal radius);
    qreal cornerRadius() const { return _radius; }

protected:
    // A press on the veil itself (not on a child of it).
    virtual void scrimPressed() {}
    void paintEvent(QPaintEvent *) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool blocks(QWidget *w) const;

    qreal _opacity;
    bool _blockKeys;
    qreal _radius = 0;
};

// A black modal barrier at opacity over the page's content while it works.
// cover() lays one over target; delete it (or hide it) when the work ends.
class OVBusyOpacity : public OVVeil {
    Q_OBJECT
public:
    explicit OVBusyOpacity(qreal opacity, QWidget *parent) : OVVeil(parent, opacity, true) {}
    static OVBusyOpacity *cover(QWidget *target, qreal opacity) { return new OVBusyOpacity(opacity, target); }
};
