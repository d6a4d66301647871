/*
 * Implements the marking shapes on top of LxShape: a point drawn as a cross, a text box between
 * two corners, a scale bar centred on one point, and the calibration line. Each shape keeps its
 * defining points in m_pts. The bar and the calibration line also derive four tick end points in
 * m_externPts through updateExternShape, which their setPt calls after a point is stored.
 * ticksRegion and painting read those four points back as two segments, 0–1 and 2–3. Painting and
 * update regions give nothing until the shape has its full count of points.
 */
#include "lxmarks.h"

#include "base/units.h"
#include "measure/shapegeometry.h"

#include <QFontMetricsF>
#include <QLineF>
#include <QPainter>

#include <cmath>

namespace {

// The cross of a point is this much larger than its pen is wide.
const double kCrossExtra = 12;
// Scale-bar ticks reach this far above and below the bar.
const double kBarTick = 12;
// Calibration ticks reach this far to either side of the line.
const double kCalibrationTick = 30;

// Joins the regions of the two tick segments built by the bar and the calibration line. It needs
// all four extern points to be present.
QRegion ticksRegion(const LxShape& s, int w)
{
    return s.lineRegion(s.getExternPt(0), s.getExternPt(1), w) | s.lineRegion(s.getExternPt(2), s.getExternPt(3), w);
}

}  // namespace

// --- LxPoint

LxPoint::LxPoint()
    : LxShape(SHAPE_POINT)
{
    // Position is the only label a point supports, and it starts out shown.
    m_label.supported = LABELBIT_POSITION;
    m_label.shown = LABELBIT_POSITION;
}

LxPoint::LxPoint(const LxPoint* other) : LxShape(other) {}

bool LxPoint::isMoved(const QPointF& pt)
{
    // A hidden or locked point can't be grabbed; otherwise a hit anywhere in the cross's square
    // counts.
    if (!m_visible || m_locked)
        return false;
    return getDrawRect().contains(pt);
}

bool LxPoint::isResized(const QPointF&) const
{
    // A point has a place but no size, so there is nothing to resize.
    return false;
}

QRectF LxPoint::getDrawRect() const
{
    if (m_pts.isEmpty())
        return QRectF(0, 0, 0, 0);
    // The side of the square is pen width plus kCrossExtra; with a pen of 2 the side is 14, so a
    // point at (50, 50) spans (43, 43) to (57, 57).
    const double size = m_penWidth + kCrossExtra;
    const QPointF p = m_pts.first();
    return QRectF(p.x() - size / 2, p.y() - size / 2, size, size);
}

QRectF LxPoint::getLabelUpdateRect() const { return labelStackRect(shownLabels()); }

QPointF LxPoint::getLabelRoot() const
{
    // The label hangs on the point itself, and on (0, 0) until exactly one point exists.
    return m_pts.size() == 1 ? m_pts.first() : QPointF(0, 0);
}

QRegion LxPoint::getUpdateRegion(int w) const
{
    if (m_pts.isEmpty())
        return QRegion();
    // Grown by w on every side, then clipped to regionBounds; an empty clip repaints nothing.
    const QRectF r = getDrawRect().adjusted(-w, -w, w, w) & regionBounds();
    if (r.isEmpty())
        return QRegion();
    // QRect's two-corner form includes both corners, hence the minus one: left 10.4 and right 20.6
    // round to 10 and 21, giving columns 10 to 20, a width of 11.
    return QRegion(QRect(QPoint(qRound(r.left()), qRound(r.top())),
                         QPoint(qRound(r.right()) - 1, qRound(r.bottom()) - 1)));
}

void LxPoint::paintShapePrivate(QPainter& painter) const
{
    if (m_pts.size() != 1)
        return;
    const QRectF r = getDrawRect();
    const double half = r.width() / 2;
    // Both arms run the full side of the square through its centre.
    drawSegment(painter, QPointF(r.x(), r.y() + half), QPointF(r.x() + r.width(), r.y() + half));
    drawSegment(painter, QPointF(r.x() + half, r.y()), QPointF(r.x() + half, r.y() + r.height()));
    // Labels are drawn with antialiasing off.
    painter.setRenderHint(QPainter::Antialiasing, false);
    paintLabelStack(painter, shownLabels());
}

QPointF LxPoint::getPosition() const
{
    return getPt(0);
}

QList<LxShape::LabelLine> LxPoint::shownLabels() const
{
    if (m_pts.size() == 1 && (m_label.shown & LABELBIT_POSITION))
        return {{LABEL_POSITION, 0}};
    return {};
}

