/*
 * One auto-exposure step: scales the exposure-and-gain product toward the target, gives exposure
 * time what the limits and, under mains light, whole half-cycles allow, and gives gain the rest.
 */
#include "autoexposure.h"

#include <algorithm>
#include <cmath>

namespace simcam {

Exposure autoExposureStep(Exposure current, double level, int target, const ExposureLimits& limits, int lightFrequency)
{
    // Dead zone of 3% of the target, at least 2 levels.
    if (std::abs(level - target) <= std::max(2.0, 0.03 * target))
        return current;
    // Half the way on a log scale: settles in a few frames without overshoot.
    const double factor = std::clamp(std::sqrt(target / std::max(level, 0.5)), 0.25, 4.0);
    const double product = current.us * (current.gain / 100.0) * factor;  // exposure at unity gain

    double us = std::clamp(product, static_cast<double>(limits.minUs), static_cast<double>(limits.maxUs));
    if (lightFrequency == 0 || lightFrequency == 1) {
        // At 60 Hz the half-cycle is 8333.3 us, so a product of 20000 becomes 16666.7 us with gain
        // 120%; shorter exposures are not rounded.
        const double halfCycle = 1e6 / (2.0 * (lightFrequency == 0 ? 60.0 : 50.0));
        if (us >= halfCycle)
            us = std::floor(us / halfCycle) * halfCycle;
    }
    const double gain = std::clamp(100.0 * product / us, static_cast<double>(limits.minGain),
                                   static_cast<double>(limits.maxGain));
    return {static_cast<unsigned>(std::lround(us)), static_cast<unsigned>(std::lround(gain))};
}

}  // namespace simcam
