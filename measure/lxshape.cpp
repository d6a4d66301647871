/*
 * Implements what every shape type shares: a default pen taken from the shape context, hit tests
 * against a cached region and against resize handles, moves clamped to the image, flips and
 * rescaling, and painting set-up. A subclass supplies the outline region, the figure and the
 * derived points. After points change, moveDiff and pointsReplaced call updateExternShape and then
 * updateDistPts on the subclass. The hit region sits in m_region and is rebuilt by isMoved only
 * while m_regionDirty is set. The static image size m_fW and m_fH bounds moves and label shifts,
 * and m_offset shifts everything at paint time.
 */
#include "lxshape.h"

#include "measure/shapecontext.h"
#include "measure/shapegeometry.h"

#include <QLineF>
#include <QPainter>
#include <QPolygon>

#include <algorithm>
#include <cmath>

double LxShape::m_fW = 0;
double LxShape::m_fH = 0;
QPointF LxShape::m_offset;
bool LxShape::m_labelsHeld = false;

namespace {

// Guide lines have no entry of their own among the default pens; they start
// with the pen of the plain line.
eShapeType penTypeOf(eShapeType type)
{
    // Any type numbered above SHAPE_CALIBRATION takes the plain line's pen, so this depends on the
    // guide-line types coming last in eShapeType.
    return type > SHAPE_CALIBRATION ? SHAPE_LINE : type;
}

// The extremes of the points; all 0 without points.
struct Extent {
    double minX = 0, maxX = 0, minY = 0, maxY = 0;
};

Extent extentOf(const QList<QPointF>& pts)
{
    Extent e;
    if (pts.isEmpty())
        return e;
    // Seeding with the first point rather than 0 keeps the extremes right when every coordinate is
    // negative or large; for example (5,7) and (9,3) give x 5..9 and y 3..7.
    e.minX = e.maxX = pts.first().x();
    e.minY = e.maxY = pts.first().y();
    for (const QPointF& p : pts) {
        e.minX = std::min(e.minX, p.x());
        e.maxX = std::max(e.maxX, p.x());
        e.minY = std::min(e.minY, p.y());
        e.maxY = std::max(e.maxY, p.y());
    }
    return e;
}

}  // namespace

LxShape::LxShape(eShapeType type)
    : m_type(type)
{
    const tagShapeProperty prop = LxShapeContext::current().defaultProperty(penTypeOf(type));
    m_penWidth = prop.lineWidth;
    m_penStyle = prop.lineStyle;
    m_color = prop.lineColor;
    // This is only the starting size: paintShape sets the font to 20 / viewScale points before
    // each paint.
    m_font.setPixelSize(20);
}

LxShape::LxShape(const LxShape* other)
    : m_type(other->m_type),
      m_labelOffset(other->m_labelOffset),
      m_region(other->m_region),
      m_name(other->m_name),
      m_penStyle(other->m_penStyle),
      m_regionDirty(other->m_regionDirty),
      m_visible(other->m_visible),
      m_locked(other->m_locked),
      m_focused(other->m_focused),
      m_penWidth(other->m_penWidth),
      m_pts(other->m_pts),
      m_distPts(other->m_distPts),
      m_externPts(other->m_externPts),
      m_resizeRects(other->m_resizeRects),
      m_label(other->m_label),
      m_color(other->m_color)
{
}

LxShape::~LxShape() = default;

bool LxShape::isMoved(const QPointF& pt)
{
    if (!m_visible || m_locked)
        return false;
    // The region is built with a 5-pixel margin only when marked dirty, so repeated hover tests
    // reuse it.
    if (m_regionDirty) {
        m_region = getUpdateRegion(5);
        m_regionDirty = false;
    }
    // Rounds half up to a whole pixel, because QRegion holds whole pixels: x 3.5 becomes 4 and
    // -2.5 becomes -2.
    const QPoint p(static_cast<int>(std::floor(pt.x() + 0.5)), static_cast<int>(std::floor(pt.y() + 0.5)));
    return m_region.contains(p);
}

bool LxShape::isResized(const QPointF& pt) const
{
    if (!m_visible || m_locked)
        return false;
    // Tests the handles as getResizeRects last built them, which paintFocusRect does on every
    // focused paint.
    return getResizeHandleIndex(pt) >= 0;
}

