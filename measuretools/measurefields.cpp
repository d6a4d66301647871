/*
 * Maps a field number to a member of tagShapeItem: the label, the text, three points and seven
 * measures in a fixed order. It decides whether a record has a value for a field, fills an editor
 * from the record and reads an edited value back. Each step is skipped when the editor or the
 * record lacks that kind of value. Points read back are clamped to the image before they are
 * stored.
 */
#include "measurefields.h"

#include "measure/lxshape.h"
#include "measuretools/infopointitem.h"
#include "measuretools/lxmeasureitem.h"

#include <algorithm>
#include <iterator>

namespace {

enum Field : int {
    FIELD_LABEL = 0,
    FIELD_TEXT = 1,
    FIELD_CENTER = 2,
    FIELD_START = 3,
    FIELD_END = 4,
    FIELD_FIRST_MEASURE = 5,
};

// Item is tagShapeItem or const tagShapeItem; null for a field of another kind.
template <typename Item>
auto pointField(Item* item, int field) -> decltype(&item->center)
{
    switch (field) {
    case FIELD_CENTER: return &item->center;
    case FIELD_START: return &item->start;
    case FIELD_END: return &item->end;
    default: return nullptr;
    }
}

template <typename Item>
auto measureField(Item* item, int field) -> decltype(&item->width)
{
    // Field 5 is the diameter and field 11 the width; for example, field 7 gives i = 2 and the
    // area.
    decltype(&item->width) measures[] = {&item->diameter, &item->perimeter, &item->area, &item->length,
                          &item->angle,    &item->distance,  &item->width};
    const int i = field - FIELD_FIRST_MEASURE;
    return i >= 0 && i < int(std::size(measures)) ? measures[i] : nullptr;
}

}  // namespace

bool measureFieldGiven(const tagShapeItem& item, int field)
{
    if (field == FIELD_LABEL)
        return true;
    // A null text means the record has no text; an empty but non-null text counts as given.
    if (field == FIELD_TEXT)
        return !item.text.isNull();
    if (const QPointF* point = pointField(&item, field))
        return !isNoPoint(*point);
    const double* measure = measureField(&item, field);
    // A negative measure means the shape has none.
    return measure && *measure >= 0;
}

void fillMeasureField(LxMeasureItem* editor, int field, const tagShapeItem& item)
{
    // Measures are always read-only; label, text and points are editable only when the record has
    // them.
    editor->setEditable(field < FIELD_FIRST_MEASURE && measureFieldGiven(item, field));
    if (field == FIELD_LABEL) {
        editor->setLabelContent(item.label);
        editor->setContent(item.label);
    } else if (field == FIELD_TEXT) {
        editor->setContent(item.text);
    } else if (const QPointF* point = pointField(&item, field)) {
        editor->setContent(*point);
    } else if (const double* measure = measureField(&item, field)) {
        editor->setContent(*measure);
    }
}

void readMeasureField(const LxMeasureItem& editor, int field, tagShapeItem* item)
{
    if (field == FIELD_LABEL) {
        editor.getContent(&item->label);
    } else if (field == FIELD_TEXT) {
        QString text;
        editor.getContent(&text);
        // A null result, such as from an editor of another kind, keeps the record's text.
        if (!text.isNull())
            item->text = text;
    } else if (QPointF* target = pointField(item, field)) {
        QPointF point(0, 0);
        editor.getContent(&point);
        if (!isNoPoint(point))
            *target = clampToImage(point);
    } else if (double* target = measureField(item, field)) {
        // -1 stays when the editor is no number editor, so the check below keeps the stored value.
        double value = -1;
        editor.getContent(&value);
        if (value >= 0)
            *target = value;
    }
}

QPointF clampToImage(const QPointF& point)
{
    // Records hold calibrated points; the image size is in pixels.
    const double r = LxShape::pixel2UnitRatio();
    // For example, with m_fW 1000 and a ratio of 0.5, x is clamped to 0..500; std::max keeps the
    // upper bound at 0 or above.
    return QPointF(std::clamp(point.x(), 0.0, std::max(0.0, LxShape::m_fW * r)),
                   std::clamp(point.y(), 0.0, std::max(0.0, LxShape::m_fH * r)));
}
