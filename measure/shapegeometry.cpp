#include "shapegeometry.h"

#include "measure/lxshape.h"

#include <QPainter>
#include <QRect>

#include <algorithm>
#include <cmath>

namespace {

// How far beyond the image's edges hit and update regions reach.
const double kRegionMargin = 1000;

// Cuts a-b to its part inside r; false when no part is inside. A segment
// that lies inside keeps its ends exactly.
bool clipSegment(QPointF& a, QPointF& b, const QRectF& r)
{
    const QPointF d = b - a;
    const double p[4] = {-d.x(), d.x(), -d.y(), d.y()};
    const double q[4] = {a.x() - r.left(), r.right() - a.x(), a.y() - r.top(), r.bottom() - a.y()};
    double t0 = 0;
    double t1 = 1;
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0)
                return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1)
            return false;
    }
    const QPointF start = a;
    if (t0 > 0)
        a = start + t0 * d;
    if (t1 < 1)
        b = start + t1 * d;
    return true;
}

// A band too large for the toolkit's ellipse regions (they cost time with
// the size and come out empty beyond 32767 pixels): scanned row by row,
// only where it meets the bounds. The band is the ellipse inscribed in
// outer less the one 2w pixels inside it.
QRegion scannedBand(const QRectF& outer, int w, const QRectF& bounds)
{
    const QRectF visible = outer & bounds;
    if (visible.isEmpty())
        return QRegion();
    const QPointF c = outer.center();
    const double rxOut = outer.width() / 2;
    const double ryOut = outer.height() / 2;
    const double rxIn = rxOut - 2 * w;
    const double ryIn = ryOut - 2 * w;
    QRegion region;
    // A pixel belongs to the band when its centre lies inside the span.
    auto addSpan = [&](int y, double from, double to) {
        const int x0 = static_cast<int>(std::ceil(std::max(from, visible.left()) - 0.5));
        const int x1 = static_cast<int>(std::floor(std::min(to, visible.right()) - 0.5));
        if (x1 >= x0)
            region |= QRect(x0, y, x1 - x0 + 1, 1);
    };
    // Half the width of an ellipse at dy from its centre.
    auto halfSpan = [](double rx, double ry, double dy) { return rx / ry * std::sqrt((ry - dy) * (ry + dy)); };
    const int top = static_cast<int>(std::floor(visible.top()));
    const int bottom = static_cast<int>(std::ceil(visible.bottom()));
    for (int y = top; y < bottom; ++y) {
        const double dy = y + 0.5 - c.y();
        if (std::abs(dy) >= ryOut)
            continue;
        const double half = halfSpan(rxOut, ryOut, dy);
        if (rxIn > 0 && std::abs(dy) < ryIn) {
            const double hole = halfSpan(rxIn, ryIn, dy);
            addSpan(y, c.x() - half, c.x() - hole);
            addSpan(y, c.x() + hole, c.x() + half);
        } else {
            addSpan(y, c.x() - half, c.x() + half);
        }
    }
    return region;
}

}  // namespace

bool isCollinear(const QPointF& a, const QPointF& b, const QPointF& e)
{
    return std::abs((e.x() - a.x()) * (b.y() - a.y()) - (b.x() - a.x()) * (e.y() - a.y())) < 1e-6;
}

QPointF circumCentre(const QPointF& a, const QPointF& b, const QPointF& e)
{
    if (isCollinear(a, b, e))
        return a;
    const double a2 = (a.x() * a.x() + a.y() * a.y() - b.x() * b.x() - b.y() * b.y()) / 2;
    const double a3 = (a.x() * a.x() + a.y() * a.y() - e.x() * e.x() - e.y() * e.y()) / 2;
    const double d = (a.y() - b.y()) * (a.x() - e.x()) - (a.y() - e.y()) * (a.x() - b.x());
    return QPointF(((a.y() - b.y()) * a3 - (a.y() - e.y()) * a2) / d,
                   ((a.x() - e.x()) * a2 - (a.x() - b.x()) * a3) / d);
}

void setDashedPen(QPainter& painter)
{
    QPen pen = painter.pen();
    pen.setStyle(Qt::DashLine);
    painter.setPen(pen);
}

void drawDashedSegment(QPainter& painter, const QPointF& a, const QPointF& b)
{
    painter.save();
    setDashedPen(painter);
    LxShape::drawSegment(painter, a, b);
    painter.restore();
}

QRectF regionBounds()
{
    return QRectF(-kRegionMargin, -kRegionMargin, LxShape::m_fW + 2 * kRegionMargin,
                  LxShape::m_fH + 2 * kRegionMargin);
}

QRectF storedPointBounds()
{
    const double mx = std::max(LxShape::m_fW, kRegionMargin);
    const double my = std::max(LxShape::m_fH, kRegionMargin);
    return QRectF(-mx, -my, LxShape::m_fW + 2 * mx, LxShape::m_fH + 2 * my);
}

QRegion ringRegion(const QRectF& box, int w)
{
    return boxBandRegion(box, w, QRegion::Ellipse);
}

QRegion boxBandRegion(const QRectF& box, int w, QRegion::RegionType kind)
{
    const QRectF outer = box.adjusted(-w, -w, w, w);
    const QRectF bounds = regionBounds();
    if (bounds.contains(outer)) {
        const QRect o = outer.toAlignedRect();
        const QRect hole = o.adjusted(2 * w, 2 * w, -2 * w, -2 * w);
        return QRegion(o, kind).subtracted(QRegion(hole, kind));
    }
    if (kind == QRegion::Ellipse)
        return scannedBand(outer, w, bounds);
    // A box's edges cut to the bounds, in whole pixels as above.
    const QRectF hole = outer.adjusted(2 * w, 2 * w, -2 * w, -2 * w);
    const QRectF cut = outer & bounds;
    if (cut.isEmpty())
        return QRegion();
    const QRegion band(cut.toAlignedRect());
    return hole.isValid() ? band.subtracted(QRegion((hole & bounds).toAlignedRect())) : band;
}

bool clipToRegionBounds(QPointF& a, QPointF& b)
{
    return clipSegment(a, b, regionBounds());
}
