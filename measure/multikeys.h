// The modifier keys held while the user chooses shapes, for multiple choice
// in the result table and on the canvas. The result table's key handlers
// write it; click handlers read it. GUI thread only.
#ifndef KELVRIX_MULTIKEYS_H
#define KELVRIX_MULTIKEYS_H

#include <cstdint>

enum : int32_t {
    MULTI_CONTROL = 0x1,
    MULTI_SHIFT = 0x2,
};

extern int32_t g_iMulti;

#endif
