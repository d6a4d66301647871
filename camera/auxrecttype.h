// The two region rectangles a camera measures in over its live picture; the
// live canvas shows and moves them, the camera sends them to the device.
#ifndef KELVRIX_AUXRECTTYPE_H
#define KELVRIX_AUXRECTTYPE_H

enum eAuxRectType : int {
    AUXRECT_WB = 1,   // white-balance region
    AUXRECT_EXP = 2,  // auto-exposure region
};

#endif
