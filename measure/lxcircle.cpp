/*
 * Gives three circle shapes one common behaviour: each turns its points into a CircleFit, and
 * every drawing, hit test, label and measure is derived from that fit. The fit is rebuilt from
 * m_pts on every call and never cached, so a moved point shows at once. complete gates the labels,
 * the label root, moving by the centre handle and the extra centre handle. drawn gates the
 * ellipse, the draw rectangle and the update ring. A diameter of -1 marks an unfinished shape and
 * carries through to perimeter and area.
 */
#include "lxcircle.h"

#include "measure/shapegeometry.h"

#include <QLineF>
#include <QPainter>

namespace {

// What each circle class makes of its points; the rest of the family's
// behaviour follows from it.
struct CircleFit {
    bool complete = false;  // all points placed
    bool drawn = false;     // the circle has a draw rectangle
    QPointF centre;
    // Stays -1 until the points are complete; perimeterOf and areaOf pass -1 through for that
    // case.
    double diameter = -1;
    int centreHandle = 0;   // a press on it moves the circle
    QLineF diameterLine;    // dashed while the diameter is shown
};

// With p0 = (10,10) and p1 = (13,14), the radius is 5 and the diameter 10. The diameter line runs
// from 2c - rim = (7,6) to (13,14), through the centre. Handle 0 is p0 itself, which is the
// centre.
CircleFit centreRimFit(const LxShape& s)
{
    CircleFit f;
    f.centreHandle = 0;
    if (s.m_pts.size() < 2)
        return f;
    const QPointF c = s.m_pts.at(0);
    const QPointF rim = s.m_pts.at(1);
    f.complete = f.drawn = true;
    f.centre = c;
    f.diameter = 2 * QLineF(c, rim).length();
    f.diameterLine = QLineF(2 * c - rim, rim);
    return f;
}

// Handle 2 is the centre because handles 0 and 1 are the two ends and handlesWithCentre appends
// the centre after them. For ends (0,0) and (6,8) the centre is (3,4) and the diameter is 10.
CircleFit diameterFit(const LxShape& s)
{
    CircleFit f;
    f.centreHandle = 2;
    if (s.m_pts.size() < 2)
        return f;
    f.complete = f.drawn = true;
    f.diameterLine = QLineF(s.m_pts.at(0), s.m_pts.at(1));
    f.centre = f.diameterLine.center();
    f.diameter = f.diameterLine.length();
    return f;
}

// Three points on a line give the circle of diameter 0 about p0, which is not
// drawn.
CircleFit rimFit(const LxShape& s)
{
    CircleFit f;
    f.centreHandle = 3;
    if (s.m_pts.size() < 3)
        return f;
    // The diameter is twice the distance from p0 to the circumcentre. The dashed line is p2
    // mirrored through the centre.
    const QPointF c = circumCentre(s.m_pts.at(0), s.m_pts.at(1), s.m_pts.at(2));
    const QPointF third = s.m_pts.at(2);
    f.complete = true;
    f.centre = c;
    f.diameter = 2 * QLineF(s.m_pts.at(0), c).length();
    // A zero diameter keeps complete true, so the labels still show, but drawRectOf and ringOf
    // give empty results and paintCircle skips the ellipse.
    f.drawn = f.diameter > 0;
    f.diameterLine = QLineF(2 * c - third, third);
    return f;
}

double perimeterOf(const CircleFit& f)
{
    // The perimeter is d·π; for d = 10 it is about 31.42.
    return f.diameter < 0 ? -1 : f.diameter * kShapePi;
}

double areaOf(const CircleFit& f)
{
    // The area is π·r² with r = d/2; for d = 10 it is 25π, about 78.54.
    return f.diameter < 0 ? -1 : (f.diameter * 0.5) * (kShapePi * (f.diameter * 0.5));
}

QRectF drawRectOf(const CircleFit& f)
{
    if (!f.drawn)
        return QRectF(0, 0, 0, 0);
    const double d = f.diameter;
    // This is the square of side d about the centre: centre (10,10) with d = 10 gives (5,5,10,10).
    return QRectF(f.centre.x() - d / 2, f.centre.y() - d / 2, d, d);
}

QRegion ringOf(const CircleFit& f, int w)
{
    // The ring is ringRegion around the draw rectangle at width w; nothing is repainted while the
    // circle is not drawn.
    return f.drawn ? ringRegion(drawRectOf(f), w) : QRegion();
}

bool resizedAt(const LxShape& s, const CircleFit& f, const QPointF& pt)
{
    if (!s.m_visible || s.m_locked)
        return false;
    // Any handle under the point resizes, except the centre handle; a negative index means no
    // handle is there.
    const int i = s.getResizeHandleIndex(pt);
    return i >= 0 && i != f.centreHandle;
}

bool movedAt(LxShape& s, const CircleFit& f, const QPointF& pt)
{
    if (!s.m_visible || s.m_locked || !f.complete)
        return false;
    // The size check covers m_resizeRects being shorter than the centre index, before
    // getResizeRects has built the centre handle.
    if (f.centreHandle < s.m_resizeRects.size() && s.m_resizeRects.at(f.centreHandle).contains(pt))
        return true;
    return s.LxShape::isMoved(pt);
}

QList<QRectF> handlesWithCentre(LxShape& s, const CircleFit& f)
{
    // The handles are rebuilt on each call: one per point, then the centre when complete. The
    // centre therefore lands at index m_pts.size(), which is 2 or 3 and matches centreHandle in
    // diameterFit and rimFit.
    s.m_resizeRects.clear();
    for (const QPointF& p : s.m_pts)
        s.m_resizeRects.append(s.handleRect(p));
    if (f.complete)
        s.m_resizeRects.append(s.handleRect(f.centre));
    return s.m_resizeRects;
}

QList<LxShape::LabelLine> circleLabels(const LxShape& s, const CircleFit& f)
{
    // Nothing is listed until the fit is complete; the shown bits are appended in the order area,
    // perimeter, diameter.
    QList<LxShape::LabelLine> stack;
    if (!f.complete)
        return stack;
    if (s.m_label.shown & LABELBIT_AREA)
        stack.append({LABEL_AREA, 0});
    if (s.m_label.shown & LABELBIT_PERIMETER)
        stack.append({LABEL_PERIMETER, 0});
    if (s.m_label.shown & LABELBIT_DIAMETER)
        stack.append({LABEL_DIAMETER, 0});
    return stack;
}

void paintCircle(QPainter& painter, const LxShape& s, const CircleFit& f)
{
    if (!f.complete)
        return;
    // A circle of diameter 0 that is not drawn gets no diameter line either.
    if (f.drawn) {
        // The ellipse is shifted by the shared LxShape::m_offset, like the rest of the painting.
        painter.drawEllipse(drawRectOf(f).translated(LxShape::m_offset));
        // The dashed diameter follows the diameter label bit, so hiding that label hides the line
        // too.
        if (s.m_label.shown & LABELBIT_DIAMETER)
            drawDashedSegment(painter, f.diameterLine.p1(), f.diameterLine.p2());
    }
    // The label stack is painted with antialiasing off.
    painter.setRenderHint(QPainter::Antialiasing, false);
    s.paintLabelStack(painter, circleLabels(s, f));
}

void initCircleLabels(LxShape& s)
{
    // All three measures can be labelled; a new circle shows only its diameter.
    s.m_label.supported = LABELBIT_PERIMETER | LABELBIT_AREA | LABELBIT_DIAMETER;
    s.m_label.shown = LABELBIT_DIAMETER;
}

// The label root is p0 once complete and the origin before that.
QPointF firstPointWhen(const LxShape& s, bool complete)
{
    return complete ? s.m_pts.at(0) : QPointF(0, 0);
}

}  // namespace

