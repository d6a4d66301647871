/*
 * Implements three two-circle measurement shapes on top of LxShape, each working out its bounding
 * square, repaint region, measurements and painting from m_pts. Every method checks how many
 * points are placed, so a shape still being drawn paints and reports only its finished part, and
 * each measurement returns -1 until enough points exist. The annulus and the centre-plus-rim shape
 * read their centres straight from the points. The three-point shape derives each centre with
 * circumCentre and caches it in m_distPts through updateDistPts, which setPt calls after each edit
 * that completes or changes a circle; its centre handles, distance line and moves read that cache.
 */
#include "lxtwocircle.h"

#include "measure/shapegeometry.h"

#include <QLineF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// Bounding square of the circle about c with radius r; for example c (10, 20) and r 5 give (5, 15,
// 10, 10).
QRectF squareAbout(const QPointF& c, double r)
{
    return QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r);
}

double distanceOf(const QPointF& a, const QPointF& b)
{
    return QLineF(a, b).length();
}

void drawCircle(QPainter& painter, const QRectF& square)
{
    // Every circle of these shapes is shifted by the same LxShape::m_offset, so the repaint
    // regions, which are built from unshifted squares, rely on that shared offset.
    painter.drawEllipse(square.translated(LxShape::m_offset));
}

// The square of the circle through points first to first + 2; a zero
// rectangle for a circle without radius.
QRectF rimSquare(const LxShape& s, int first)
{
    const QPointF p = s.m_pts.at(first);
    const QPointF c = circumCentre(p, s.m_pts.at(first + 1), s.m_pts.at(first + 2));
    const double r = distanceOf(p, c);
    // A zero radius gives a zero-width rectangle, which callers test with width() > 0 to skip both
    // drawing and the repaint region.
    return r > 0 ? squareAbout(c, r) : QRectF(0, 0, 0, 0);
}

// Distance on line 0 when shown, then the two diameter lines, d2 below d1.
QList<LxShape::LabelLine> twoCircleLabels(const LxShape& s, int points)
{
    QList<LxShape::LabelLine> stack;
    // Gives no label lines until every point is placed: 4 for the centre-plus-rim shape, 6 for the
    // three-point shape.
    if (s.m_pts.size() != points)
        return stack;
    if (s.m_label.shown & LABELBIT_DISTANCE)
        stack.append({LABEL_DISTANCE, 0});
    if (s.m_label.shown & LABELBIT_DIAMETER)
        stack << LxShape::LabelLine{LABEL_DIAMETER, 2} << LxShape::LabelLine{LABEL_DIAMETER, 1};
    return stack;
}

void paintLabels(QPainter& painter, const LxShape& s, const QList<LxShape::LabelLine>& stack)
{
    // The hint stays off on the painter, so each paintShapePrivate calls this last, after its
    // circles are drawn.
    painter.setRenderHint(QPainter::Antialiasing, false);
    s.paintLabelStack(painter, stack);
}

}  // namespace

// --- LxAnnulus

LxAnnulus::LxAnnulus()
    : LxShape(SHAPE_ANNULUS)
{
    // Only the diameter label is offered, and it is on by default.
    m_label.supported = LABELBIT_DIAMETER;
    m_label.shown = LABELBIT_DIAMETER;
}

LxAnnulus::LxAnnulus(const LxAnnulus* other) : LxShape(other) {}

bool LxAnnulus::isMoved(const QPointF& pt)
{
    // A partly placed annulus never counts as moved; the base hit test applies only from three
    // points on.
    return m_pts.size() >= 3 && LxShape::isMoved(pt);
}

QRectF LxAnnulus::getDrawRect() const
{
    // While circle 2 is not yet placed, the rectangle is circle 1's square.
    if (m_pts.size() == 2)
        return squareAbout(m_pts.at(0), distanceOf(m_pts.at(0), m_pts.at(1)));
    if (m_pts.size() < 3)
        return QRectF(0, 0, 0, 0);
    const QPointF c = m_pts.at(0);
    // The larger radius bounds both circles: radii 5 and 8 about (0, 0) give (-8, -8, 16, 16).
    return squareAbout(c, std::max(distanceOf(c, m_pts.at(1)), distanceOf(c, m_pts.at(2))));
}

QRectF LxAnnulus::getLabelUpdateRect() const { return labelStackRect(shownLabels()); }

QPointF LxAnnulus::getLabelRoot() const
{
    // The label hangs from the common centre only once the annulus is complete; before that it
    // returns the origin.
    return m_pts.size() == 3 ? m_pts.at(0) : QPointF(0, 0);
}