void LxShape::moveDiff(const QPointF& step)
{
    const Extent e = extentOf(m_pts);
    // The right and bottom edges win when a shape is larger than the image.
    double dx = step.x();
    // Example: with m_fW 100, points spanning x 10..95 and a step of +10, the right edge would
    // reach 105, so dx becomes 5.
    if (e.minX + step.x() < 0)
        dx = -e.minX;
    if (e.maxX + step.x() > m_fW)
        dx = m_fW - e.maxX;
    double dy = step.y();
    if (e.maxY + step.y() > m_fH)
        dy = m_fH - e.maxY;
    else if (e.minY + step.y() < 0)
        dy = -e.minY;

    const QPointF d(dx, dy);
    for (QPointF& p : m_pts)
        p += d;
    // Extern points come before distance points, since distance points can be built from them (the
    // centre lines of LxTwoParallels); the label moves last because its root depends on both.
    updateExternShape();
    updateDistPts();
    adjustLabel();
}

void LxShape::setPt(int i, const QPointF& pt)
{
    // Example: a four-point shape holding 2 points takes i 0..2; i 2 appends, and i 3 is ignored
    // because it would leave a gap.
    if (!acceptsPt(i))
        return;
    if (i == m_pts.size())
        m_pts.append(pt);
    else
        m_pts[i] = pt;
}

QRectF LxShape::getDrawRect() const
{
    const Extent e = extentOf(m_pts);
    return QRectF(e.minX, e.minY, e.maxX - e.minX, e.maxY - e.minY);
}

QList<QRectF> LxShape::getResizeRects()
{
    // One handle per point, in point order, kept in m_resizeRects so that getResizeHandleIndex can
    // test it later.
    m_resizeRects.clear();
    for (const QPointF& p : m_pts)
        m_resizeRects.append(handleRect(p));
    return m_resizeRects;
}

QRectF LxShape::getLabelUpdateRect() const
{
    return QRectF(0, 0, 0, 0);
}

QPointF LxShape::getLabelRoot() const
{
    return QPointF(0, 0);
}

QPointF LxShape::getDistPt(int i) const
{
    // An index out of range gives (0,0) rather than failing.
    return m_distPts.value(i, QPointF(0, 0));
}

// -1 marks a measure this shape type does not have.
double LxShape::getLength() const { return -1; }
double LxShape::getWidth() const { return -1; }
QPointF LxShape::getStartPt() const { return QPointF(0, 0); }
QPointF LxShape::getEndPt() const { return QPointF(0, 0); }

QPointF LxShape::getCenterPt() const
{
    const QRectF r = getDrawRect();
    return QPointF(r.x() + r.width() / 2, r.y() + r.height() / 2);
}

QString LxShape::getText() const { return QString(); }
void LxShape::setText(const QString&) {}
void LxShape::updateExternShape() {}
void LxShape::updateDistPts() {}
double LxShape::getAngle() const { return -1; }
double LxShape::getLongAxis() const { return -1; }
double LxShape::getShortAxis() const { return -1; }
double LxShape::getDiameter() const { return -1; }
double LxShape::getDiameter2() const { return -1; }
double LxShape::getPerimeter() const { return -1; }
double LxShape::getArea() const { return -1; }
double LxShape::getLength2() const { return -1; }
double LxShape::getDistance() const { return -1; }
QPointF LxShape::getPosition() const { return QPointF(0, 0); }

int LxShape::pointCount(eShapeType type)
{
    switch (type) {
    case SHAPE_POLYGON:
    // 0 stands for any number of points; takesPointCount and acceptsPt treat it as unlimited.
    case SHAPE_CURVE: return 0;
    case SHAPE_POINT:
    case SHAPE_SCALEBAR: return 1;
    case SHAPE_ANGLE:
    case SHAPE_VERTICAL:
    case SHAPE_CIRCLE3PT:
    case SHAPE_ANNULUS:
    case SHAPE_ARC: return 3;
    case SHAPE_ANGLE4PT:
    case SHAPE_PARALLEL:
    case SHAPE_VERTICAL4PT:
    case SHAPE_TWOCIRCLES: return 4;
    case SHAPE_TWOCIRCLES3PT: return 6;
    case SHAPE_TWOPARALLELS: return 8;
    // Every type not listed, such as the rectangle, the ellipse and the lines, takes two points.
    default: return 2;
    }
}

bool LxShape::takesPointCount(eShapeType type, int n)
{
    const int count = pointCount(type);
    // A polygon or curve needs at least one point, so n 0 is refused for every type.
    return count == 0 ? n >= 1 : n == count;
}

bool LxShape::acceptsPt(int i) const
{
    const int count = pointCount(m_type);
    return i >= 0 && i <= m_pts.size() && (count == 0 || i < count);
}

