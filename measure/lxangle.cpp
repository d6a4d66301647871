#include "lxangle.h"

#include "measure/shapegeometry.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// The arc mark's radius, in image pixels at every zoom.
const double kArcRadius = 20;
// The arm drawn on from the node along a line that stops short of it.
const double kArmLength = 80;
// The small arrow head: wings 8 pixels back along the line, 0.66 of that aside.
const double kHeadBack = 8;
const double kHeadSide = 5.28;

// The angle whose cosine is the quotient, in degrees; rounding may push a
// straight angle's cosine just beyond -1, so it is clamped. A zero length
// has no angle.
double angleOf(double numerator, double denominator)
{
    if (!(denominator > 0))
        return -1;
    const double cosine = std::max(-1.0, std::min(1.0, numerator / denominator));
    return std::acos(cosine) / kShapePi * 180;
}

// The direction of the ray from a through b in degrees, counter-clockwise on
// screen (y grows downward), in [0, 360).
double rayDirection(const QPointF& a, const QPointF& b)
{
    const double dx = b.x() - a.x();
    const double dy = b.y() - a.y();
    if (dx == 0)
        return dy > 0 ? 270 : 90;
    double d = std::atan(-dy / dx) * 180 / kShapePi;
    if (dx < 0)
        d += 180;
    else if (dy > 0)
        d += 360;
    return d;
}

// The same direction in (0, 360]: a ray pointing right is 360.
double nodeRayDirection(const QPointF& a, const QPointF& b)
{
    const double dx = b.x() - a.x();
    const double dy = b.y() - a.y();
    if (dx == 0)
        return dy > 0 ? 270 : 90;
    const double t = std::atan(dy / dx);
    double c = 0;
    if (dx < 0)
        c = kShapePi;
    else if (t < 0)
        c = kShapeTwoPi;
    return (t + c) / -kShapePi * 180 + 360;
}

QRectF arcBox(const tagAngleArc& arc)
{
    return QRectF(arc.centre.x() - kArcRadius, arc.centre.y() - kArcRadius, 2 * kArcRadius, 2 * kArcRadius);
}

void drawDashed(QPainter& painter, const QList<QLineF>& lines, const tagAngleArc& arc)
{
    for (const QLineF& line : lines)
        LxShape::drawSegment(painter, line.p1(), line.p2());
    if (arc.shown)
        painter.drawArc(arcBox(arc).translated(LxShape::m_offset), arc.start, arc.span);
}

// The arc from the direction of q to that of r about n, the short way round.
tagAngleArc nodeArc(const QPointF& n, const QPointF& q, const QPointF& r)
{
    const double e = nodeRayDirection(n, q);
    double s = nodeRayDirection(n, r) - e;
    if (s > 180)
        s -= 360;
    else if (s < -180)
        s += 360;
    tagAngleArc arc;
    arc.shown = true;
    arc.centre = n;
    arc.start = static_cast<int>(e * 16);
    arc.span = static_cast<int>(s * 16);
    return arc;
}

// The end of the arm from n toward a point other than n.
QPointF armEnd(const QPointF& n, const QPointF& toward)
{
    if (toward.x() == n.x())
        return QPointF(n.x(), n.y() + (toward.y() > n.y() ? kArmLength : -kArmLength));
    return n + kArmLength * (toward - n) / QLineF(n, toward).length();
}

bool containsNode(const QPointF& p, const QPointF& q, const QPointF& n)
{
    if (p.x() == q.x())
        return std::min(p.y(), q.y()) <= n.y() && n.y() <= std::max(p.y(), q.y());
    return std::min(p.x(), q.x()) <= n.x() && n.x() <= std::max(p.x(), q.x());
}

// Whether the line p-q stops short of the node n with p the farther end
// (measured along x); a line that stops short is drawn on from its nearer end.
bool extendTo(const QPointF& p, const QPointF& q, const QPointF& n, QList<QLineF>& lines)
{
    if (containsNode(p, q, n))
        return false;
    const bool far = std::abs(p.x() - n.x()) > std::abs(q.x() - n.x());
    lines.append(QLineF(n, far ? q : p));
    return far;
}

}  // namespace

// --- LxAngle

LxAngle::LxAngle()
    : LxShape(SHAPE_ANGLE)
{
    m_label.supported = LABELBIT_ANGLE;
    m_label.shown = LABELBIT_ANGLE;
}

