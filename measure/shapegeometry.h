// Geometry shared by the shapes of circles, arcs and constructed lines: the
// circle constant of their measures, the circle through three points, the
// dashed pen of their construction lines, and hit regions built only inside
// a margin around the image, so that a far point, a far crossing point or a
// nearly straight circle stays cheap to hit-test.
#ifndef KELVRIX_SHAPEGEOMETRY_H
#define KELVRIX_SHAPEGEOMETRY_H

#include <QPointF>
#include <QRectF>
#include <QRegion>

class LxShape;
class QPainter;

// The circle constant of every measure and angle of the shapes, and twice it.
constexpr double kShapePi = 3.1415926;
constexpr double kShapeTwoPi = 6.2831852;

// The three points lie on one line (within 1e-6), coinciding points included.
bool isCollinear(const QPointF& a, const QPointF& b, const QPointF& e);
// The centre of the circle through three points; a when they are collinear.
QPointF circumCentre(const QPointF& a, const QPointF& b, const QPointF& e);

// Keeps the painter's pen but dashes it.
void setDashedPen(QPainter& painter);
// Draws a-b dashed, leaving the painter's pen as it was.
void drawDashedSegment(QPainter& painter, const QPointF& a, const QPointF& b);

// The area that hit and update regions cover: the image and a margin.
QRectF regionBounds();
// Where points read from a file may lie: the image and, beyond each edge,
// its own size (at least the region margin).
QRectF storedPointBounds();
// The band about w pixels to either side of the circle inscribed in box
// (the whole disc when the circle is smaller than the band), inside the bounds.
QRegion ringRegion(const QRectF& box, int w);
// The same band about the rectangle or ellipse inscribed in box.
QRegion boxBandRegion(const QRectF& box, int w, QRegion::RegionType kind);
// Cuts a-b to its part inside the bounds; false when no part is inside.
bool clipToRegionBounds(QPointF& a, QPointF& b);

#endif