// --- LxText

// Empty, not null: the text shape is the one shape that has a text.
LxText::LxText()
    : LxShape(SHAPE_TEXT),
      m_text(QLatin1String(""))
{
}

LxText::LxText(const LxText* other)
    : LxShape(other),
      m_text(other->m_text)
{
}

bool LxText::isMoved(const QPointF& pt)
{
    // Both corners must exist before the base hit test runs.
    return m_pts.size() >= 2 && LxShape::isMoved(pt);
}

QList<QRectF> LxText::getResizeRects()
{
    // The box handles are cached in m_resizeRects as well as returned.
    m_resizeRects = boxHandles();
    return m_resizeRects;
}

// The whole box counts, not only the text in it.
QRegion LxText::getUpdateRegion(int w) const
{
    if (m_pts.size() < 2)
        return QRegion();
    return QRegion((getDrawRect().adjusted(-w, -w, w, w) & regionBounds()).toAlignedRect());
}

QString LxText::getText() const
{
    return m_text;
}

void LxText::setText(const QString& text)
{
    m_text = text;
}

void LxText::paintShapePrivate(QPainter& painter) const
{
    if (m_pts.size() != 2)
        return;
    const QRectF box = getDrawRect();
    // The text is cut with an ellipsis on the right to the box width (truncated to int), with '&'
    // treated as a mnemonic marker.
    const QString shown = painter.fontMetrics().elidedText(m_text, Qt::ElideRight, static_cast<int>(box.width()),
                                                           Qt::TextShowMnemonic);
    // Drawn in the box shifted by m_offset, centred across its top; TextDontClip lets text taller
    // than the box run past it.
    painter.drawText(box.translated(m_offset), Qt::AlignHCenter | Qt::AlignTop | Qt::TextDontClip, shown);
}

// --- LxScaleBar

LxScaleBar::LxScaleBar() : LxShape(SHAPE_SCALEBAR) {}

LxScaleBar::LxScaleBar(const LxScaleBar* other)
    : LxShape(other),
      m_length(other->m_length)
{
}

void LxScaleBar::setLength(double pixels)
{
    m_length = pixels;
    // Rebuilds the ticks around the current centre; with no point yet this returns at once and
    // placing the point builds them.
    updateExternShape();
}

bool LxScaleBar::isMoved(const QPointF& pt)
{
    // Without its centre point the bar can't be hit.
    return !m_pts.isEmpty() && LxShape::isMoved(pt);
}

bool LxScaleBar::isResized(const QPointF&) const
{
    // The length is set by setLength, so no dragging resizes it.
    return false;
}

void LxScaleBar::setPt(int i, const QPointF& pt)
{
    // A refused index stores nothing and leaves the ticks as they were.
    if (!acceptsPt(i))
        return;
    LxShape::setPt(i, pt);
    updateExternShape();
}

QRectF LxScaleBar::getDrawRect() const
{
    if (m_externPts.size() != 4)
        return QRectF(0, 0, 0, 0);
    // Spans the top end of the left tick to the bottom end of the right one: centre (100, 50) and
    // length 40 give (80, 38) to (120, 62).
    return QRectF(m_externPts.at(0), m_externPts.at(3));
}

QList<QRectF> LxScaleBar::getResizeRects()
{
    // The cache is emptied too, so no old handles remain to be hit.
    m_resizeRects.clear();
    return m_resizeRects;
}

QPointF LxScaleBar::getLabelRoot() const
{
    return m_pts.size() == 1 ? m_pts.first() : QPointF(0, 0);
}

QRegion LxScaleBar::getUpdateRegion(int w) const
{
    if (m_pts.size() != 1)
        return QRegion();
    const QPointF c = m_pts.first();
    const double half = m_length / 2;
    // The bar line plus both ticks.
    return lineRegion(QPointF(c.x() - half, c.y()), QPointF(c.x() + half, c.y()), w) | ticksRegion(*this, w);
}

double LxScaleBar::getLength() const
{
    return m_length;
}

void LxScaleBar::updateExternShape()
{
    if (m_pts.isEmpty())
        return;
    const QPointF c = m_pts.first();
    const double half = m_length / 2;
    m_externPts.clear();
    // Order is left top, left bottom, right top, right bottom, so the pairs 0–1 and 2–3 are the
    // left and right ticks.
    m_externPts << QPointF(c.x() - half, c.y() - kBarTick) << QPointF(c.x() - half, c.y() + kBarTick)
                << QPointF(c.x() + half, c.y() - kBarTick) << QPointF(c.x() + half, c.y() + kBarTick);
}

