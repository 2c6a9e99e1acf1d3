#pragma once

#include <QAbstractButton>

// The kit's on/off switch: a row as wide as its layout gives it, the text at
// the start and the switch's track at the end. A tap anywhere on the row, or
// Space, flips it.
class OVSwitch : public QAbstractButton {
    Q_OBJECT
public:
    explicit OVSwitch(const QString &text, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // Where the track is drawn, in the switch's own coordinates.
    QRect trackRect() const;

    static constexpr QSize kTrack{52, 32};

protected:
    void paintEvent(QPaintEvent *event) override;
};
