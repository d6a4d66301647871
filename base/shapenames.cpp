/*
 * Gives each shape type its family name, full name, abbreviation and default colour from one
 * table, indexed by the type's integer value. Names are looked up by text id through g_ml;
 * abbreviations and colours come straight from the table. A type outside the table, or a null
 * entry, yields an empty string or an invalid QColor.
 */
#include "shapenames.h"

#include "base/maploader.h"

namespace {

struct ShapeNames {
    const char* family;  // text id, null for none
    const char* full;    // text id, null for none
    const char* abbreviation;
    const char* colour;  // SVG colour keyword, null for none
};

// Row i belongs to the type whose value is i, so a row added out of order or left out shifts the
// names of every type after it.
const ShapeNames kNames[] = {
    {"ids_rect", "ids_rect", "R", "blue"},
    {"ids_ellipse", "ids_ellipse", "E", "darkred"},
    {"ids_polygon", "ids_polygon", "Py", "darkgreen"},
    {"ids_line", "ids_hline", "L", "pink"},
    {"ids_line", "ids_vline", "L", "deeppink"},
    {"ids_line", "ids_line", "L", "red"},
    {"ids_arrow", "ids_arrow", "Ao", "brown"},
    {"ids_point", "ids_point", "Pt", "green"},
    {"ids_angle", "ids_angle3p", "A", "yellow"},
    {"ids_angle", "ids_angle4p", "A", "gold"},
    {"ids_parallel", "ids_parallel", "P", "orangered"},
    {"ids_line4", "ids_line4", "P", "lightblue"},
    {"ids_vertical", "ids_vertical3p", "V", "orangered"},
    {"ids_vertical", "ids_vertical4p", "V", "lightblue"},
    {"ids_circle", "ids_circle", "C", "green"},
    {"ids_circle", "ids_circle2", "C", "lime"},
    {"ids_circle", "ids_circle3", "C", "forestgreen"},
    {"ids_curve", "ids_curve", "Cv", "black"},
    {"ids_annulus", "ids_annulus", "An", "purple"},
    {"ids_twocircles", "ids_twocircles", "Tc", "darkblue"},
    {"ids_twocircles", "ids_twocircle2p", "Tc", "mediumblue"},
    {"ids_arc", "ids_arc", "Ar", "purple"},
    {"ids_text", "ids_text", "T", "red"},
    {"ids_scalebar", "ids_scalebar", "S", "red"},
    {nullptr, "ids_calibrate", nullptr, "red"},
    {"ids_line", nullptr, "L", nullptr},
    {"ids_line", nullptr, "L", nullptr},
};

const ShapeNames* namesOf(eShapeType type)
{
    const int i = static_cast<int>(type);
    // Rejects negative values and those past the last of the 27 rows: value 27 gives null, not a
    // read beyond the table.
    return i >= 0 && i < static_cast<int>(sizeof kNames / sizeof kNames[0]) ? &kNames[i] : nullptr;
}

QString lookUp(const char* id)
{
    // A null id gives an empty text without asking g_ml.
    return id ? g_ml->value(id) : QString();
}

}  // namespace

QString typeToString(eShapeType type)
{
    const ShapeNames* n = namesOf(type);
    return n ? lookUp(n->family) : QString();
}

QString typeToStringFull(eShapeType type)
{
    const ShapeNames* n = namesOf(type);
    return n ? lookUp(n->full) : QString();
}

QString typeToShortString(eShapeType type)
{
    const ShapeNames* n = namesOf(type);
    return n && n->abbreviation ? QString::fromLatin1(n->abbreviation) : QString();
}

QColor getDefColor(eShapeType type)
{
    const ShapeNames* n = namesOf(type);
    // QColor parses the SVG keyword; a null colour yields an invalid QColor, which isValid()
    // reports.
    return n && n->colour ? QColor(QString::fromLatin1(n->colour)) : QColor();
}
