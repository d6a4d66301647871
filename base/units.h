// Length units: their abbreviations and the size of one pixel in each.
#ifndef KELVRIX_UNITS_H
#define KELVRIX_UNITS_H

#include <QString>

enum eUnit : int {
    UNIT_PIXEL = 0,
    UNIT_NM = 1,
    UNIT_UM = 2,
    UNIT_MM = 3,
    UNIT_CM = 4,
    UNIT_M = 5,
    UNIT_INCH = 6,
};

// "px" for pixels and for any number that is no unit.
QString getUnitStr(eUnit unit);
// The length of one pixel in the unit, for a resolution in pixels per metre
// (which must be positive); 1 for pixels and for any number that is no unit.
double px2UnitRatio(double resolution, eUnit unit);

#endif
