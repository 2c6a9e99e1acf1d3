#pragma once

#include <QWidget>

class QVariantAnimation;

// A row the user can swipe away towards the start edge (right to left) only.
// While swiped, a red background with a white delete icon shows behind it.
// Swiped far enough, it raises an OVDismissNotification with its id and
// removes nothing itself: the enclosing listener drops the entry at once.
class OVDismissible : public QWidget {
    Q_OBJECT
public:
    OVDismissible(const QString &id, QWidget *child, QWidget *parent = nullptr);
    QString id() const { return _id; }
    qreal offset() const { return _offset; }
    bool isDismissed() const { return _dismissed; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void dismissed(const QString &id);

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    void mousePressEvent(QMouseEvent *) override;
    void mouseMoveEvent(QMouseEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;

private:
    void setOffset(qreal x);

    QString _id;
    QWidget *_child;
    qreal _offset = 0;
    qreal _pressX = 0;
    bool _dragging = false;
    bool _dismissed = false;
    QVariantAnimation *_anim;
};
