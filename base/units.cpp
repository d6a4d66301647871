/*
 * Turns a length unit into its abbreviation, and a resolution in pixels per metre into the length
 * of one pixel in that unit.
 */
#include "units.h"

#include "base/maploader.h"

QString getUnitStr(eUnit unit)
{
    switch (unit) {
    case UNIT_NM: return QStringLiteral("nm");
    // Only the micrometre abbreviation comes from the loaded text map instead of a literal.
    case UNIT_UM: return g_ml->value("ids_abbrum");
    case UNIT_MM: return QStringLiteral("mm");
    case UNIT_CM: return QStringLiteral("cm");
    case UNIT_M: return QStringLiteral("m");
    case UNIT_INCH: return QStringLiteral("inch");
    default: return QStringLiteral("px");
    }
}

double px2UnitRatio(double resolution, eUnit unit)
{
    double pixelsPerUnit;
    switch (unit) {
    case UNIT_NM: pixelsPerUnit = resolution / 1e9; break;
    case UNIT_UM: pixelsPerUnit = resolution / 1e6; break;
    case UNIT_MM: pixelsPerUnit = resolution / 1000; break;
    case UNIT_CM: pixelsPerUnit = resolution / 100; break;
    case UNIT_M: pixelsPerUnit = resolution; break;
    case UNIT_INCH: pixelsPerUnit = resolution * 0.0254; break;
    default: return 1;
    }
    // Inverting pixels per unit gives units per pixel: 2000 px/m in UNIT_MM is 2 px/mm, so 0.5 mm.
    return 1 / pixelsPerUnit;
}
