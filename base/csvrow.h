// The cells and rows of the measurement export (CSV).
#ifndef KELVRIX_CSVROW_H
#define KELVRIX_CSVROW_H

#include "base/shapetypes.h"

#include <QPointF>
#include <QString>

// The text itself; a null text becomes an empty one.
QString string2String(const QString& text);
// Empty for (0, 0); otherwise "(x,y)" with two decimals, inside double quotes
// so that the comma stays within one cell.
QString point2String(const QPointF& point);
// Empty for a negative value (no such measure); otherwise two decimals.
QString double2String(double value);
// One row without line end: type, name, text, centre, start, end, diameter,
// perimeter, area, length, angle, distance, width.
QString formatShapeItem(const tagShapeItem& item);

#endif
