#pragma once

#include "ui/core/ui/ov_veil.h"

// A modal layer inside a window: a scrim over everything with the content
// centred, anchored to the bottom, or filling the window. Nothing under it
// takes taps or keys. A dismissible one closes on a tap on the scrim or Escape.
class OVModal : public OVVeil {
    Q_OBJECT
public:
    enum class Placement { Center, Bottom, Fill };

    OVModal(QWidget *window, QWidget *content, Placement placement, bool dismissible, qreal scrimOpacity = 0.54);
    ~OVModal() override;

    QWidget *content() const { return _content; }
    bool isDismissible() const { return _dismissible; }
    // A dialog that must not be left mid-way (a store running) turns it off for a while.
    void setDismissible(bool dismissible) { _dismissible = dismissible; }
    // Places the content again, after it grew or shrank.
    void updatePlacement() { place(); }
    // Height of a bottom sheet as a share of the window (clamped to [min, max]).
    void setHeightFactor(qreal f);
    qreal heightFactor() const { return _factor; }
    void setHeightLimits(qreal min, qreal max) { _min = min; _max = max; }

    // The modals shown over window, lowest first.
    static QList<OVModal *> shownIn(QWidget *window);

public Q_SLOTS:
    // Closes once; later calls do nothing.
    void close();

Q_SIGNALS:
    // Once: when it closes, or when it goes with its window unclosed.
    void closed();

protected:
    void scrimPressed() override;
    void resizeEvent(QResizeEvent *) override;
    void keyPressEvent(QKeyEvent *) override;

private:
    void place();

    QWidget *_content;
    Placement _placement;
    bool _dismissible;
    bool _closed = false;
    qreal _factor = 0.6, _min = 0.0, _max = 1.0;
};