QPointF LxShape::getPt(int i) const
{
    return m_pts.value(i, QPointF(0, 0));
}

QPointF LxShape::getExternPt(int i) const
{
    return m_externPts.value(i, QPointF(0, 0));
}

void LxShape::popBackPt()
{
    if (!m_pts.isEmpty())
        m_pts.removeLast();
}

void LxShape::backupPts()
{
    m_backupPts = m_pts;
}

QRectF LxShape::handleRect(const QPointF& pt) const
{
    const double s = LxShapeContext::current().viewScale();
    // The handle is about 8 screen pixels at scale s, truncated to whole image pixels: s 2 gives
    // half-size 2 (4 image pixels), s 3 gives 8/3 truncated to 2, then half-size 1. Without a
    // positive scale the half-size is 4.
    const int h = s > 0 ? static_cast<int>(8 / s) / 2 : 4;
    return QRectF(pt.x() - h, pt.y() - h, 2 * h, 2 * h);
}

int LxShape::getResizeHandleIndex(const QPointF& pt) const
{
    // The first match wins, so where handles overlap the lower point index is chosen.
    for (int i = 0; i < m_resizeRects.size(); ++i) {
        if (m_resizeRects.at(i).contains(pt))
            return i;
    }
    return -1;
}

bool LxShape::isLabelMoved(const QPointF& pt) const
{
    if (!m_visible || m_locked)
        return false;
    const QRectF r = getLabelUpdateRect();
    // The block's border rows and columns (truncated) never count.
    const double x = std::trunc(pt.x());
    const double y = std::trunc(pt.y());
    // For a block at x 10.5 and width 20 the edges truncate to 10 and 30, so points at x 10.9 or
    // 30.2 miss.
    if (y == std::trunc(r.y() + r.height()) || x == std::trunc(r.x() + r.width()) || x == std::trunc(r.x())
        || y == std::trunc(r.y()))
        return false;
    return r.contains(pt);
}

void LxShape::adjustLabel()
{
    const QRectF r = getLabelUpdateRect();
    // A zero rectangle means the shape shows no label, so there is nothing to shift.
    if (r.width() == 0 && r.height() == 0)
        return;
    // Example: with m_fW 100 and a block at x 90 of width 20, the offset moves left by 10. When
    // the block is wider than the image, the right edge is fitted and the left one may stay
    // outside.
    if (r.x() + r.width() > m_fW)
        m_labelOffset.rx() += m_fW - (r.x() + r.width());
    else if (r.x() < 0)
        m_labelOffset.rx() -= r.x();
    if (r.y() + r.height() > m_fH)
        m_labelOffset.ry() += m_fH - (r.y() + r.height());
    else if (r.y() < 0)
        m_labelOffset.ry() -= r.y();
}

void LxShape::pointsReplaced()
{
    // The same order as in moveDiff: distance points may read the extern points.
    updateExternShape();
    updateDistPts();
    if (m_focused && !m_locked && m_visible)
        m_regionDirty = true;
}

void LxShape::setScaleAndOffset(const double& s, const QPointF& off)
{
    // Scales about the image origin, then shifts: s 2 and off (10,0) turn (3,4) into (16,8).
    for (QPointF& p : m_pts)
        p = off + s * p;
    pointsReplaced();
}

// F (G) is even, so the mirror axis F / 2 lies on a whole pixel and whole
// pixels stay whole.
void LxShape::hFlip()
{
    // Example: m_fW 101 gives f 100, so x 30 becomes 70; m_fW 100 gives (99 / 2) * 2 = 98.
    const int f = (static_cast<int>(m_fW) - 1) / 2 * 2;
    for (QPointF& p : m_pts)
        p.setX(f - p.x());
    pointsReplaced();
}

void LxShape::vFlip()
{
    const int g = (static_cast<int>(m_fH) - 1) / 2 * 2;
    for (QPointF& p : m_pts)
        p.setY(g - p.y());
    pointsReplaced();
}

QPen LxShape::getPen() const
{
    QPen pen(m_color);
    const double s = LxShapeContext::current().viewScale();
    // Width 0 becomes 1/s image pixels, such as 0.25 at s 4. Without a positive scale it stays
    // width 0, which QPainter draws as a one-pixel cosmetic pen.
    if (m_penWidth == 0 && s > 0)
        pen.setWidthF(1 / s);
    else
        pen.setWidth(m_penWidth);
    switch (m_penStyle) {
    case 1: pen.setStyle(Qt::DashLine); break;
    case 2: pen.setStyle(Qt::DotLine); break;
    case 3: pen.setStyle(Qt::DashDotLine); break;
    case 4: pen.setStyle(Qt::DashDotDotLine); break;
    default: pen.setStyle(Qt::SolidLine); break;
    }
    return pen;
}

