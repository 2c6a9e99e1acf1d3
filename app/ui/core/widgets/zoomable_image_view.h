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
    // The most pixels an image is decoded at for the view on the screen of
    // near: the view fills at most that screen, and zoomed in twice it still
    // has a pixel of the image for each of the screen's. Zoomed further, it
    // magnifies what it has rather than keep the whole of a large picture.
    static QSize decodeBound(const QWidget *near);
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
