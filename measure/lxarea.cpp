/*
 * The rectangle, ellipse, polygon and curve shapes, built on the helpers in the anonymous
 * namespace below. The rectangle and ellipse keep two opposite corners in m_pts, and their
 * measures read -1 until both are placed. The polygon and curve treat m_pts as a chain of
 * vertices: closed back to the first point for the polygon, open for the curve. Each shape's
 * shownLabels turns the bits of m_label.shown into a label stack. Both getLabelUpdateRect and
 * paintShapePrivate take that same stack, so the labels that are painted and the area that is
 * refreshed stay in step.
 */
#include "lxarea.h"
#include "shapegeometry.h"

#include <QLineF>
#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <cmath>

namespace {

// A box exists only once exactly two corners are placed; every box measure and paint checks this
// first.
bool hasBox(const LxShape& s)
{
    return s.m_pts.size() == 2;
}

// The extent does not depend on which corner came first: (10,5) and (4,9) give a width of 6 and a
// height of 4.
double boxWidth(const LxShape& s)
{
    return std::abs(s.m_pts.at(0).x() - s.m_pts.at(1).x());
}

double boxHeight(const LxShape& s)
{
    return std::abs(s.m_pts.at(0).y() - s.m_pts.at(1).y());
}

// Label stacks of the box shapes stand on the middle of the upper edge.
QPointF boxLabelRoot(const LxShape& s)
{
    // Corners (10,40) and (30,20) give the root (20,20), the smaller y of the two.
    if (!hasBox(s))
        return QPointF(0, 0);
    const QPointF p0 = s.m_pts.at(0);
    const QPointF p1 = s.m_pts.at(1);
    return QPointF((p0.x() + p1.x()) / 2, std::min(p0.y(), p1.y()));
}

// The outline grown by w to either side: the box grown by w, aligned
// outward, less the box 2w inside that.
QRegion boxBand(const LxShape& s, int w, QRegion::RegionType kind)
{
    // With fewer than two points there is no box to band, so nothing is refreshed.
    if (s.m_pts.size() < 2)
        return QRegion();
    return boxBandRegion(s.getDrawRect(), w, kind);
}

// Sums the successive segments, and for a closed chain the edge from last back to first. Points
// (0,0),(3,0),(3,4) give 7 open and 12 closed; zero or one point gives 0.
double polylineLength(const QList<QPointF>& pts, bool closed)
{
    double length = 0;
    for (int i = 0; i + 1 < pts.size(); ++i)
        length += QLineF(pts.at(i), pts.at(i + 1)).length();
    if (closed && pts.size() > 1)
        length += QLineF(pts.last(), pts.first()).length();
    return length;
}

// The union of the band around each segment, plus the closing edge for a closed chain.
QRegion polylineRegion(const LxShape& s, int w, bool closed)
{
    const QList<QPointF>& pts = s.m_pts;
    if (pts.size() < 2)
        return QRegion();
    QRegion region;
    for (int i = 0; i + 1 < pts.size(); ++i)
        region |= s.lineRegion(pts.at(i), pts.at(i + 1), w);
    if (closed)
        region |= s.lineRegion(pts.last(), pts.first(), w);
    return region;
}

// The first point counts as the root only once a second point exists; before that (0,0) stands in
// as no root.
QPointF firstPointRoot(const LxShape& s)
{
    return s.m_pts.size() >= 2 ? s.m_pts.first() : QPointF(0, 0);
}

// The draw rect moved by the shared static offset, which burning into an image sets to (0,0).
QRectF shiftedBox(const LxShape& s)
{
    return s.getDrawRect().translated(LxShape::m_offset);
}

}  // namespace

// --- LxRect

LxRect::LxRect()
    : LxShape(SHAPE_RECT)
{
    // Of the three supported labels, only length and width show by default.
    m_label.supported = LABELBIT_PERIMETER | LABELBIT_AREA | LABELBIT_LENGTHWIDTH;
    m_label.shown = LABELBIT_LENGTHWIDTH;
}

LxRect::LxRect(const LxRect* other) : LxShape(other) {}

bool LxRect::isMoved(const QPointF& pt)
{
    return m_pts.size() >= 2 && LxShape::isMoved(pt);
}

QList<QRectF> LxRect::getResizeRects()
{
    // Stores the box handles in m_resizeRects as well as returning them.
    m_resizeRects = boxHandles();
    return m_resizeRects;
}

QRectF LxRect::getLabelUpdateRect() const { return labelStackRect(shownLabels()); }
QPointF LxRect::getLabelRoot() const { return boxLabelRoot(*this); }
QRegion LxRect::getUpdateRegion(int w) const { return boxBand(*this, w, QRegion::Rectangle); }
double LxRect::getLength() const { return hasBox(*this) ? boxWidth(*this) : -1; }
double LxRect::getWidth() const { return hasBox(*this) ? boxHeight(*this) : -1; }
QPointF LxRect::getStartPt() const { return getPt(0); }
QPointF LxRect::getEndPt() const { return getPt(1); }

