/*
 * Compares two shape records field by field: names, flags, colours and styles must match exactly,
 * while points and measures need only agree within small tolerances, so values that differ only by
 * rounding still compare equal.
 */
#include "shapetypes.h"

#include <cmath>

namespace {

bool samePoint(const QPointF& a, const QPointF& b)
{
    return std::abs(a.x() - b.x()) <= 1e-12 && std::abs(a.y() - b.y()) <= 1e-12;
}

bool sameMeasure(double a, double b)
{
    // Measures match within a strict 1e-6, so a length of 2.0000005 equals 2.0.
    return std::abs(a - b) < 1e-6;
}

}  // namespace

bool tagShapeItem::operator==(const tagShapeItem& o) const
{
    return visible == o.visible && lock == o.lock && type == o.type && name == o.name
        && lineColor == o.lineColor && lineWidth == o.lineWidth && lineStyle == o.lineStyle
        && label.supported == o.label.supported && label.shown == o.label.shown && text == o.text
        && samePoint(center, o.center) && samePoint(start, o.start) && samePoint(end, o.end)
        && sameMeasure(length, o.length) && sameMeasure(angle, o.angle)
        && sameMeasure(diameter, o.diameter) && sameMeasure(perimeter, o.perimeter)
        && sameMeasure(area, o.area) && sameMeasure(distance, o.distance)
        && sameMeasure(width, o.width);
}