QRegion LxAnnulus::getUpdateRegion(int w) const
{
    QRegion region;
    // Joins one ring per placed circle; i stops at 2, so any further point is ignored, and fewer
    // than two points give an empty region.
    for (int i = 1; i < m_pts.size() && i <= 2; ++i)
        region |= ringRegion(squareAbout(m_pts.at(0), distanceOf(m_pts.at(0), m_pts.at(i))), w);
    return region;
}

double LxAnnulus::getDiameter() const
{
    // Twice the radius to rim point 1; -1 marks a circle not yet placed.
    return m_pts.size() >= 2 ? 2 * distanceOf(m_pts.at(0), m_pts.at(1)) : -1;
}

double LxAnnulus::getDiameter2() const
{
    return m_pts.size() >= 3 ? 2 * distanceOf(m_pts.at(0), m_pts.at(2)) : -1;
}

// The ring between the circles, whichever is the larger.
double LxAnnulus::getArea() const
{
    if (m_pts.size() < 3)
        return -1;
    const double r1 = distanceOf(m_pts.at(0), m_pts.at(1));
    const double r2 = distanceOf(m_pts.at(0), m_pts.at(2));
    // For example, radii 2 and 1 give |4π − π| = 3π.
    return std::abs(r1 * kShapePi * r1 - kShapePi * r2 * r2);
}

double LxAnnulus::getDistance() const
{
    // The radii differ by half the diameters' difference: diameters 10 and 6 give |5 − 3| = 2.
    return m_pts.size() >= 3 ? std::abs(getDiameter() * 0.5 - getDiameter2() * 0.5) : -1;
}

void LxAnnulus::paintShapePrivate(QPainter& painter) const
{
    // Circle 1 appears as soon as its rim point exists; circle 2 and the labels wait for exactly
    // three points.
    if (m_pts.size() < 2)
        return;
    const QPointF c = m_pts.at(0);
    drawCircle(painter, squareAbout(c, distanceOf(c, m_pts.at(1))));
    if (m_pts.size() != 3)
        return;
    drawCircle(painter, squareAbout(c, distanceOf(c, m_pts.at(2))));
    paintLabels(painter, *this, shownLabels());
}

QList<LxShape::LabelLine> LxAnnulus::shownLabels() const
{
    // Both diameter lines only when the annulus is complete and the diameter bit is set; otherwise
    // an empty stack.
    if (m_pts.size() == 3 && (m_label.shown & LABELBIT_DIAMETER))
        return {{LABEL_DIAMETER, 2}, {LABEL_DIAMETER, 1}};
    return {};
}

// --- LxTwoCircles

LxTwoCircles::LxTwoCircles()
    : LxShape(SHAPE_TWOCIRCLES)
{
    // Unlike the three-point shape, this one also offers LABELBIT_NONE; the distance of the
    // centres is shown by default.
    m_label.supported = LABELBIT_NONE | LABELBIT_DIAMETER | LABELBIT_DISTANCE;
    m_label.shown = LABELBIT_DISTANCE;
}

LxTwoCircles::LxTwoCircles(const LxTwoCircles* other) : LxShape(other) {}

bool LxTwoCircles::isMoved(const QPointF& pt)
{
    return m_pts.size() >= 4 && LxShape::isMoved(pt);
}

// A circle without radius still counts with its centre.
QRectF LxTwoCircles::getDrawRect() const
{
    // Zero until all four points exist; after that, the union of both circles' squares.
    if (m_pts.size() < 4)
        return QRectF(0, 0, 0, 0);
    const QRectF a = squareAbout(m_pts.at(0), distanceOf(m_pts.at(0), m_pts.at(1)));
    const QRectF b = squareAbout(m_pts.at(2), distanceOf(m_pts.at(2), m_pts.at(3)));
    const QPointF topLeft(std::min(a.left(), b.left()), std::min(a.top(), b.top()));
    const QPointF bottomRight(std::max(a.right(), b.right()), std::max(a.bottom(), b.bottom()));
    // For example, circles at (0, 0) with r 2 and at (10, 0) with r 1 give the corners (-2, -2)
    // and (11, 2).
    return QRectF(topLeft, bottomRight);
}

QRectF LxTwoCircles::getLabelUpdateRect() const { return labelStackRect(shownLabels()); }

QPointF LxTwoCircles::getLabelRoot() const
{
    // The label hangs midway between the two centres, and only once all four points are placed.
    return m_pts.size() == 4 ? (m_pts.at(0) + m_pts.at(2)) / 2 : QPointF(0, 0);
}