LxAngle::LxAngle(const LxAngle* other) : LxShape(other) {}

bool LxAngle::isMoved(const QPointF& pt)
{
    return m_pts.size() >= 3 && LxShape::isMoved(pt);
}

QRectF LxAngle::getLabelUpdateRect() const { return labelStackRect(shownLabels()); }

QPointF LxAngle::getLabelRoot() const
{
    return m_pts.size() == 3 ? m_pts.at(1) : QPointF(0, 0);
}

QRegion LxAngle::getUpdateRegion(int w) const
{
    QRegion region;
    if (m_pts.size() >= 2)
        region |= lineRegion(m_pts.at(0), m_pts.at(1), w);
    if (m_pts.size() == 3)
        region |= lineRegion(m_pts.at(2), m_pts.at(1), w);
    return region;
}

// The law of cosines on the triangle of the three points.
double LxAngle::getAngle() const
{
    if (m_pts.size() < 3)
        return -1;
    const double a = QLineF(m_pts.at(1), m_pts.at(0)).length();
    const double b = QLineF(m_pts.at(1), m_pts.at(2)).length();
    const double c = QLineF(m_pts.at(0), m_pts.at(2)).length();
    return angleOf(b * b + a * a - c * c, 2 * a * b);
}

tagAngleArc LxAngle::auxArc() const
{
    tagAngleArc arc;
    const double angle = getAngle();
    if (angle < 0)
        return arc;
    const QPointF vertex = m_pts.at(1);
    const double d0 = rayDirection(vertex, m_pts.at(0));
    const double d2 = rayDirection(vertex, m_pts.at(2));
    // Across the direction 0 the short way runs clockwise from the smaller one.
    const double span = std::abs(d2 - d0) > 180 ? -angle : angle;
    arc.shown = true;
    arc.centre = vertex;
    arc.start = static_cast<int>(std::min(d0, d2) * 16);
    arc.span = static_cast<int>(span * 16);
    return arc;
}

void LxAngle::drawAuxLine(QPainter& painter) const
{
    painter.save();
    setDashedPen(painter);
    drawDashed(painter, {}, auxArc());
    painter.restore();
}

void LxAngle::paintShapePrivate(QPainter& painter) const
{
    if (m_pts.size() >= 2)
        drawSegment(painter, m_pts.at(0), m_pts.at(1));
    if (m_pts.size() != 3)
        return;
    drawSegment(painter, m_pts.at(2), m_pts.at(1));
    drawAuxLine(painter);
    painter.setRenderHint(QPainter::Antialiasing, false);
    paintLabelStack(painter, shownLabels());
}

QList<LxShape::LabelLine> LxAngle::shownLabels() const
{
    // An angle that cannot be measured shows no value.
    if (m_pts.size() == 3 && (m_label.shown & LABELBIT_ANGLE) && getAngle() >= 0)
        return {{LABEL_ANGLE, 0}};
    return {};
}

// --- Lx4PtAngle

Lx4PtAngle::Lx4PtAngle()
    : LxShape(SHAPE_ANGLE4PT)
{
    m_label.supported = LABELBIT_ANGLE;
    m_label.shown = LABELBIT_ANGLE;
}

Lx4PtAngle::Lx4PtAngle(const Lx4PtAngle* other) : LxShape(other) {}

bool Lx4PtAngle::isMoved(const QPointF& pt)
{
    return m_pts.size() >= 4 && LxShape::isMoved(pt);
}

QRectF Lx4PtAngle::getLabelUpdateRect() const { return labelStackRect(shownLabels()); }

QPointF Lx4PtAngle::getLabelRoot() const
{
    return m_pts.size() == 4 ? m_pts.at(0) : QPointF(0, 0);
}

// Nearly parallel lines cross far away, so the lines to the node are cut to
// the area that regions cover.
QRegion Lx4PtAngle::getUpdateRegion(int w) const
{
    QRegion region;
    if (m_pts.size() >= 2)
        region |= lineRegion(m_pts.at(0), m_pts.at(1), w);
    if (m_pts.size() != 4)
        return region;
    region |= lineRegion(m_pts.at(2), m_pts.at(3), w);
    const QPointF node = getNode();
    if (!node.isNull())
        region |= lineRegion(node, m_pts.at(0), w) | lineRegion(node, m_pts.at(2), w);
    return region;
}

