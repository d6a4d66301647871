#include "lxparallel.h"

#include "measure/shapegeometry.h"

#include <QLineF>
#include <QPainter>

#include <cmath>

namespace {

// The direction of a line: vertical, or its slope. A line of no length
// counts as vertical.
struct Direction {
    bool vertical = true;
    double slope = 0;
};

Direction directionOf(const QPointF& p, const QPointF& q)
{
    Direction d;
    // The slope is dy/dx. Ends whose x differs by less than 1e-6 count as vertical. For
    // (0,0)-(2,1) the slope is 0.5.
    if (std::abs(p.x() - q.x()) >= 1e-6) {
        d.vertical = false;
        d.slope = (p.y() - q.y()) / (p.x() - q.x());
    }
    return d;
}

// The direction perpendicular to the line p-q.
Direction perpendicularOf(const QPointF& p, const QPointF& q)
{
    Direction d;
    // The slope is -dx/dy, and a horizontal line gives a vertical result. For (0,0)-(2,1),
    // (0-2)/(1-0) = -2, the negative reciprocal of 0.5.
    if (std::abs(p.y() - q.y()) >= 1e-6) {
        d.vertical = false;
        d.slope = (p.x() - q.x()) / (q.y() - p.y());
    }
    return d;
}

// The foot of q on the line through a in direction d.
QPointF footOn(const QPointF& q, const QPointF& a, const Direction& d)
{
    if (d.vertical)
        return QPointF(a.x(), q.y());
    const double s = d.slope;
    // This is the orthogonal projection onto y = s x + (a.y - s a.x). With s=1, a=(0,0) and
    // q=(2,0): x = (0+0+2-0)/2 = 1, so the foot is (1,1).
    const double x = (s * s * a.x() + s * q.y() + q.x() - s * a.y()) / (s * s + 1);
    return QPointF(x, s * x + (a.y() - s * a.x()));
}

Direction line1Of(const LxShape& s)
{
    return directionOf(s.getPt(0), s.getPt(1));
}

// Sets point i to the foot of pt on the line through the point before it,
// appending it while it is being placed.
void placeOnLine(LxShape& s, int i, const QPointF& pt, const Direction& d)
{
    // The reference is point i-1, so i must be at least 1, and the new point lies on the line
    // through the previous point in direction d.
    const QPointF q = footOn(pt, s.m_pts.at(i - 1), d);
    if (i < s.m_pts.size())
        s.m_pts[i] = q;
    else
        s.m_pts.append(q);
}

// Moves point i along its own line.
void slideOnLine(LxShape& s, int i, const QPointF& pt, const Direction& d)
{
    // Projecting onto the line through the point's own old position keeps it on that line: the
    // mouse moves it along the line, never across it.
    s.m_pts[i] = footOn(pt, s.m_pts.at(i), d);
}

double distanceOf(const QPointF& a, const QPointF& b)
{
    return QLineF(a, b).length();
}

void drawLine(QPainter& painter, const LxShape& s, int i)
{
    LxShape::drawSegment(painter, s.m_pts.at(i), s.m_pts.at(i + 1));
}

QList<LxShape::LabelLine> distanceLabel(const LxShape& s, int points)
{
    // One distance row is shown only at the full point count and only while the distance bit is
    // shown.
    if (s.m_pts.size() == points && (s.m_label.shown & LABELBIT_DISTANCE))
        return {{LABEL_DISTANCE, 0}};
    return {};
}

void paintLabels(QPainter& painter, const LxShape& s, const QList<LxShape::LabelLine>& stack)
{
    painter.setRenderHint(QPainter::Antialiasing, false);
    s.paintLabelStack(painter, stack);
}

void initDistanceLabel(LxShape& s)
{
    s.m_label.supported = LABELBIT_DISTANCE;
    s.m_label.shown = LABELBIT_DISTANCE;
}

// The centre line of two parallel lines, each end paired with the end on
// the same side.
void appendCentreLine(QList<QPointF>& out, const QPointF& a0, const QPointF& a1, const QPointF& b0, const QPointF& b1)
{
    // Ends are paired by the sign of their x spans. With a from (0,0) to (10,0) and b from (10,4)
    // to (0,4), the spans -10 and 10 give a negative product, so the centre line runs from (0,2)
    // to (10,2). Two vertical lines give a product of 0 and pair a0 with b0.
    if ((a0.x() - a1.x()) * (b0.x() - b1.x()) >= 0)
        out << (a0 + b0) / 2 << (a1 + b1) / 2;
    else
        out << (a0 + b1) / 2 << (a1 + b0) / 2;
}

}  // namespace