// --- LxCircle

LxCircle::LxCircle()
    : LxShape(SHAPE_CIRCLE)
{
    // The copy constructor below does not call initCircleLabels; it leaves the label bits to
    // LxShape(other).
    initCircleLabels(*this);
}

LxCircle::LxCircle(const LxCircle* other) : LxShape(other) {}

// LxCircle keeps LxShape's own handles, so its handle 0 is p0, the centre, and a press there moves
// the circle.
bool LxCircle::isMoved(const QPointF& pt) { return movedAt(*this, centreRimFit(*this), pt); }
bool LxCircle::isResized(const QPointF& pt) const { return resizedAt(*this, centreRimFit(*this), pt); }
QRectF LxCircle::getDrawRect() const { return drawRectOf(centreRimFit(*this)); }
QRectF LxCircle::getLabelUpdateRect() const { return labelStackRect(circleLabels(*this, centreRimFit(*this))); }
QPointF LxCircle::getLabelRoot() const { return firstPointWhen(*this, centreRimFit(*this).complete); }
QRegion LxCircle::getUpdateRegion(int w) const { return ringOf(centreRimFit(*this), w); }
double LxCircle::getDiameter() const { return centreRimFit(*this).diameter; }
double LxCircle::getPerimeter() const { return perimeterOf(centreRimFit(*this)); }
double LxCircle::getArea() const { return areaOf(centreRimFit(*this)); }
void LxCircle::paintShapePrivate(QPainter& painter) const { paintCircle(painter, *this, centreRimFit(*this)); }