QRegion LxTwoCircles::getUpdateRegion(int w) const
{
    QRegion region;
    const int n = m_pts.size();
    // The region grows as points are placed, matching what paintShapePrivate draws: ring 1 from
    // two points, the centre line from three, ring 2 from four.
    if (n >= 2)
        region |= ringRegion(squareAbout(m_pts.at(0), distanceOf(m_pts.at(0), m_pts.at(1))), w);
    if (n >= 3)
        region |= lineRegion(m_pts.at(0), m_pts.at(2), w);
    if (n >= 4)
        region |= ringRegion(squareAbout(m_pts.at(2), distanceOf(m_pts.at(2), m_pts.at(3))), w);
    return region;
}

// The diameter labels of the two circles carry their radii.
double LxTwoCircles::getDiameter() const
{
    return m_pts.size() >= 4 ? distanceOf(m_pts.at(0), m_pts.at(1)) : -1;
}

double LxTwoCircles::getDiameter2() const
{
    // -1 until all four points exist, even though circle 1 alone may already be complete.
    return m_pts.size() >= 4 ? distanceOf(m_pts.at(2), m_pts.at(3)) : -1;
}

double LxTwoCircles::getDistance() const
{
    return m_pts.size() >= 4 ? distanceOf(m_pts.at(0), m_pts.at(2)) : -1;
}

void LxTwoCircles::paintShapePrivate(QPainter& painter) const
{
    // Draws in the order the points are placed: circle 1, the dashed line between the centres,
    // then circle 2 and the labels once complete.
    const int n = m_pts.size();
    if (n < 2)
        return;
    drawCircle(painter, squareAbout(m_pts.at(0), distanceOf(m_pts.at(0), m_pts.at(1))));
    if (n >= 3)
        drawDashedSegment(painter, m_pts.at(0), m_pts.at(2));
    if (n != 4)
        return;
    drawCircle(painter, squareAbout(m_pts.at(2), distanceOf(m_pts.at(2), m_pts.at(3))));
    paintLabels(painter, *this, shownLabels());
}

QList<LxShape::LabelLine> LxTwoCircles::shownLabels() const { return twoCircleLabels(*this, 4); }

// --- Lx3PtTwoCircles

Lx3PtTwoCircles::Lx3PtTwoCircles()
    : LxShape(SHAPE_TWOCIRCLES3PT)
{
    // Offers diameter and distance but no LABELBIT_NONE; the distance is shown by default.
    m_label.supported = LABELBIT_DIAMETER | LABELBIT_DISTANCE;
    m_label.shown = LABELBIT_DISTANCE;
}

Lx3PtTwoCircles::Lx3PtTwoCircles(const Lx3PtTwoCircles* other) : LxShape(other) {}

bool Lx3PtTwoCircles::isMoved(const QPointF& pt)
{
    return m_pts.size() >= 6 && LxShape::isMoved(pt);
}

// Handles 6 and 7 move a whole circle; the third point of each circle
// brings its centre; once complete every edit keeps both centres current.
void Lx3PtTwoCircles::setPt(int i, const QPointF& pt)
{
    const int n = m_pts.size();
    // The centre handles act only on a complete shape; i − 6 picks circle 0 or 1.
    if ((i == 6 || i == 7) && n == 6) {
        moveCircle(i - 6, pt);
        updateDistPts();
        return;
    }
    // Index n passes, as the next point to place; anything further out is dropped.
    if (i < 0 || i > n)
        return;
    // The centres are rebuilt when a circle's third point is set or the shape is complete; earlier
    // points of an unfinished triple leave the cache as it is.
    if (i == 2 || i == 5 || n == 6) {
        LxShape::setPt(i, pt);
        updateDistPts();
        return;
    }
    LxShape::setPt(i, pt);
}

void Lx3PtTwoCircles::moveCircle(int k, const QPointF& pt)
{
    // The step is taken from the cached centre, so m_distPts must be current; setPt rebuilds it
    // after each move.
    const QPointF c = getDistPt(k);
    double dx = pt.x() - c.x();
    double dy = pt.y() - c.y();
    const int first = 3 * k;
    double minX = m_pts.at(first).x(), maxX = minX;
    double minY = m_pts.at(first).y(), maxY = minY;
    for (int i = first + 1; i < first + 3; ++i) {
        minX = std::min(minX, m_pts.at(i).x());
        maxX = std::max(maxX, m_pts.at(i).x());
        minY = std::min(minY, m_pts.at(i).y());
        maxY = std::max(maxY, m_pts.at(i).y());
    }
    // The step is cut against the bounding box of the three points: maxX 90, m_fW 100 and dx 15
    // give dx 10. Only one side is checked per axis.
    if (dx + maxX > m_fW)
        dx = m_fW - maxX;
    else if (dx + minX < 0)
        dx = -minX;
    if (dy + maxY > m_fH)
        dy = m_fH - maxY;
    else if (dy + minY < 0)
        dy = -minY;
    for (int i = first; i < first + 3; ++i)
        m_pts[i] += QPointF(dx, dy);
}

