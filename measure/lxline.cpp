/*
 * Measuring lines (horizontal, vertical, free and arrow) and two cross guide lines on LxShape,
 * with shared helpers that read only the first two points. The horizontal and vertical lines keep
 * their axis because setPt copies the first point's y or x into every later point. They are hit in
 * a band around the segment, while free lines and arrows use LxShape::isMoved once they have two
 * points. The arrow recomputes its two head points in m_externPts whenever setPt leaves it
 * complete; its update region and painting read them. The guides move only across their axis,
 * never resize, and show a middle handle.
 */
#include "lxline.h"

#include <QLineF>
#include <QPainter>

namespace {

// Half the thickness of the band in which a horizontal or vertical line is hit.
const double kBandHalf = 4;
// The arrow head: wings 24 pixels back along the shaft, 0.66 of that aside.
const double kHeadBack = 24;
// 0.66 × 24 = 15.84.
const double kHeadSide = 15.84;

// Picks which coordinate the band widens: y for a horizontal line, x for a vertical one.
enum class Band { Horizontal, Vertical };

// Within 4 pixels across the line and not beyond its ends; a line whose ends
// share the along-coordinate has an empty band.
bool bandHit(const LxShape& s, const QPointF& pt, Band band)
{
    if (!s.m_visible || s.m_locked || s.m_pts.size() < 2)
        return false;
    const QPointF p0 = s.m_pts.at(0);
    const QPointF p1 = s.m_pts.at(1);
    // For p0 = (10,50) and p1 = (110,50), the horizontal band is the rectangle (10,46)–(110,54),
    // so a press at (60,53) hits.
    const QRectF r = band == Band::Horizontal
        ? QRectF(QPointF(p0.x(), p0.y() - kBandHalf), QPointF(p1.x(), p1.y() + kBandHalf))
        : QRectF(QPointF(p0.x() - kBandHalf, p0.y()), QPointF(p1.x() + kBandHalf, p1.y()));
    return r.contains(pt);
}

bool complete(const LxShape& s)
{
    // Exactly two points count as complete; fewer or more do not.
    return s.m_pts.size() == 2;
}

double segmentLength(const LxShape& s)
{
    // The length is -1 until the line is complete.
    return complete(s) ? QLineF(s.m_pts.at(0), s.m_pts.at(1)).length() : -1;
}

QPointF midpoint(const LxShape& s)
{
    // For (10,50) and (110,50) the midpoint is (60,50); the origin is used before completion.
    return complete(s) ? (s.m_pts.at(0) + s.m_pts.at(1)) / 2 : QPointF(0, 0);
}

QRegion segmentRegion(const LxShape& s, int w)
{
    // This checks for at least two points, not complete, so extra points still give the region of
    // the first segment.
    return s.m_pts.size() >= 2 ? s.lineRegion(s.m_pts.at(0), s.m_pts.at(1), w) : QRegion();
}

QList<LxShape::LabelLine> lengthLabel(const LxShape& s)
{
    // There is a single length line, only once complete and with its bit shown.
    if (complete(s) && (s.m_label.shown & LABELBIT_LENGTH))
        return {{LABEL_LENGTH, 0}};
    return {};
}

void paintLengthLabel(QPainter& painter, const LxShape& s)
{
    if (!complete(s))
        return;
    // The label stack is painted with antialiasing off.
    painter.setRenderHint(QPainter::Antialiasing, false);
    s.paintLabelStack(painter, lengthLabel(s));
}

void paintMeasuringLine(QPainter& painter, const LxShape& s)
{
    if (!complete(s))
        return;
    LxShape::drawSegment(painter, s.m_pts.at(0), s.m_pts.at(1));
    paintLengthLabel(painter, s);
}

void initMeasuringLine(LxShape& s)
{
    // The length is the only label and it is shown from the start.
    s.m_label.supported = LABELBIT_LENGTH;
    s.m_label.shown = LABELBIT_LENGTH;
}

// Handles on both ends and one in the middle, which is drawn but never grabbed.
QList<QRectF> guideHandles(LxShape& s)
{
    s.m_resizeRects.clear();
    for (const QPointF& p : s.m_pts)
        s.m_resizeRects.append(s.handleRect(p));
    // The middle handle follows the point handles, at index 2 when both ends exist.
    s.m_resizeRects.append(s.handleRect((s.getPt(0) + s.getPt(1)) / 2));
    return s.m_resizeRects;
}

void paintGuide(QPainter& painter, const LxShape& s)
{
    // A guide draws a plain segment with no label.
    if (s.m_pts.size() >= 2)
        LxShape::drawSegment(painter, s.m_pts.at(0), s.m_pts.at(1));
}

}  // namespace

