#pragma once

#include <QGraphicsView>
#include <QImage>

#include <functional>

// An image fitted into the view without cropping, with wheel zoom (0.5× to
// 8× of the fit) and drag-to-pan.
class ZoomableImageView : public QGraphicsView {
    Q_OBJECT
public:
    explicit ZoomableImageView(const QImage &image, QWidget *parent = nullptr);
    qreal zoom() const { return _zoom; }
    void setZoom(qreal z);
    std::function<void()> onResized;

protected:
    void resizeEvent(QResizeEvent *) override;
    void wheelEvent(QWheelEvent *) override;

private:
    void fit();
    qreal _zoom = 1.0;
    QGraphicsPixmapItem *_item;
};