// --- Lx2PtCircle

Lx2PtCircle::Lx2PtCircle()
    : LxShape(SHAPE_CIRCLE2PT)
{
    initCircleLabels(*this);
}

Lx2PtCircle::Lx2PtCircle(const Lx2PtCircle* other) : LxShape(other) {}

bool Lx2PtCircle::isMoved(const QPointF& pt) { return movedAt(*this, diameterFit(*this), pt); }
bool Lx2PtCircle::isResized(const QPointF& pt) const { return resizedAt(*this, diameterFit(*this), pt); }
QRectF Lx2PtCircle::getDrawRect() const { return drawRectOf(diameterFit(*this)); }
QList<QRectF> Lx2PtCircle::getResizeRects() { return handlesWithCentre(*this, diameterFit(*this)); }
QRectF Lx2PtCircle::getLabelUpdateRect() const { return labelStackRect(circleLabels(*this, diameterFit(*this))); }

// Neither end is the centre, so the labels hang from the computed centre instead of p0.
QPointF Lx2PtCircle::getLabelRoot() const
{
    const CircleFit f = diameterFit(*this);
    return f.complete ? f.centre : QPointF(0, 0);
}

QRegion Lx2PtCircle::getUpdateRegion(int w) const { return ringOf(diameterFit(*this), w); }
double Lx2PtCircle::getDiameter() const { return diameterFit(*this).diameter; }
double Lx2PtCircle::getPerimeter() const { return perimeterOf(diameterFit(*this)); }
double Lx2PtCircle::getArea() const { return areaOf(diameterFit(*this)); }
void Lx2PtCircle::paintShapePrivate(QPainter& painter) const { paintCircle(painter, *this, diameterFit(*this)); }

// --- Lx3PtCircle

Lx3PtCircle::Lx3PtCircle()
    : LxShape(SHAPE_CIRCLE3PT)
{
    initCircleLabels(*this);
}

Lx3PtCircle::Lx3PtCircle(const Lx3PtCircle* other) : LxShape(other) {}

bool Lx3PtCircle::isMoved(const QPointF& pt) { return movedAt(*this, rimFit(*this), pt); }
bool Lx3PtCircle::isResized(const QPointF& pt) const { return resizedAt(*this, rimFit(*this), pt); }
QRectF Lx3PtCircle::getDrawRect() const { return drawRectOf(rimFit(*this)); }
QList<QRectF> Lx3PtCircle::getResizeRects() { return handlesWithCentre(*this, rimFit(*this)); }
QRectF Lx3PtCircle::getLabelUpdateRect() const { return labelStackRect(circleLabels(*this, rimFit(*this))); }
// The label root is p0, a rim point, since the centre is not one of the points.
QPointF Lx3PtCircle::getLabelRoot() const { return firstPointWhen(*this, rimFit(*this).complete); }
QRegion Lx3PtCircle::getUpdateRegion(int w) const { return ringOf(rimFit(*this), w); }
double Lx3PtCircle::getDiameter() const { return rimFit(*this).diameter; }
double Lx3PtCircle::getPerimeter() const { return perimeterOf(rimFit(*this)); }
double Lx3PtCircle::getArea() const { return areaOf(rimFit(*this)); }

// With two points the preview is the straight line between them.
void Lx3PtCircle::paintShapePrivate(QPainter& painter) const
{
    // With one point paintCircle runs but returns at once, because the fit is not complete.
    if (m_pts.size() == 2)
        drawSegment(painter, m_pts.at(0), m_pts.at(1));
    else
        paintCircle(painter, *this, rimFit(*this));
}
