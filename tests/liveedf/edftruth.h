// What the synthetic focus stack's truth says a fused result could reach:
// each frame brought back to the all-in-focus image with its known take, and
// an offline fusion of those frames. Shared by the depth-of-field tests and
// benchmark; Qt-free, stateless.
#ifndef KELVRIX_EDFTRUTH_H
#define KELVRIX_EDFTRUTH_H

#include "simcam/scene/focusstack.h"

#include <opencv2/core.hpp>

#include <vector>

namespace edftest {

// Frame k of stack with its known drift, magnification and gain undone
// (bilinear), in the geometry and brightness of the all-in-focus image.
cv::Mat alignedToTruth(const simscene::FocusStack& stack, const cv::Mat& frame, int k);

// Per pixel, the truly aligned frame with the largest local Laplacian energy,
// the choice map smoothed by a 5 x 5 median: what alignment free of error
// would let a per-pixel selection reach.
cv::Mat alignedOracle(const std::vector<cv::Mat>& alignedFrames);

}  // namespace edftest

#endif