void LxShape::paintShape(QPainter& painter)
{
    if (!m_visible)
        return;
    // Labels keep their screen size at every zoom.
    const double s = LxShapeContext::current().viewScale();
    // At s 2 the font is 10 points; without a positive scale the last size is kept.
    if (s > 0)
        m_font.setPointSizeF(20 / s);
    painter.setFont(m_font);

    // Saving and restoring keeps the subclass's pen and brush changes from reaching the focus
    // rectangles drawn after it.
    painter.save();
    painter.setPen(getPen());
    painter.setBrush(Qt::NoBrush);
    painter.setRenderHint(QPainter::Antialiasing, true);
    paintShapePrivate(painter);
    painter.restore();

    if (m_focused && !m_locked && m_visible)
        paintFocusRect(painter);
}

void LxShape::paintFocusRect(QPainter& painter)
{
    painter.save();
    QPen pen(Qt::blue);
    pen.setWidth(0);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // Calling getResizeRects here also refreshes the handles that isResized and
    // getResizeHandleIndex test.
    for (const QRectF& r : getResizeRects())
        painter.drawRect(r.translated(m_offset));
    // While labels are held, no dashed label box is drawn, matching the hidden label texts.
    const QRectF label = m_labelsHeld ? QRectF() : getLabelUpdateRect();
    if (label.width() != 0 || label.height() != 0) {
        pen.setStyle(Qt::DashLine);
        painter.setPen(pen);
        painter.drawRect(label.translated(m_offset));
    }
    painter.restore();
}

void LxShape::drawSegment(QPainter& painter, const QPointF& a, const QPointF& b)
{
    painter.drawLine(QLineF(a + m_offset, b + m_offset));
}

QRegion LxShape::lineRegion(const QPointF& a, const QPointF& b, int w) const
{
    // Only the part that the view can show: a far end would make the band
    // as large as the distance.
    QPointF from = a;
    QPointF to = b;
    // A segment that lies wholly outside the bounds gives an empty region.
    if (!clipToRegionBounds(from, to))
        return QRegion();
    const QPointF& left = from.x() < to.x() ? from : to;
    const QPointF& right = from.x() < to.x() ? to : from;
    // A level or upright segment becomes its box widened by w: a (10,5) to (30,5) with w 5 gives x
    // 5..35 and y 0..10.
    if (std::abs(left.x() - right.x()) < 1e-6 || std::abs(left.y() - right.y()) < 1e-6) {
        const QRectF box = QRectF(left, right).normalized().adjusted(-w, -w, w, w);
        return QRegion(box.toAlignedRect());
    }
    const QLineF line(left, right);
    // Otherwise the band is a rotated rectangle: u runs along the segment and n across it, each
    // corner lies w out along both, and toPoint rounds the corners to whole pixels.
    const QPointF u = (right - left) / line.length();
    const QPointF n(-u.y(), u.x());
    QPolygon corners;
    corners << (left - w * u - w * n).toPoint() << (left - w * u + w * n).toPoint()
            << (right + w * u + w * n).toPoint() << (right + w * u - w * n).toPoint();
    return QRegion(corners, Qt::OddEvenFill);
}

QList<QRectF> LxShape::boxHandles() const
{
    QList<QRectF> handles;
    // Only a two-corner box has these handles; any other point count gives none.
    if (m_pts.size() != 2)
        return handles;
    const QPointF p0 = m_pts.at(0);
    const QPointF p1 = m_pts.at(1);
    const double midX = (p0.x() + p1.x()) / 2;
    const double midY = (p0.y() + p1.y()) / 2;
    // Example: p0 (0,0) and p1 (10,20) give (0,0), (0,10), (0,20), (5,0), (5,20), (10,0), (10,10),
    // (10,20): the handles go column by column, starting at p0's x.
    handles << handleRect(p0) << handleRect(QPointF(p0.x(), midY)) << handleRect(QPointF(p0.x(), p1.y()))
            << handleRect(QPointF(midX, p0.y())) << handleRect(QPointF(midX, p1.y()))
            << handleRect(QPointF(p1.x(), p0.y())) << handleRect(QPointF(p1.x(), midY)) << handleRect(p1);
    return handles;
}