// --- LxHLine

LxHLine::LxHLine()
    : LxShape(SHAPE_HLINE)
{
    // The copy constructor below takes its label bits from LxShape(other) rather than from
    // initMeasuringLine.
    initMeasuringLine(*this);
}

LxHLine::LxHLine(const LxHLine* other) : LxShape(other) {}

bool LxHLine::isMoved(const QPointF& pt)
{
    // The hit test uses the band alone, without LxShape::isMoved.
    return bandHit(*this, pt, Band::Horizontal);
}

// The y of the line is that of the first point: an end takes only the x it is given.
void LxHLine::setPt(int i, const QPointF& pt)
{
    // An index that acceptsPt refuses leaves the points unchanged.
    if (!acceptsPt(i))
        return;
    // Even p0 takes only a new x once it exists, so the y is fixed when p0 is first placed. With
    // p0 = (10,50), setPt(1,(110,70)) appends (110,50), and a later setPt(0,(20,90)) gives
    // (20,50).
    if (i < m_pts.size())
        m_pts[i].setX(pt.x());
    else if (i == 0)
        m_pts.append(pt);
    else
        m_pts.append(QPointF(pt.x(), m_pts.at(0).y()));
}

QRectF LxHLine::getLabelUpdateRect() const { return labelStackRect(lengthLabel(*this)); }
QPointF LxHLine::getLabelRoot() const { return midpoint(*this); }
QRegion LxHLine::getUpdateRegion(int w) const { return segmentRegion(*this, w); }
// The ends share a y, so the length is |x1 − x0|.
double LxHLine::getLength() const { return segmentLength(*this); }
QPointF LxHLine::getStartPt() const { return getPt(0); }
QPointF LxHLine::getEndPt() const { return getPt(1); }
void LxHLine::paintShapePrivate(QPainter& painter) const { paintMeasuringLine(painter, *this); }

// --- LxVLine

LxVLine::LxVLine()
    : LxShape(SHAPE_VLINE)
{
    initMeasuringLine(*this);
}

LxVLine::LxVLine(const LxVLine* other) : LxShape(other) {}

bool LxVLine::isMoved(const QPointF& pt)
{
    return bandHit(*this, pt, Band::Vertical);
}

// The x of the line is that of the first point: an end takes only the y it is given.
void LxVLine::setPt(int i, const QPointF& pt)
{
    if (!acceptsPt(i))
        return;
    // Once p0 exists, every end takes only the new y. With p0 = (30,10), setPt(1,(80,120)) appends
    // (30,120).
    if (i < m_pts.size())
        m_pts[i].setY(pt.y());
    else if (i == 0)
        m_pts.append(pt);
    else
        m_pts.append(QPointF(m_pts.at(0).x(), pt.y()));
}

QRectF LxVLine::getLabelUpdateRect() const { return labelStackRect(lengthLabel(*this)); }
QPointF LxVLine::getLabelRoot() const { return midpoint(*this); }
QRegion LxVLine::getUpdateRegion(int w) const { return segmentRegion(*this, w); }
double LxVLine::getLength() const { return segmentLength(*this); }
QPointF LxVLine::getStartPt() const { return getPt(0); }
QPointF LxVLine::getEndPt() const { return getPt(1); }
void LxVLine::paintShapePrivate(QPainter& painter) const { paintMeasuringLine(painter, *this); }

// --- LxArbLine

LxArbLine::LxArbLine()
    : LxShape(SHAPE_LINE)
{
    initMeasuringLine(*this);
}

LxArbLine::LxArbLine(const LxArbLine* other) : LxShape(other) {}

bool LxArbLine::isMoved(const QPointF& pt)
{
    // With fewer than two points the line is never moved.
    return m_pts.size() >= 2 && LxShape::isMoved(pt);
}

QRectF LxArbLine::getLabelUpdateRect() const { return labelStackRect(lengthLabel(*this)); }
QPointF LxArbLine::getLabelRoot() const { return midpoint(*this); }
QRegion LxArbLine::getUpdateRegion(int w) const { return segmentRegion(*this, w); }
double LxArbLine::getLength() const { return segmentLength(*this); }
QPointF LxArbLine::getStartPt() const { return getPt(0); }
QPointF LxArbLine::getEndPt() const { return getPt(1); }
void LxArbLine::paintShapePrivate(QPainter& painter) const { paintMeasuringLine(painter, *this); }

// --- LxArrow

LxArrow::LxArrow()
    : LxShape(SHAPE_ARROW)
{
    initMeasuringLine(*this);
}

LxArrow::LxArrow(const LxArrow* other) : LxShape(other) {}

