/*
 * Shows a pixmap in a scene, scaled by the fit to the window times _zoom. fit() rebuilds that
 * transform from the start after a resize or setZoom(), while the wheel multiplies the current
 * one, so _zoom has to be updated together with the transform.
 */
#include "ui/core/widgets/zoomable_image_view.h"

#include <QGraphicsPixmapItem>
#include <QGuiApplication>
#include <QScreen>
#include <QWheelEvent>

ZoomableImageView::ZoomableImageView(const QImage &image, QWidget *parent) : QGraphicsView(parent)
{
    setScene(new QGraphicsScene(this));
    _item = scene()->addPixmap(QPixmap::fromImage(image));
    _item->setTransformationMode(Qt::SmoothTransformation);
    setBackgroundBrush(Qt::white);
    setFrameShape(QFrame::NoFrame);
    setDragMode(QGraphicsView::ScrollHandDrag);
    setTransformationAnchor(QGraphicsView::AnchorUnderMouse);
    setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    setAlignment(Qt::AlignCenter);
}

QSize ZoomableImageView::decodeBound(const QWidget *near)
{
    constexpr int kDetailZoom = 2;
    const QScreen *screen = near && near->screen() ? near->screen() : QGuiApplication::primaryScreen();
    // A screen of 1920 by 1080 at a ratio of 1.5 has 2880 by 1620 real pixels, which gives a bound
    // of 5760 by 3240.
    const QSize pixels = screen ? screen->size() * screen->devicePixelRatio() : QSize(1920, 1080);
    return pixels * kDetailZoom;
}

void ZoomableImageView::fit()
{
    resetTransform();
    fitInView(_item, Qt::KeepAspectRatio);
    scale(_zoom, _zoom);
}

void ZoomableImageView::setZoom(qreal z)
{
    _zoom = std::clamp(z, 0.5, 8.0);
    fit();
}

void ZoomableImageView::resizeEvent(QResizeEvent *e)
{
    QGraphicsView::resizeEvent(e);
    fit();
    if (onResized)
        onResized();
}

void ZoomableImageView::wheelEvent(QWheelEvent *e)
{
    const qreal step = e->angleDelta().y() > 0 ? 1.25 : 0.8;
    const qreal next = std::clamp(_zoom * step, 0.5, 8.0);
    // Taken from the clamped value: from 7 a step up scales by 8 / 7, and at 8 by 1.
    const qreal f = next / _zoom;
    _zoom = next;
    scale(f, f);
}

#include "moc_zoomable_image_view.cpp"