// --- LxParallel

LxParallel::LxParallel()
    : LxShape(SHAPE_PARALLEL)
{
    initDistanceLabel(*this);
}

LxParallel::LxParallel(const LxParallel* other) : LxShape(other) {}

bool LxParallel::isMoved(const QPointF& pt)
{
    // A parallel that is still being placed cannot be grabbed.
    return m_pts.size() >= 4 && LxShape::isMoved(pt);
}

void LxParallel::setPt(int i, const QPointF& pt)
{
    const int n = m_pts.size();
    if (!acceptsPt(i))
        return;
    if (i == 3)
        placeOnLine(*this, i, pt, line1Of(*this));
    else if (n == 4)
        slideOnLine(*this, i, pt, line1Of(*this));
    else
        LxShape::setPt(i, pt);
    updateDistPts();
}

QRectF LxParallel::getLabelUpdateRect() const { return labelStackRect(shownLabels()); }

QPointF LxParallel::getLabelRoot() const
{
    // The label sits at the middle of the distance segment, and at (0,0) before the shape is
    // complete.
    return m_pts.size() == 4 ? (getDistPt(0) + getDistPt(1)) / 2 : QPointF(0, 0);
}

QRegion LxParallel::getUpdateRegion(int w) const
{
    QRegion region;
    if (m_pts.size() >= 2)
        region |= lineRegion(m_pts.at(0), m_pts.at(1), w);
    if (m_pts.size() == 4) {
        const QPointF d0 = getDistPt(0);
        const QPointF d1 = getDistPt(1);
        // The region covers both lines, the dashed distance segment and the dashed extension from
        // the foot to point 2.
        region |= lineRegion(m_pts.at(2), m_pts.at(3), w) | lineRegion(d0, d1, w) | lineRegion(d1, m_pts.at(2), w);
    }
    return region;
}

void LxParallel::updateDistPts()
{
    if (m_pts.size() < 4)
        return;
    m_distPts.clear();
    const QPointF d0 = (m_pts.at(0) + m_pts.at(1)) / 2;
    m_distPts << d0 << footOn(d0, m_pts.at(2), line1Of(*this));
}

double LxParallel::getDistance() const
{
    // Below four points the distance is -1.
    return m_pts.size() >= 4 ? distanceOf(getDistPt(0), getDistPt(1)) : -1;
}

void LxParallel::paintShapePrivate(QPainter& painter) const
{
    if (m_pts.size() >= 2)
        drawLine(painter, *this, 0);
    if (m_pts.size() != 4)
        return;
    drawLine(painter, *this, 2);
    setDashedPen(painter);
    drawSegment(painter, getDistPt(0), getDistPt(1));
    drawSegment(painter, getDistPt(1), m_pts.at(2));
    paintLabels(painter, *this, shownLabels());
}

QList<LxShape::LabelLine> LxParallel::shownLabels() const { return distanceLabel(*this, 4); }

// --- LxTwoParallels

LxTwoParallels::LxTwoParallels()
    : LxShape(SHAPE_TWOPARALLELS)
{
    initDistanceLabel(*this);
}

LxTwoParallels::LxTwoParallels(const LxTwoParallels* other) : LxShape(other) {}

bool LxTwoParallels::isMoved(const QPointF& pt)
{
    return m_pts.size() >= 8 && LxShape::isMoved(pt);
}

// The second point of lines 2 to 4 is held on the parallel through the
// line's first point; once complete every point slides along its line.
void LxTwoParallels::setPt(int i, const QPointF& pt)
{
    const int n = m_pts.size();
    if (!acceptsPt(i))
        return;
    if (i == 3 || i == 5 || i == 7)
        placeOnLine(*this, i, pt, line1Of(*this));
    else if (n == 8)
        slideOnLine(*this, i, pt, line1Of(*this));
    else
        LxShape::setPt(i, pt);
    // The centre lines are rebuilt first because the distance reads them.
    updateExternShape();
    updateDistPts();
}

QRectF LxTwoParallels::getLabelUpdateRect() const { return labelStackRect(shownLabels()); }

