#pragma once

#include <QWidget>

class QVariantAnimation;

// An indeterminate progress ring: a turning arc of the primary colour.
class OVProgressRing : public QWidget {
    Q_OBJECT
public:
    explicit OVProgressRing(int diameter = 36, qreal stroke = 4, QWidget *parent = nullptr);
    QSize sizeHint() const override { return QSize(_diameter, _diameter); }

protected:
    void paintEvent(QPaintEvent *) override;
    void showEvent(QShowEvent *) override;
    void hideEvent(QHideEvent *) override;

private:
    int _diameter;
    qreal _stroke;
    qreal _phase = 0;
    QVariantAnimation *_anim;
};

// A centred progress ring of the theme's default size.
class OVLoadingIndicator : public QWidget {
    Q_OBJECT
public:
    explicit OVLoadingIndicator(QWidget *parent = nullptr);
};

// A 20 × 20 ring with a stroke of 2 and 8 pixels around it: the prefix of a
// field whose value is being checked.
class OVLoadingIcon : public QWidget {
    Q_OBJECT
public:
    explicit OVLoadingIcon(QWidget *parent = nullptr);
};
