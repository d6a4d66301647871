// The 12 measurement fields of a shape record (label, text, centre, start,
// end, diameter, perimeter, area, length, angle, distance, width: the order
// of getMeasureList) between a record and their editors, shared by the
// result table's columns and the property dialog's rows.
#ifndef KELVRIX_MEASUREFIELDS_H
#define KELVRIX_MEASUREFIELDS_H

#include "base/shapetypes.h"

#include <QPointF>

class LxMeasureItem;

enum : int { MEASURE_FIELD_COUNT = 12 };

// The record has a value for the field: a text that is not null, a point
// other than (0, 0), a measure that is not negative; a label always.
bool measureFieldGiven(const tagShapeItem& item, int field);
// Sets the editor's editable flag (label always; text and points when
// given; measures never) and its content.
void fillMeasureField(LxMeasureItem* editor, int field, const tagShapeItem& item);
// Reads the editor back into the record: the label's shown bits, a text that
// is not null, a point other than (0, 0) kept inside the image, a measure
// that is not negative. Anything else stays as it was.
void readMeasureField(const LxMeasureItem& editor, int field, tagShapeItem* item);
// A point of a record (calibrated) kept inside the image being measured.
QPointF clampToImage(const QPointF& point);

#endif
