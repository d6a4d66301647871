#include "whitebalance.h"

#include <algorithm>
#include <cmath>

namespace simscene {

namespace {
// Red against blue moves by exp(k * mired shift): a setting warmer than the
// light adds red and takes blue away.
const double kPerMired = 0.0025;
const double kNeutralMired = 1e6 / kTempDefault;

std::array<double, 3> evenBrightness(std::array<double, 3> g)
{
    const double y = 0.299 * g[0] + 0.587 * g[1] + 0.114 * g[2];
    for (double& v : g)
        v /= y;
    return g;
}
}  // namespace

std::array<double, 3> gainsOfTempTint(int temp, int tint)
{
    const double shift = kNeutralMired - 1e6 / std::max(1, temp);
    const double red = std::exp(kPerMired * shift);
    const double green = std::sqrt(static_cast<double>(kTintDefault) / std::max(1, tint));
    return evenBrightness({red, green, 1.0 / red});
}

TempTint tempTintToNeutralise(const cv::Vec3d& mean)
{
    const double r = std::max(1.0, mean[0]), g = std::max(1.0, mean[1]), b = std::max(1.0, mean[2]);
    // Gains proportional to 1/r, 1/g, 1/b: red/blue gain = b/r = exp(2 k shift).
    const double shift = std::log(b / r) / (2.0 * kPerMired);
    const double temp = 1e6 / std::max(1e-3, kNeutralMired - shift);
    // Green gain against the geometric mean of red and blue: sqrt(r b) / g = sqrt(1000 / tint).
    const double green = std::sqrt(r * b) / g;
    const double tint = kTintDefault / (green * green);
    TempTint t;
    t.temp = std::clamp(static_cast<int>(std::lround(temp)), kTempMin, kTempMax);
    t.tint = std::clamp(static_cast<int>(std::lround(tint)), kTintMin, kTintMax);
    return t;
}

std::array<double, 3> gainsOfRgb(int r, int g, int b)
{
    return evenBrightness({std::exp2(r / 127.0), std::exp2(g / 127.0), std::exp2(b / 127.0)});
}

std::array<int, 3> rgbToNeutralise(const cv::Vec3d& mean)
{
    const double g = std::max(1.0, mean[1]);
    auto setting = [g](double c) {
        return std::clamp(static_cast<int>(std::lround(127.0 * std::log2(g / std::max(1.0, c)))), kRgbGainMin, kRgbGainMax);
    };
    return {setting(mean[0]), 0, setting(mean[2])};
}

}  // namespace simscene