QPointF LxTwoParallels::getLabelRoot() const
{
    return m_pts.size() == 8 ? (getDistPt(0) + getDistPt(1)) / 2 : QPointF(0, 0);
}

QRegion LxTwoParallels::getUpdateRegion(int w) const
{
    QRegion region;
    const int n = m_pts.size();
    if (n >= 2)
        region |= lineRegion(m_pts.at(0), m_pts.at(1), w);
    if (n >= 4)
        region |= lineRegion(m_pts.at(2), m_pts.at(3), w) | lineRegion(getExternPt(0), getExternPt(1), w);
    if (n >= 6)
        region |= lineRegion(m_pts.at(4), m_pts.at(5), w);
    if (n == 8) {
        const QPointF d0 = getDistPt(0);
        const QPointF d1 = getDistPt(1);
        region |= lineRegion(m_pts.at(6), m_pts.at(7), w) | lineRegion(getExternPt(2), getExternPt(3), w)
            | lineRegion(d0, d1, w) | lineRegion(d1, getExternPt(2), w);
    }
    return region;
}

void LxTwoParallels::updateExternShape()
{
    m_externPts.clear();
    if (m_pts.size() >= 4)
        appendCentreLine(m_externPts, m_pts.at(0), m_pts.at(1), m_pts.at(2), m_pts.at(3));
    if (m_pts.size() == 8)
        appendCentreLine(m_externPts, m_pts.at(4), m_pts.at(5), m_pts.at(6), m_pts.at(7));
}

// The distance is measured from the middle of centre line 1 across to
// centre line 2.
void LxTwoParallels::updateDistPts()
{
    if (m_pts.size() != 8 || m_externPts.size() != 4)
        return;
    m_distPts.clear();
    const QPointF d0 = (getExternPt(0) + getExternPt(1)) / 2;
    m_distPts << d0 << footOn(d0, getExternPt(2), directionOf(getExternPt(0), getExternPt(1)));
}

double LxTwoParallels::getDistance() const
{
    return m_pts.size() >= 8 ? distanceOf(getDistPt(0), getDistPt(1)) : -1;
}

void LxTwoParallels::paintShapePrivate(QPainter& painter) const
{
    // Each line is drawn as soon as both of its ends exist.
    for (int i = 0; i + 1 < m_pts.size(); i += 2)
        drawLine(painter, *this, i);
    setDashedPen(painter);
    if (m_externPts.size() >= 2)
        drawSegment(painter, getExternPt(0), getExternPt(1));
    // The second centre line and the distance segments need both centre lines and the two distance
    // points.
    if (m_externPts.size() == 4 && m_distPts.size() == 2) {
        drawSegment(painter, getExternPt(2), getExternPt(3));
        drawSegment(painter, getDistPt(0), getDistPt(1));
        drawSegment(painter, getDistPt(1), getExternPt(2));
    }
    if (m_pts.size() == 8)
        paintLabels(painter, *this, shownLabels());
}

QList<LxShape::LabelLine> LxTwoParallels::shownLabels() const { return distanceLabel(*this, 8); }

// --- LxVertical

LxVertical::LxVertical()
    : LxShape(SHAPE_VERTICAL)
{
    initDistanceLabel(*this);
}

LxVertical::LxVertical(const LxVertical* other) : LxShape(other) {}

bool LxVertical::isMoved(const QPointF& pt)
{
    return m_pts.size() >= 3 && LxShape::isMoved(pt);
}

// All three points move freely.
void LxVertical::setPt(int i, const QPointF& pt)
{
    LxShape::setPt(i, pt);
    updateDistPts();
}

QRectF LxVertical::getLabelUpdateRect() const { return labelStackRect(shownLabels()); }

QPointF LxVertical::getLabelRoot() const
{
    return m_pts.size() == 3 ? (getDistPt(0) + m_pts.at(2)) / 2 : QPointF(0, 0);
}

QRegion LxVertical::getUpdateRegion(int w) const
{
    QRegion region;
    if (m_pts.size() >= 2)
        region |= lineRegion(m_pts.at(0), m_pts.at(1), w);
    if (m_pts.size() == 3)
        region |= lineRegion(getDistPt(0), m_pts.at(2), w);
    return region;
}

void LxVertical::updateDistPts()
{
    if (m_pts.size() < 3)
        return;
    m_distPts.clear();
    m_distPts << footOn(m_pts.at(2), m_pts.at(0), line1Of(*this)) << m_pts.at(2);
}