double LxRect::getPerimeter() const
{
    // A 6 by 4 box gives a perimeter of 20 and an area of 24.
    return hasBox(*this) ? 2 * (boxWidth(*this) + boxHeight(*this)) : -1;
}

double LxRect::getArea() const
{
    return hasBox(*this) ? boxWidth(*this) * boxHeight(*this) : -1;
}

void LxRect::paintShapePrivate(QPainter& painter) const
{
    if (!hasBox(*this))
        return;
    painter.drawRect(shiftedBox(*this));
    painter.setRenderHint(QPainter::Antialiasing, false);
    paintLabelStack(painter, shownLabels());
}

QList<LxShape::LabelLine> LxRect::shownLabels() const
{
    QList<LabelLine> stack;
    if (!hasBox(*this))
        return stack;
    if (m_label.shown & LABELBIT_AREA)
        stack.append({LABEL_AREA, 0});
    if (m_label.shown & LABELBIT_PERIMETER)
        stack.append({LABEL_PERIMETER, 0});
    // Either bit adds both lines, width before length.
    if (m_label.shown & (LABELBIT_LENGTH | LABELBIT_LENGTHWIDTH)) {
        stack.append({LABEL_WIDTH, 0});
        stack.append({LABEL_LENGTH, 0});
    }
    return stack;
}

// --- LxEllipse

LxEllipse::LxEllipse()
    : LxShape(SHAPE_ELLIPSE)
{
    m_label.supported = LABELBIT_AXES;
    m_label.shown = LABELBIT_AXES;
}

LxEllipse::LxEllipse(const LxEllipse* other) : LxShape(other) {}

bool LxEllipse::isMoved(const QPointF& pt)
{
    return m_pts.size() >= 2 && LxShape::isMoved(pt);
}

QList<QRectF> LxEllipse::getResizeRects()
{
    m_resizeRects = boxHandles();
    return m_resizeRects;
}

QRectF LxEllipse::getLabelUpdateRect() const { return labelStackRect(shownLabels()); }
QPointF LxEllipse::getLabelRoot() const { return boxLabelRoot(*this); }
QRegion LxEllipse::getUpdateRegion(int w) const { return boxBand(*this, w, QRegion::Ellipse); }

double LxEllipse::getLongAxis() const
{
    return hasBox(*this) ? std::max(boxWidth(*this), boxHeight(*this)) : -1;
}

double LxEllipse::getShortAxis() const
{
    return hasBox(*this) ? std::min(boxWidth(*this), boxHeight(*this)) : -1;
}

// An approximation of the ellipse's circumference with a correction factor;
// a box without extent has none.
double LxEllipse::getPerimeter() const
{
    if (!hasBox(*this))
        return -1;
    const double a = getLongAxis() * 0.5;
    const double b = getShortAxis() * 0.5;
    // A box without extent has a = b = 0. Returning here keeps the divisions below from dividing
    // by zero, since a is never smaller than b.
    if (a + b == 0)
        return 0;
    // For a circle a = b, so q = 0 and the power term is 0, and both factors are 1. That leaves
    // π(a + b): a = b = 5 gives 10π ≈ 31.42.
    const double q = (a - b) / (a + b);
    const double h = q * q;
    return (1 + 8.873576742857143 * std::pow((a - b) / a, 33.697)) * (1 + 3 * h / (10 + std::sqrt(4 - 3 * h)))
        * ((a + b) * kShapePi);
}

double LxEllipse::getArea() const
{
    if (!hasBox(*this))
        return -1;
    // π·a·b on the half-axes: a 10 by 4 box gives 5·2·π ≈ 31.4.
    return (getLongAxis() * 0.5 * kShapePi) * (getShortAxis() * 0.5);
}

void LxEllipse::paintShapePrivate(QPainter& painter) const
{
    if (!hasBox(*this))
        return;
    painter.drawEllipse(shiftedBox(*this));
    // The dashed axes are drawn only while the axes label is shown.
    if (m_label.shown & LABELBIT_AXES)
        drawAxis(painter);
    painter.setRenderHint(QPainter::Antialiasing, false);
    paintLabelStack(painter, shownLabels());
}

void LxEllipse::drawAxis(QPainter& painter) const
{
    QPen pen = painter.pen();
    pen.setStyle(Qt::DashLine);
    painter.setPen(pen);
    const QPointF p0 = m_pts.at(0);
    const QPointF p1 = m_pts.at(1);
    const double midX = (p0.x() + p1.x()) / 2;
    const double midY = (p0.y() + p1.y()) / 2;
    // The vertical axis runs through the box centre from one edge to the other, then the
    // horizontal axis does the same.
    drawSegment(painter, QPointF(midX, p0.y()), QPointF(midX, p1.y()));
    drawSegment(painter, QPointF(p0.x(), midY), QPointF(p1.x(), midY));
}

