// Names, abbreviations and default colours of the shape types.
#ifndef KELVRIX_SHAPENAMES_H
#define KELVRIX_SHAPENAMES_H

#include "base/shapetypes.h"

#include <QColor>
#include <QString>

// The translated family name (the type cell of lists and the CSV export).
QString typeToString(eShapeType type);
// The translated full name (the shape-defaults page).
QString typeToStringFull(eShapeType type);
// The fixed abbreviation that starts a new shape's default name.
QString typeToShortString(eShapeType type);
// The default line colour; invalid for the cross lines and any other number.
QColor getDefColor(eShapeType type);

#endif
