// The shape type numbers and the value record of one shape as lists,
// dialogs and the CSV export see it.
#ifndef KELVRIX_SHAPETYPES_H
#define KELVRIX_SHAPETYPES_H

#include <QColor>
#include <QPointF>
#include <QString>

// Fixed underlying type: a number read from a file or a list may lie outside
// 0..26 and still converts without undefined behaviour; such a number is no
// shape type and the helpers answer it with empty texts.
enum eShapeType : int {
    SHAPE_RECT = 0,
    SHAPE_ELLIPSE = 1,
    SHAPE_POLYGON = 2,
    SHAPE_HLINE = 3,
    SHAPE_VLINE = 4,
    SHAPE_LINE = 5,
    SHAPE_ARROW = 6,
    SHAPE_POINT = 7,
    SHAPE_ANGLE = 8,
    SHAPE_ANGLE4PT = 9,
    SHAPE_PARALLEL = 10,
    SHAPE_TWOPARALLELS = 11,
    SHAPE_VERTICAL = 12,
    SHAPE_VERTICAL4PT = 13,
    SHAPE_CIRCLE = 14,
    SHAPE_CIRCLE2PT = 15,
    SHAPE_CIRCLE3PT = 16,
    SHAPE_CURVE = 17,
    SHAPE_ANNULUS = 18,
    SHAPE_TWOCIRCLES = 19,
    SHAPE_TWOCIRCLES3PT = 20,
    SHAPE_ARC = 21,
    SHAPE_TEXT = 22,
    SHAPE_SCALEBAR = 23,
    SHAPE_CALIBRATION = 24,
    SHAPE_CROSSHLINE = 25,
    SHAPE_CROSSVLINE = 26,
};

// One label item of a shape; several items may share one bit below.
enum eLabel : int {
    LABEL_PERIMETER = 0,
    LABEL_AREA = 1,
    LABEL_LONGAXIS = 2,
    LABEL_SHORTAXIS = 3,
    LABEL_LENGTH = 4,
    LABEL_POSITION = 5,
    LABEL_ANGLE = 6,
    LABEL_DISTANCE = 7,
    LABEL_DIAMETER = 8,
    LABEL_WIDTH = 9,
};

// The bits of tagShapeLabel.
enum eLabelBit : int {
    LABELBIT_PERIMETER = 0x1,
    LABELBIT_AREA = 0x2,
    LABELBIT_AXES = 0x4,          // long and short axis together
    LABELBIT_LENGTH = 0x8,
    LABELBIT_POSITION = 0x10,
    LABELBIT_ANGLE = 0x20,
    LABELBIT_DISTANCE = 0x40,
    LABELBIT_DIAMETER = 0x80,
    LABELBIT_LENGTHWIDTH = 0x100, // length and width of the rectangle together
    LABELBIT_NONE = 0x400,        // "no label", offered by the two circles
};

// The label bits a shape can show and the ones it shows now.
struct tagShapeLabel {
    int supported = 0;
    int shown = 0;
};

// One shape's values, converted to the unit current when the record was made.
// A negative measure means the shape has no such measure; a point (0, 0) that
// it has no such point.
struct tagShapeItem {
    int index = 0;
    eShapeType type = SHAPE_RECT;
    QString name;
    bool visible = false;
    bool lock = false;
    int lineWidth = 0;
    int lineStyle = 0;
    QColor lineColor;
    tagShapeLabel label;
    QString text;
    QPointF center;
    QPointF start;
    QPointF end;
    double length = 0;
    double angle = 0;
    double diameter = 0;
    double perimeter = 0;
    double area = 0;
    double distance = 0;
    double width = 0;

    // Equal in everything the user can see or edit; the index is not compared.
    bool operator==(const tagShapeItem& other) const;
    bool operator!=(const tagShapeItem& other) const { return !(*this == other); }
};

#endif