QList<LxShape::LabelLine> LxEllipse::shownLabels() const
{
    if (!hasBox(*this) || !(m_label.shown & LABELBIT_AXES))
        return {};
    // Both axis lengths are listed, or neither.
    return {{LABEL_SHORTAXIS, 0}, {LABEL_LONGAXIS, 0}};
}

// --- LxPolygon

LxPolygon::LxPolygon()
    : LxShape(SHAPE_POLYGON)
{
    m_label.supported = LABELBIT_PERIMETER | LABELBIT_AREA;
    m_label.shown = LABELBIT_PERIMETER | LABELBIT_AREA;
}

LxPolygon::LxPolygon(const LxPolygon* other) : LxShape(other) {}

bool LxPolygon::isMoved(const QPointF& pt)
{
    return m_pts.size() >= 2 && LxShape::isMoved(pt);
}

QRectF LxPolygon::getLabelUpdateRect() const { return labelStackRect(shownLabels()); }
QPointF LxPolygon::getLabelRoot() const { return firstPointRoot(*this); }
QRegion LxPolygon::getUpdateRegion(int w) const { return polylineRegion(*this, w, true); }

double LxPolygon::getPerimeter() const
{
    // The closing edge is always counted, so two points give twice their distance: (0,0),(3,4)
    // gives 10.
    return m_pts.size() >= 2 ? polylineLength(m_pts, true) : -1;
}

// Shoelace formula; the orientation of the vertices does not matter.
double LxPolygon::getArea() const
{
    if (m_pts.size() < 2)
        return -1;
    const int n = m_pts.size();
    double s = 0;
    // Sums the cross products of consecutive vertices, wrapping round to the first. For
    // (0,0),(4,0),(4,3) the terms are 0, 12 and 0, so s = 12 and the area is 6; two points always
    // give 0.
    for (int i = 0; i < n; ++i) {
        const QPointF& a = m_pts.at(i);
        const QPointF& b = m_pts.at((i + 1) % n);
        s += a.x() * b.y() - b.x() * a.y();
    }
    return std::abs(s * 0.5);
}

void LxPolygon::paintShapePrivate(QPainter& painter) const
{
    if (m_pts.size() < 2)
        return;
    QPolygonF outline;
    for (const QPointF& p : m_pts)
        outline << p + m_offset;
    // A self-crossing outline is filled by the odd-even rule.
    painter.drawPolygon(outline, Qt::OddEvenFill);
    painter.setRenderHint(QPainter::Antialiasing, false);
    paintLabelStack(painter, shownLabels());
}

QList<LxShape::LabelLine> LxPolygon::shownLabels() const
{
    QList<LabelLine> stack;
    if (m_pts.size() < 2)
        return stack;
    if (m_label.shown & LABELBIT_AREA)
        stack.append({LABEL_AREA, 0});
    if (m_label.shown & LABELBIT_PERIMETER)
        stack.append({LABEL_PERIMETER, 0});
    return stack;
}

// --- LxCurve

LxCurve::LxCurve()
    : LxShape(SHAPE_CURVE)
{
    m_label.supported = LABELBIT_LENGTH;
    m_label.shown = LABELBIT_LENGTH;
}

LxCurve::LxCurve(const LxCurve* other) : LxShape(other) {}

bool LxCurve::isMoved(const QPointF& pt)
{
    return m_pts.size() >= 2 && LxShape::isMoved(pt);
}

bool LxCurve::isResized(const QPointF&) const
{
    // Always false, so the end handles from getResizeRects never start a resize.
    return false;
}

QList<QRectF> LxCurve::getResizeRects()
{
    m_resizeRects.clear();
    // The first point gets a handle as soon as it exists, and the last point only once there are
    // two.
    if (!m_pts.isEmpty())
        m_resizeRects.append(handleRect(m_pts.first()));
    if (m_pts.size() >= 2)
        m_resizeRects.append(handleRect(m_pts.last()));
    return m_resizeRects;
}

QRectF LxCurve::getLabelUpdateRect() const { return labelStackRect(shownLabels()); }
QPointF LxCurve::getLabelRoot() const { return firstPointRoot(*this); }
QRegion LxCurve::getUpdateRegion(int w) const { return polylineRegion(*this, w, false); }
// Unlike the other measures here, this reads 0 rather than -1 with fewer than two points.
double LxCurve::getLength() const { return polylineLength(m_pts, false); }

void LxCurve::paintShapePrivate(QPainter& painter) const
{
    if (m_pts.size() < 2)
        return;
    for (int i = 0; i + 1 < m_pts.size(); ++i)
        drawSegment(painter, m_pts.at(i), m_pts.at(i + 1));
    paintLabelStack(painter, shownLabels());
}

QList<LxShape::LabelLine> LxCurve::shownLabels() const
{
    // The length label shows only once a segment exists and its bit is set.
    if (m_pts.size() >= 2 && (m_label.shown & LABELBIT_LENGTH))
        return {{LABEL_LENGTH, 0}};
    return {};
}
