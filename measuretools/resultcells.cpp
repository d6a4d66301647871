/*
 * Maps each result-table column to a field of the shape record, in both directions. The seven
 * table-only columns are handled here, and every other column is passed on as a measurement field
 * counted from COL_FIRST_FIELD.
 */
#include "resultcells.h"

#include "base/shapenames.h"
#include "measuretools/lxmeasureitem.h"

void fillResultCell(LxMeasureItem* editor, int column, const tagShapeItem& item, bool locked)
{
    switch (column) {
    case COL_VISIBLE:
        editor->setEditable(true);
        editor->setContent(item.visible);
        break;
    case COL_LOCK:
        editor->setEditable(true);
        editor->setContent(item.lock);
        break;
    case COL_TYPE:
        editor->setEditable(false);
        editor->setContent(typeToString(item.type));
        break;
    case COL_NAME:
        editor->setEditable(true);
        editor->setContent(item.name);
        break;
    case COL_LINEWIDTH:
        editor->setEditable(true);
        editor->setContent(item.lineWidth);
        break;
    case COL_LINECOLOR:
        editor->setEditable(true);
        editor->setContent(item.lineColor);
        break;
    case COL_LINESTYLE:
        editor->setEditable(true);
        editor->setContent(static_cast<ePenStyle>(item.lineStyle));
        break;
    default:
        // Column 4 becomes field 0 (label) and column 15 becomes field 11 (width).
        fillMeasureField(editor, column - COL_FIRST_FIELD, item);
        break;
    }
    // This comes after the editable flag and the content, so the row's lock is applied on top of
    // what the column set.
    editor->setLock(locked);
}

void readResultCell(const LxMeasureItem& editor, int column, tagShapeItem* item)
{
    switch (column) {
    case COL_VISIBLE:
        editor.getContent(&item->visible);
        break;
    case COL_LOCK:
        editor.getContent(&item->lock);
        break;
    case COL_NAME:
        editor.getContent(&item->name);
        break;
    case COL_LINEWIDTH:
        editor.getContent(&item->lineWidth);
        break;
    case COL_LINECOLOR:
        editor.getContent(&item->lineColor);
        break;
    case COL_LINESTYLE: {
        // The value starts from the record's current style before the editor's content is read
        // into it.
        auto style = static_cast<ePenStyle>(item->lineStyle);
        editor.getContent(&style);
        item->lineStyle = style;
        break;
    }
    default:
        // Only columns 4 to 15 are measurement fields. The type column and out-of-range columns
        // change nothing.
        if (column >= COL_FIRST_FIELD && column < COL_LINEWIDTH)
            readMeasureField(editor, column - COL_FIRST_FIELD, item);
        break;
    }
}