double LxVertical::getDistance() const
{
    return m_pts.size() >= 3 ? distanceOf(getDistPt(0), m_pts.at(2)) : -1;
}

void LxVertical::paintShapePrivate(QPainter& painter) const
{
    if (m_pts.size() >= 2)
        drawLine(painter, *this, 0);
    if (m_pts.size() != 3)
        return;
    drawSegment(painter, m_pts.at(2), getDistPt(0));
    // Line 1 drawn on to the foot when the foot lies beyond it.
    setDashedPen(painter);
    drawSegment(painter, getDistPt(0), m_pts.at(0));
    paintLabels(painter, *this, shownLabels());
}

QList<LxShape::LabelLine> LxVertical::shownLabels() const { return distanceLabel(*this, 3); }

// --- Lx4PtVertical

Lx4PtVertical::Lx4PtVertical()
    : LxShape(SHAPE_VERTICAL4PT)
{
    // This shape reports lengths, not a distance.
    m_label.supported = LABELBIT_LENGTH;
    m_label.shown = LABELBIT_LENGTH;
}

Lx4PtVertical::Lx4PtVertical(const Lx4PtVertical* other) : LxShape(other) {}

bool Lx4PtVertical::isMoved(const QPointF& pt)
{
    return m_pts.size() >= 4 && LxShape::isMoved(pt);
}

// p3 is held on the perpendicular through p2; once complete p0 and p1 slide
// along line 1 and p2 along the perpendicular.
void Lx4PtVertical::setPt(int i, const QPointF& pt)
{
    const int n = m_pts.size();
    if (!acceptsPt(i))
        return;
    if (i == 3)
        placeOnLine(*this, i, pt, perpendicularOf(m_pts.at(0), m_pts.at(1)));
    else if (n == 4 && i == 2)
        slideOnLine(*this, i, pt, perpendicularOf(m_pts.at(0), m_pts.at(1)));
    else if (n == 4)
        slideOnLine(*this, i, pt, line1Of(*this));
    else
        LxShape::setPt(i, pt);
    updateDistPts();
}

QRectF Lx4PtVertical::getLabelUpdateRect() const { return labelStackRect(shownLabels()); }

QPointF Lx4PtVertical::getLabelRoot() const
{
    // The label is rooted at point 0, and at (0,0) until all four points exist.
    return m_pts.size() == 4 ? m_pts.at(0) : QPointF(0, 0);
}

QRegion Lx4PtVertical::getUpdateRegion(int w) const
{
    QRegion region;
    if (m_pts.size() >= 2)
        region |= lineRegion(m_pts.at(0), m_pts.at(1), w);
    if (m_pts.size() == 4)
        region |= lineRegion(m_pts.at(2), m_pts.at(3), w) | lineRegion(getDistPt(0), m_pts.at(2), w);
    return region;
}

double Lx4PtVertical::getLength() const
{
    return m_pts.size() >= 2 ? 2 * distanceOf(m_pts.at(0), m_pts.at(1)) : -1;
}

void Lx4PtVertical::updateDistPts()
{
    if (m_pts.size() < 4)
        return;
    m_distPts.clear();
    m_distPts << footOn(m_pts.at(2), m_pts.at(0), line1Of(*this));
}

double Lx4PtVertical::getLength2() const
{
    return m_pts.size() >= 4 ? 2 * distanceOf(m_pts.at(2), m_pts.at(3)) : -1;
}

void Lx4PtVertical::paintShapePrivate(QPainter& painter) const
{
    if (m_pts.size() >= 2)
        drawLine(painter, *this, 0);
    if (m_pts.size() != 4)
        return;
    drawLine(painter, *this, 2);
    setDashedPen(painter);
    // Dashed segments join the foot to point 0 and to point 2.
    drawSegment(painter, getDistPt(0), m_pts.at(0));
    drawSegment(painter, getDistPt(0), m_pts.at(2));
    paintLabels(painter, *this, shownLabels());
}

// L1 stands above L2.
QList<LxShape::LabelLine> Lx4PtVertical::shownLabels() const
{
    // Both rows need the length bit and a complete shape.
    if (m_pts.size() == 4 && (m_label.shown & LABELBIT_LENGTH))
        return {{LABEL_LENGTH, 2}, {LABEL_LENGTH, 1}};
    return {};
}