QRectF Lx3PtTwoCircles::getDrawRect() const
{
    if (m_pts.size() != 6)
        return QRectF(0, 0, 0, 0);
    const QPointF c1 = getDistPt(0);
    const QPointF c2 = getDistPt(1);
    return QRectF(c1.x(), c1.y(), c2.x() - c1.x(), c2.y() - c1.y());
}

QList<QRectF> Lx3PtTwoCircles::getResizeRects()
{
    // One handle per point, followed by up to two centre handles, so indices 6 and 7 are the
    // centres, as setPt expects.
    m_resizeRects.clear();
    for (const QPointF& p : m_pts)
        m_resizeRects.append(handleRect(p));
    for (int k = 0; k < m_distPts.size() && k < 2; ++k)
        m_resizeRects.append(handleRect(m_distPts.at(k)));
    return m_resizeRects;
}

QRectF Lx3PtTwoCircles::getLabelUpdateRect() const { return labelStackRect(shownLabels()); }

QPointF Lx3PtTwoCircles::getLabelRoot() const
{
    const int n = m_pts.size();
    // Works out both centres afresh from the points instead of reading m_distPts.
    const QPointF k1 = n >= 3 ? circumCentre(m_pts.at(0), m_pts.at(1), m_pts.at(2)) : QPointF(0, 0);
    const QPointF k2 = n == 6 ? circumCentre(m_pts.at(3), m_pts.at(4), m_pts.at(5)) : QPointF(0, 0);
    return (k1 + k2) / 2;
}

// A nearly straight triple has a far centre, so the line between the
// centres is cut to the area that regions cover.
QRegion Lx3PtTwoCircles::getUpdateRegion(int w) const
{
    QRegion region;
    for (const QRectF& square : {getRect1(), getRect2()}) {
        // A circle without radius has a zero-width square and adds no ring.
        if (square.width() > 0)
            region |= ringRegion(square, w);
    }
    // The line between the centres uses the cached centres.
    if (m_pts.size() == 6)
        region |= lineRegion(getDistPt(0), getDistPt(1), w);
    return region;
}

void Lx3PtTwoCircles::updateDistPts()
{
    // With fewer than three points, the cache keeps whatever it held. Otherwise it is rebuilt: one
    // centre for three to five points, two for six.
    if (m_pts.size() < 3)
        return;
    m_distPts.clear();
    m_distPts.append(circumCentre(m_pts.at(0), m_pts.at(1), m_pts.at(2)));
    if (m_pts.size() == 6)
        m_distPts.append(circumCentre(m_pts.at(3), m_pts.at(4), m_pts.at(5)));
}

double Lx3PtTwoCircles::getDiameter() const
{
    // The distance from rim point 0 to the cached centre 1; -1 until all six points exist.
    return m_pts.size() == 6 ? distanceOf(m_pts.at(0), getDistPt(0)) : -1;
}

double Lx3PtTwoCircles::getDiameter2() const
{
    return m_pts.size() == 6 ? distanceOf(m_pts.at(3), getDistPt(1)) : -1;
}

double Lx3PtTwoCircles::getDistance() const
{
    // The distance between the cached centres.
    return m_pts.size() == 6 ? distanceOf(getDistPt(0), getDistPt(1)) : -1;
}

void Lx3PtTwoCircles::paintShapePrivate(QPainter& painter) const
{
    // Circle 1 is drawn as soon as its three points give it a radius. The dashed line additionally
    // needs both centres to be cached.
    const QRectF first = getRect1();
    if (first.width() > 0)
        drawCircle(painter, first);
    if (m_pts.size() != 6)
        return;
    if (m_distPts.size() == 2)
        drawDashedSegment(painter, getDistPt(0), getDistPt(1));
    const QRectF second = getRect2();
    if (second.width() > 0)
        drawCircle(painter, second);
    paintLabels(painter, *this, shownLabels());
}

QRectF Lx3PtTwoCircles::getRect1() const
{
    return m_pts.size() >= 3 ? rimSquare(*this, 0) : QRectF(0, 0, 0, 0);
}

QRectF Lx3PtTwoCircles::getRect2() const
{
    return m_pts.size() == 6 ? rimSquare(*this, 3) : QRectF(0, 0, 0, 0);
}

QList<LxShape::LabelLine> Lx3PtTwoCircles::shownLabels() const { return twoCircleLabels(*this, 6); }
