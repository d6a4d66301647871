#include "lxarc.h"

#include "measure/shapegeometry.h"

#include <QLineF>
#include <QPainter>

#include <algorithm>
#include <cmath>

LxArc::LxArc()
    : LxShape(SHAPE_ARC)
{
    m_label.supported = LABELBIT_LENGTH | LABELBIT_ANGLE | LABELBIT_DIAMETER;
    m_label.shown = LABELBIT_DIAMETER;
}

LxArc::LxArc(const LxArc* other) : LxShape(other) {}

bool LxArc::isMoved(const QPointF& pt)
{
    return m_pts.size() >= 3 && LxShape::isMoved(pt);
}

bool LxArc::hasArc() const
{
    return m_pts.size() == 3 && !isCollinear(m_pts.at(0), m_pts.at(1), m_pts.at(2));
}

QRectF LxArc::getDrawRect() const
{
    if (hasArc())
        return getBorderRect(m_pts.at(0), m_pts.at(1), m_pts.at(2));
    return m_pts.size() >= 2 ? LxShape::getDrawRect() : QRectF(0, 0, 0, 0);
}

QRectF LxArc::getLabelUpdateRect() const { return labelStackRect(shownLabels()); }

QPointF LxArc::getLabelRoot() const
{
    return m_pts.size() == 3 ? m_pts.at(0) : QPointF(0, 0);
}

// A chain of squares along the arc, one per degree, each as wide as a degree
// of arc plus w on every side; without an arc the segment p0-p1.
QRegion LxArc::getUpdateRegion(int w) const
{
    if (m_pts.size() < 2)
        return QRegion();
    if (!hasArc())
        return lineRegion(m_pts.at(0), m_pts.at(1), w);
    double start = 0;
    double end = 0;
    getAng(start, end);
    const double r = getRadius();
    const QPointF c = getCenter();
    const double h = r / 180 * kShapePi * 0.5 + w;
    // The squares of a circle much larger than the image are cut to the
    // area that regions cover.
    const QRectF bounds = regionBounds();
    QRegion region;
    for (int k = 0; start + k < end + 1; ++k) {
        const double theta = (start + k) / 180 * kShapePi;
        const QPointF q(c.x() + r * std::cos(theta), c.y() - r * std::sin(theta));
        const QRectF square = QRectF(q.x() - h, q.y() - h, 2 * h, 2 * h) & bounds;
        if (!square.isEmpty())
            region |= QRegion(square.toAlignedRect());
    }
    return region;
}

double LxArc::getLength() const
{
    return hasArc() ? getDiameter() * kShapePi * getAngle() / 360 : -1;
}

double LxArc::getAngle() const
{
    if (!hasArc())
        return -1;
    double start = 0;
    double end = 0;
    getAng(start, end);
    return std::abs(end - start);
}

double LxArc::getDiameter() const
{
    return hasArc() ? 2 * getRadius() : -1;
}

void LxArc::paintShapePrivate(QPainter& painter) const
{
    if (m_pts.size() == 2) {
        drawSegment(painter, m_pts.at(0), m_pts.at(1));
        return;
    }
    if (m_pts.size() != 3)
        return;
    if (hasArc()) {
        double start = 0;
        double end = 0;
        getAng(start, end);
        painter.drawArc(getPaintRect().translated(m_offset), static_cast<int>(start * 16),
                        static_cast<int>((end - start) * 16));
    }
    painter.setRenderHint(QPainter::Antialiasing, false);
    paintLabelStack(painter, shownLabels());
}

void LxArc::getAng(double& start, double& end) const
{
    getAng(getPt(0), getPt(1), getPt(2), start, end);
}

// The end angle that the arc reaches only after passing 0 degrees is
// counted on by 360, so that the arc from start to end passes p1.
void LxArc::getAng(QPointF p0, QPointF p1, QPointF p2, double& start, double& end) const
{
    const QPointF c = getCenter(p0, p1, p2);
    double a0 = calcAngle(p0, c);
    const double a1 = calcAngle(p1, c);
    double a2 = calcAngle(p2, c);
    if (a1 <= a0 && a0 <= a2)
        a0 += 360;
    else if (a1 <= a2 && a2 <= a0)
        a2 += 360;
    else if (a2 <= a0 && a0 <= a1)
        a2 += 360;
    else if (a0 <= a2 && a2 <= a1)
        a0 += 360;
    start = std::min(a0, a2);
    end = std::max(a0, a2);
}

// The box of the two ends, grown to each extreme of the circle that the arc
// passes (once round or, past 360, twice).
QRectF LxArc::getBorderRect(QPointF p0, QPointF p1, QPointF p2) const
{
    double left = std::min(p0.x(), p2.x());
    double top = std::min(p0.y(), p2.y());
    double right = std::max(p0.x(), p2.x());
    double bottom = std::max(p0.y(), p2.y());
    double start = 0;
    double end = 0;
    getAng(p0, p1, p2, start, end);
    const QPointF c = getCenter(p0, p1, p2);
    const double r = QLineF(p0, c).length();
    auto passes = [start, end](double angle) { return start < angle && angle < end; };
    if (passes(90) || passes(450))
        top = std::min(top, c.y() - r);
    if (passes(360))
        right = std::max(right, c.x() + r);
    if (passes(180) || passes(540))
        left = std::min(left, c.x() - r);
    if (passes(270) || passes(630))
        bottom = std::max(bottom, c.y() + r);
    return QRectF(left, top, right - left, bottom - top);
}

double LxArc::getRadius() const
{
    return hasArc() ? QLineF(m_pts.at(0), getCenter()).length() : -1;
}

QRectF LxArc::getPaintRect() const
{
    if (!hasArc())
        return getDrawRect();
    const QPointF c = getCenter();
    const double r = QLineF(m_pts.at(1), c).length();
    return QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r);
}

QPointF LxArc::getCenter(QPointF p0, QPointF p1, QPointF p2) const
{
    return circumCentre(p0, p1, p2);
}

QPointF LxArc::getCenter() const
{
    return getCenter(getPt(0), getPt(1), getPt(2));
}

// The divisor is the constant twice pi while atan gives full radians, so a
// point straight above or below the centre reads 90.0000015.
double LxArc::calcAngle(QPointF p, QPointF c) const
{
    const double dx = std::abs(p.x() - c.x());
    const double dy = std::abs(p.y() - c.y());
    const double t = dx == 0 && dy == 0 ? 0 : std::atan(dy / dx) / kShapeTwoPi * 360;
    if (p.x() < c.x() && p.y() <= c.y())
        return 180 - t;
    if (p.x() <= c.x() && p.y() > c.y())
        return 180 + t;
    if (p.x() > c.x() && p.y() > c.y())
        return 360 - t;
    return t;
}

QList<LxShape::LabelLine> LxArc::shownLabels() const
{
    QList<LabelLine> stack;
    // Without an arc there is nothing to measure and nothing to show.
    if (!hasArc())
        return stack;
    if (m_label.shown & LABELBIT_LENGTH)
        stack.append({LABEL_LENGTH, 0});
    if (m_label.shown & LABELBIT_ANGLE)
        stack.append({LABEL_ANGLE, 0});
    if (m_label.shown & LABELBIT_DIAMETER)
        stack.append({LABEL_DIAMETER, 0});
    return stack;
}
