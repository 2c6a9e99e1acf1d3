#pragma once

// How large a PDF page may be and how many pixels its image may have, shared
// by the printing plug-in and the application's PDF page: a page that cannot
// be printed is not shown either, and no page's image costs more memory on
// screen than on paper.

#include <QSize>
#include <QSizeF>

#include <algorithm>
#include <cmath>

namespace orv {

// The largest page the PDF format allows, 200 inches a side. A page beyond it
// comes from a damaged or hostile document.
inline constexpr double kMaxPagePoints = 14400;
// The most pixels a page's image has: an A3 page at 300 dpi (70 MB). A larger
// page renders at a lower resolution.
inline constexpr qint64 kMaxPagePixels = qint64(3508) * 4961;

// Whether a page of that size in points may be shown or printed: it has an
// area and neither side passes kMaxPagePoints.
inline bool pageWithinBound(const QSizeF &points)
{
    return points.width() > 0 && points.height() > 0 && points.width() <= kMaxPagePoints &&
           points.height() <= kMaxPagePoints;
}

// The most pixels per point at which a page of that size stays within
// kMaxPagePixels; 0 for a page without area.
inline double maxPixelsPerPoint(const QSizeF &points)
{
    const double area = points.width() * points.height();
    return area > 0 ? std::sqrt(double(kMaxPagePixels) / area) : 0;
}

// The image of a page at pixelsPerPoint, proportions kept, scaled down to
// kMaxPagePixels when it would pass it. Invalid for a page beyond the bound.
inline QSize pageImageSize(const QSizeF &points, double pixelsPerPoint)
{
    if (!pageWithinBound(points))
        return {};
    const double scale = std::min(pixelsPerPoint, maxPixelsPerPoint(points));
    const auto side = [scale](double length) { return std::max(1, int(std::floor(length * scale + 0.5))); };
    QSize pixels(side(points.width()), side(points.height()));
    // Rounding up may pass the bound by a row; take it back.
    while (qint64(pixels.width()) * pixels.height() > kMaxPagePixels)
        pixels.height() > pixels.width() ? pixels.rheight()-- : pixels.rwidth()--;
    return pixels;
}

} // namespace orv
