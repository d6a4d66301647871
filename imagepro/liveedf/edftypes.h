// Values shared by the depth-of-field engine, its frame step and its fusers.
#ifndef KELVRIX_EDFTYPES_H
#define KELVRIX_EDFTYPES_H

// How frames are fused into the running result.
enum eImageproEdfMethod : int {
    EDF_METHOD_PYRAMID_MAX = 0,   // Laplacian pyramids, the larger detail wins
    EDF_METHOD_PYRAMID_SOFT = 1,  // Laplacian pyramids, weighted by detail
    EDF_METHOD_STACK = 2          // focus-measure weight map against the last result
};

// What the engine reports through its event callback; both end the worker.
enum eImageproEdfEvent : int {
    EDF_EVENT_ERROR = 1,
    EDF_EVENT_OUT_OF_MEMORY = 2
};

#endif
