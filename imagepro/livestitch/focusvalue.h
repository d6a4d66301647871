// Focus value of an image: the root mean square of its squared-and-rescaled
// Sobel gradient, from 0 (flat) to 1. Stateless; any thread.
#ifndef KELVRIX_LIVESTITCH_FOCUSVALUE_H
#define KELVRIX_LIVESTITCH_FOCUSVALUE_H

#include <opencv2/core.hpp>

// 0 for an empty image; colour images are read as RGB.
double calFV(const cv::Mat& image);

#endif
