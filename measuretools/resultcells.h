// The result table's 19 columns between a shape record and the property
// editor of one cell: what the editor shows, whether it can be edited, and
// what an edit in it changes in the record. The table paints and edits its
// cells through these, so a cell looks and behaves alike in both.
#ifndef KELVRIX_RESULTCELLS_H
#define KELVRIX_RESULTCELLS_H

#include "base/shapetypes.h"
#include "measuretools/measurefields.h"

class LxMeasureItem;

// The columns; the measurement fields lie between the name and the pen.
enum ResultColumn : int {
    COL_VISIBLE = 0,
    COL_LOCK = 1,
    COL_TYPE = 2,
    COL_NAME = 3,
    COL_FIRST_FIELD = 4,
    COL_LINEWIDTH = COL_FIRST_FIELD + MEASURE_FIELD_COUNT,
    COL_LINECOLOR,
    COL_LINESTYLE,
    COL_COUNT,
};

// Loads the column's value of the record into the editor, with its editable
// flag and, after it, the lock the row shows.
void fillResultCell(LxMeasureItem* editor, int column, const tagShapeItem& item, bool locked);
// Reads the editor of the column back into the record; columns that cannot
// be edited change nothing.
void readResultCell(const LxMeasureItem& editor, int column, tagShapeItem* item);

#endif