bool LxArrow::isMoved(const QPointF& pt)
{
    return m_pts.size() >= 2 && LxShape::isMoved(pt);
}

void LxArrow::setPt(int i, const QPointF& pt)
{
    // The head is recomputed only once both ends exist; a one-point arrow has no head points.
    LxShape::setPt(i, pt);
    if (complete(*this))
        updateExternShape();
}

QRectF LxArrow::getLabelUpdateRect() const { return labelStackRect(lengthLabel(*this)); }
QPointF LxArrow::getLabelRoot() const { return midpoint(*this); }

QRegion LxArrow::getUpdateRegion(int w) const
{
    if (!complete(*this))
        return QRegion();
    const QPointF tip = m_pts.at(1);
    // The region joins the shaft with both wings, which all meet at the tip.
    return lineRegion(m_pts.at(0), tip, w) | lineRegion(tip, getExternPt(0), w) | lineRegion(tip, getExternPt(1), w);
}

double LxArrow::getLength() const { return segmentLength(*this); }
QPointF LxArrow::getStartPt() const { return getPt(0); }
QPointF LxArrow::getEndPt() const { return getPt(1); }

void LxArrow::updateExternShape()
{
    if (!complete(*this))
        return;
    m_externPts.clear();
    const QPointF tail = m_pts.at(0);
    const QPointF tip = m_pts.at(1);
    QPointF t;
    // When the ends share an x, the unit direction is set to (0,±1) directly. This also covers
    // tail == tip, where dividing by the zero length is not possible.
    if (tail.x() == tip.x())
        t = tail.y() <= tip.y() ? QPointF(0, 1) : QPointF(0, -1);
    else
        t = (tip - tail) / QLineF(tail, tip).length();
    const QPointF m(-t.y(), t.x());
    // For tail (0,0) and tip (100,0), t = (1,0) and m = (0,1), giving wings at (76,−15.84) and
    // (76,15.84).
    m_externPts << tip - kHeadBack * t - kHeadSide * m << tip - kHeadBack * t + kHeadSide * m;
}

void LxArrow::paintShapePrivate(QPainter& painter) const
{
    // A single point is previewed as a zero-length segment at that point.
    if (m_pts.size() == 1) {
        drawSegment(painter, m_pts.at(0), m_pts.at(0));
        return;
    }
    // Beyond one point, only a complete arrow paints.
    if (!complete(*this))
        return;
    const QPointF tip = m_pts.at(1);
    drawSegment(painter, m_pts.at(0), tip);
    drawSegment(painter, tip, getExternPt(0));
    drawSegment(painter, tip, getExternPt(1));
    paintLengthLabel(painter, *this);
}

// --- LxCrossHLine

LxCrossHLine::LxCrossHLine() : LxShape(SHAPE_CROSSHLINE) {}
LxCrossHLine::LxCrossHLine(const LxCrossHLine* other) : LxShape(other) {}

bool LxCrossHLine::isMoved(const QPointF& pt)
{
    return bandHit(*this, pt, Band::Horizontal);
}

bool LxCrossHLine::isResized(const QPointF&) const
{
    // A guide never resizes, so its handles are drawn but never grabbed.
    return false;
}

void LxCrossHLine::moveDiff(const QPointF& step)
{
    // Only the step's y is applied, so the guide slides up or down and its ends keep their x.
    for (QPointF& p : m_pts)
        p.ry() += step.y();
}

QList<QRectF> LxCrossHLine::getResizeRects() { return guideHandles(*this); }
QRegion LxCrossHLine::getUpdateRegion(int w) const { return segmentRegion(*this, w); }
void LxCrossHLine::paintShapePrivate(QPainter& painter) const { paintGuide(painter, *this); }

// --- LxCrossVLine

LxCrossVLine::LxCrossVLine() : LxShape(SHAPE_CROSSVLINE) {}
LxCrossVLine::LxCrossVLine(const LxCrossVLine* other) : LxShape(other) {}

bool LxCrossVLine::isMoved(const QPointF& pt)
{
    return bandHit(*this, pt, Band::Vertical);
}

bool LxCrossVLine::isResized(const QPointF&) const
{
    return false;
}

void LxCrossVLine::moveDiff(const QPointF& step)
{
    // Only the step's x is applied, so the guide slides sideways and its ends keep their y.
    for (QPointF& p : m_pts)
        p.rx() += step.x();
}

QList<QRectF> LxCrossVLine::getResizeRects() { return guideHandles(*this); }
QRegion LxCrossVLine::getUpdateRegion(int w) const { return segmentRegion(*this, w); }
// The vertical guide paints the same unlabelled segment as the horizontal one.
void LxCrossVLine::paintShapePrivate(QPainter& painter) const { paintGuide(painter, *this); }
