// Values and callback types the stitching engine shares with its caller.
#ifndef KELVRIX_LIVESTITCH_STITCHTYPES_H
#define KELVRIX_LIVESTITCH_STITCHTYPES_H

#include <opencv2/core.hpp>

#include <exception>
#include <new>

// How far a reported frame position can be trusted.
enum eImageproStitchQuality : int {
    eStitchPlaced = 1,       // reliable; the frame may be blended
    eStitchMatched = 2,      // matched but not placed
    eStitchLost = 3,         // tracking lost
    eStitchBadMatch = 4,
};

enum eImageproStitchEvent : int {
    eStitchBlendDone = 0,    // blending thread to the engine only
    eStitchError = 1,        // the worker has stopped
    eStitchNoMemory = 2,     // the worker has stopped, or growing failed for lack of memory
    eStitchGrowing = 3,
    eStitchGrowFailed = 4,
    eStitchGrown = 5,
    eStitchStarted = 6,      // the canvas is made: the worker takes frames
    eStitchTrackLost = 7,
    eStitchTrackRegained = 8,
    eStitchRepairOn = 9,
    eStitchRepairOff = 10,         // switched off, or a repair attempt placed its frame
    eStitchRestartOn = 13,
    eStitchRestartOff = 14,        // switched off, or a restart was requested
    eStitchRepairRefTaken = 22,    // the repair reference was taken from the canvas
    eStitchRepairRefOutside = 23,  // the repair reference position leaves the canvas
    eStitchRepairFailed = 24,
    eStitchRestartRefSet = 25,
};

// (user, canvas, step, canvasW, canvasH, frameW, frameH, type, x, y, quality,
//  sharpness, canvas updated, canvas size changed)
typedef void (*StitchCallback)(void*, void*, int, int, int, int, int, int, int, int,
                               eImageproStitchQuality, float, bool, bool);
// (user, event)
typedef void (*StitchEventCallback)(void*, eImageproStitchEvent);

// True for an exception that means memory ran out (OpenCV code -4 or a failed
// allocation): such failures report eStitchNoMemory.
inline bool isOutOfMemory(const std::exception& e)
{
    if (const auto* cvError = dynamic_cast<const cv::Exception*>(&e))
        return cvError->code == cv::Error::StsNoMem;
    return dynamic_cast<const std::bad_alloc*>(&e) != nullptr;
}

#endif
