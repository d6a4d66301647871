#include "cooler.h"

#include <algorithm>
#include <cmath>

namespace simcam {

namespace {
const double kIdleTenths = 300.0;
const double kTimeConstant = 20.0;  // seconds to cover about two thirds of the way
}  // namespace

void Cooler::advance(double seconds, bool on, int targetTenths, double fanShare)
{
    const double dt = std::max(0.0, seconds - m_seconds);
    m_seconds = std::max(m_seconds, seconds);
    // The cooler pulls 15 degrees below idle without the fan, 35 with it at full speed.
    const double reach = kIdleTenths - (150.0 + 200.0 * std::clamp(fanShare, 0.0, 1.0));
    const double goal = on ? std::max(static_cast<double>(targetTenths), reach) : kIdleTenths;
    m_tenths = goal + (m_tenths - goal) * std::exp(-dt / kTimeConstant);
}

}  // namespace simcam
