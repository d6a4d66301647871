// The codes a measurement manager speaks in: its modes, the messages it posts
// to its canvas (which the result table reuses for its own), the keyboard
// move directions and the pen styles its setters take.
#ifndef KELVRIX_MANAGERTYPES_H
#define KELVRIX_MANAGERTYPES_H

#include <QMetaType>

// 1 selects and edits; 2 to 26 draw. Each drawing mode's shape type is in
// the mouse code.
enum eMMode : int {
    MODE_SELECT = 1,
    MODE_RECT = 2,
    MODE_ELLIPSE = 3,
    MODE_POLYGON = 4,
    MODE_CURVE = 5,
    MODE_HLINE = 6,
    MODE_VLINE = 7,
    MODE_LINE = 8,
    MODE_ARROW = 9,
    MODE_POINT = 10,
    MODE_ANGLE = 11,
    MODE_ANGLE4PT = 12,
    MODE_PARALLEL = 13,
    MODE_TWOPARALLELS = 14,
    MODE_CIRCLE = 15,
    MODE_CIRCLE2PT = 16,
    MODE_CIRCLE3PT = 17,
    MODE_ANNULUS = 18,
    MODE_TWOCIRCLES = 19,
    MODE_TWOCIRCLES3PT = 20,
    MODE_ARC = 21,
    MODE_TEXT = 22,
    MODE_INACTIVE1 = 23,  // no shape: presses do nothing
    MODE_INACTIVE2 = 24,
    MODE_VERTICAL = 25,
    MODE_VERTICAL4PT = 26,
};

// What changed, with the two values of postMeasureMsg (-1 unless noted).
enum eMMsg : int {
    MMSG_NONE = 0,
    MMSG_REPAINT = 1,      // a = -1: rows of the selected, unlocked, visible shapes; 0: all rows
    MMSG_CURSOR = 2,       // a = 1: b 3 arrow, 4 move, 5 label move; a = 2: b a Qt::CursorShape
    MMSG_SELECTMODE = 3,   // back to select mode
    MMSG_INSERTED = 4,     // a shape was inserted at index a
    MMSG_REMOVED = 5,      // the shape at index a was removed; a = -1: all shapes
    MMSG_CURRENT = 6,      // the current shape changed
    MMSG_APPENDED = 7,     // the shape at index a joined the selection (-1: not listed)
    MMSG_RANGE = 8,        // result table only: a range of rows was chosen
};

// The values of the first argument of a cursor message.
enum : int {
    CURSOR_OWN = 1,      // the canvas's own cursors
    CURSOR_TOOLKIT = 2,  // a Qt::CursorShape
};
// The canvas's own cursors.
enum : int {
    CURSOR_ARROW = 3,
    CURSOR_MOVE = 4,
    CURSOR_LABELMOVE = 5,
};

// A keyboard move of the selection; 0 moves nothing.
enum eDirection : int {
    DIRECTION_NONE = 0,
    DIRECTION_LEFT = 1,
    DIRECTION_RIGHT = 2,
    DIRECTION_UP = 3,
    DIRECTION_DOWN = 4,
};

// A shape's line style; any other value draws solid.
enum ePenStyle : int {
    PENSTYLE_SOLID = 0,
    PENSTYLE_DASH = 1,
    PENSTYLE_DOT = 2,
    PENSTYLE_DASHDOT = 3,
    PENSTYLE_DASHDOTDOT = 4,
};

// How the ends of a drawn line look. The manager stores the choice for its
// caller and never reads it; no value is drawn differently yet.
enum eEndPtType : int {
    ENDPT_PLAIN = 0,
};

Q_DECLARE_METATYPE(eMMsg)

#endif
