// The colour science of white balance: the channel gains that a colour
// temperature and tint setting stand for, and the setting that makes a
// measured colour grey (what a one-push white balance finds).
#ifndef KELVRIX_SIMSCENE_WHITEBALANCE_H
#define KELVRIX_SIMSCENE_WHITEBALANCE_H

#include <opencv2/core.hpp>

#include <array>

namespace simscene {

const int kTempMin = 2000, kTempMax = 15000, kTempDefault = 6503;
const int kTintMin = 200, kTintMax = 2500, kTintDefault = 1000;
const int kRgbGainMin = -127, kRgbGainMax = 127;

struct TempTint {
    int temp = kTempDefault;
    int tint = kTintDefault;
};

// R, G, B gains of a temperature (kelvin) and tint (1000 neutral); the
// default setting leaves the colours as they are. Brightness stays about even.
std::array<double, 3> gainsOfTempTint(int temp, int tint);
// The setting whose gains turn the mean colour grey, within the ranges above.
TempTint tempTintToNeutralise(const cv::Vec3d& meanRgb);

// R, G, B gains of per-channel settings (0 neutral; each 127 doubles a channel).
std::array<double, 3> gainsOfRgb(int r, int g, int b);
// The per-channel settings (green kept at 0) that turn the mean colour grey.
std::array<int, 3> rgbToNeutralise(const cv::Vec3d& meanRgb);

}  // namespace simscene

#endif
