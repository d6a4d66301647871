// Measurements a camera takes of its own pictures: the light in a region (for
// auto exposure and white balance) and the histograms of a finished frame.
// Each reads a sparse grid of pixels: enough for a steady figure, cheap per frame.
#ifndef KELVRIX_SIMSCENE_FRAMESTATS_H
#define KELVRIX_SIMSCENE_FRAMESTATS_H

#include "picture.h"

#include <opencv2/core.hpp>

#include <array>
#include <cstdint>

namespace simscene {

// Mean R, G, B of a region of an R,G,B picture (the whole picture when the
// region does not meet it).
cv::Vec3d meanColour(const cv::Mat& rgb, cv::Rect region);

inline double luma(const cv::Vec3d& rgb)
{
    return 0.299 * rgb[0] + 0.587 * rgb[1] + 0.114 * rgb[2];
}

// Histograms of a 24-bit R,G,B frame: grey (luma), R, G, B, each normalised
// to a sum of 1.
using Histograms = std::array<std::array<float, 256>, 4>;
Histograms histograms(const uint8_t* frame, cv::Size size, size_t stride);

// Levels that clip half a percent at each end of each histogram, in the order
// R, G, B, grey.
void autoLevels(const Histograms& h, std::array<uint16_t, 4>& low, std::array<uint16_t, 4>& high);

}  // namespace simscene

#endif