// The angle between the directions: lines drawn the same way give 0,
// opposite ways 180.
double Lx4PtAngle::getAngle() const
{
    if (m_pts.size() < 4)
        return -1;
    const QPointF u = m_pts.at(1) - m_pts.at(0);
    const QPointF v = m_pts.at(3) - m_pts.at(2);
    return angleOf(u.x() * v.x() + u.y() * v.y(), QLineF(m_pts.at(2), m_pts.at(3)).length()
                                                    * QLineF(m_pts.at(0), m_pts.at(1)).length());
}

QPointF Lx4PtAngle::getNode() const
{
    if (m_pts.size() < 4)
        return QPointF(0, 0);
    const double a = m_pts.at(0).x(), b = m_pts.at(0).y();
    const double c = m_pts.at(1).x(), e = m_pts.at(1).y();
    const double h = m_pts.at(2).x(), l = m_pts.at(2).y();
    const double m = m_pts.at(3).x(), o = m_pts.at(3).y();
    const double t = (e - b) * (h - m) - (a - c) * (o - l);
    if (std::abs(t) < 1e-6)
        return QPointF(0, 0);
    return QPointF(((a - c) * (m * l - h * o) - (h - m) * (b * c - a * e)) / t,
                   ((b * c - a * e) * (o - l) - (m * l - h * o) * (e - b)) / t);
}

void Lx4PtAngle::calArrowPt(const QPointF& p, const QPointF& q, QPointF& a, QPointF& b) const
{
    QPointF t;
    if (p.x() == q.x())
        t = p.y() <= q.y() ? QPointF(0, 1) : QPointF(0, -1);
    else
        t = (q - p) / QLineF(p, q).length();
    const QPointF m(-t.y(), t.x());
    a = q - kHeadBack * t - kHeadSide * m;
    b = q - kHeadBack * t + kHeadSide * m;
}

// The arc spans the angle between the two directions: where a line stops
// short of the node with its start the farther end, its direction is carried
// to the node and drawn on as an arm.
tagNodeConstruction Lx4PtAngle::auxConstruction() const
{
    tagNodeConstruction aux;
    const QPointF n = getNode();
    if (n.isNull())
        return aux;
    const QPointF p0 = m_pts.at(0), p1 = m_pts.at(1), p2 = m_pts.at(2), p3 = m_pts.at(3);
    const bool far1 = extendTo(p0, p1, n, aux.lines);
    const bool far2 = extendTo(p2, p3, n, aux.lines);
    if (far1 == far2) {
        aux.arc = nodeArc(n, p1, p3);
    } else if (far1) {
        const QPointF q = n + (p1 - p0);
        aux.arc = nodeArc(n, q, p3);
        aux.lines.append(QLineF(n, armEnd(n, q)));
    } else {
        const QPointF r = n + (p3 - p2);
        aux.arc = nodeArc(n, p1, r);
        aux.lines.append(QLineF(n, armEnd(n, r)));
    }
    return aux;
}

void Lx4PtAngle::drawAuxLine(QPainter& painter) const
{
    const tagNodeConstruction aux = auxConstruction();
    if (!aux.arc.shown)
        return;
    // The painter holds the shape's pen here.
    painter.save();
    setDashedPen(painter);
    drawDashed(painter, aux.lines, aux.arc);
    painter.restore();
}

void Lx4PtAngle::drawLineWithHead(QPainter& painter, const QPointF& p, const QPointF& q) const
{
    QPointF a;
    QPointF b;
    calArrowPt(p, q, a, b);
    drawSegment(painter, p, q);
    drawSegment(painter, q, a);
    drawSegment(painter, q, b);
}

void Lx4PtAngle::paintShapePrivate(QPainter& painter) const
{
    if (m_pts.size() >= 2)
        drawLineWithHead(painter, m_pts.at(0), m_pts.at(1));
    if (m_pts.size() != 4)
        return;
    drawLineWithHead(painter, m_pts.at(2), m_pts.at(3));
    drawAuxLine(painter);
    painter.setRenderHint(QPainter::Antialiasing, false);
    paintLabelStack(painter, shownLabels());
}

QList<LxShape::LabelLine> Lx4PtAngle::shownLabels() const
{
    if (m_pts.size() == 4 && (m_label.shown & LABELBIT_ANGLE) && getAngle() >= 0)
        return {{LABEL_ANGLE, 0}};
    return {};
}