void LxScaleBar::paintShapePrivate(QPainter& painter) const
{
    if (m_pts.size() != 1)
        return;
    const QPointF c = m_pts.first();
    const double half = m_length / 2;
    drawSegment(painter, QPointF(c.x() - half, c.y()), QPointF(c.x() + half, c.y()));
    drawSegment(painter, getExternPt(0), getExternPt(1));
    drawSegment(painter, getExternPt(2), getExternPt(3));

    // Drawn whatever the shown labels say, with a little more room above.
    painter.setPen(QPen(Qt::red));
    const QString text = getLabelText(LABEL_LENGTH, 0);
    drawLabelText(painter, getLabelRect(text, 0).adjusted(0, -5, 0, 0), text);
}

// --- LxCalibrationShape

LxCalibrationShape::LxCalibrationShape() : LxShape(SHAPE_CALIBRATION) {}
LxCalibrationShape::LxCalibrationShape(const LxCalibrationShape* other) : LxShape(other) {}

QString LxCalibrationShape::getCalibrationText() const
{
    // A length of 123.456 gives "123.46", a space, then the pixel unit's text.
    return QString::number(getLength(), 'f', 2) + QStringLiteral(" ") + getUnitStr(UNIT_PIXEL);
}

bool LxCalibrationShape::isMoved(const QPointF& pt)
{
    return m_pts.size() >= 2 && LxShape::isMoved(pt);
}

void LxCalibrationShape::setPt(int i, const QPointF& pt)
{
    if (!acceptsPt(i))
        return;
    LxShape::setPt(i, pt);
    // The ticks wait for both ends; after the first point alone the old extern points stay.
    if (m_pts.size() == 2)
        updateExternShape();
}

QPointF LxCalibrationShape::getLabelRoot() const
{
    // The label sits at the midpoint of the two ends.
    return m_pts.size() == 2 ? (m_pts.at(0) + m_pts.at(1)) / 2 : QPointF(0, 0);
}

QRegion LxCalibrationShape::getUpdateRegion(int w) const
{
    if (m_pts.size() != 2)
        return QRegion();
    return lineRegion(m_pts.at(0), m_pts.at(1), w) | ticksRegion(*this, w);
}

double LxCalibrationShape::getLength() const
{
    // -1 marks a line that does not yet have both ends.
    return m_pts.size() == 2 ? QLineF(m_pts.at(0), m_pts.at(1)).length() : -1;
}

// Ticks of 60 pixels through both ends, across the line.
void LxCalibrationShape::updateExternShape()
{
    if (m_pts.size() != 2)
        return;
    const QPointF p0 = m_pts.at(0);
    const QPointF p1 = m_pts.at(1);
    // Lines whose ends differ in x by less than 1e-6 keep horizontal ticks, which also avoids
    // dividing by a zero run.
    QPointF across(kCalibrationTick, 0);
    if (std::abs(p0.x() - p1.x()) >= 1e-6) {
        // t lies in (-π/2, π/2), and (30 sin t, -30 cos t) is at right angles to the direction
        // (cos t, sin t); a horizontal line gives t = 0 and across = (0, -30), so each tick runs
        // from y - 30 to y + 30.
        const double t = std::atan((p0.y() - p1.y()) / (p0.x() - p1.x()));
        across = QPointF(kCalibrationTick * std::sin(t), -kCalibrationTick * std::cos(t));
    }
    m_externPts.clear();
    // Minus then plus at p0, then at p1, so pairs 0–1 and 2–3 are the ticks at each end.
    m_externPts << p0 - across << p0 + across << p1 - across << p1 + across;
}

void LxCalibrationShape::paintShapePrivate(QPainter& painter) const
{
    if (m_pts.size() != 2)
        return;
    drawSegment(painter, m_pts.at(0), m_pts.at(1));
    // A dashed copy of the current pen keeps its colour and width.
    QPen dashed = painter.pen();
    dashed.setStyle(Qt::DashLine);
    painter.setPen(dashed);
    drawSegment(painter, getExternPt(0), getExternPt(1));
    drawSegment(painter, getExternPt(2), getExternPt(3));

    painter.setPen(QPen(Qt::red));
    const QString text = getCalibrationText();
    drawLabelText(painter, getLabelRect(text, 0), text);
}
