// The sensor temperature of a cooled camera: it drifts towards where the
// cooler can take it (the target, as far as the fan lets the cooler reach
// below the idle temperature) or back to idle when the cooler is off.
#ifndef KELVRIX_SIMCAM_COOLER_H
#define KELVRIX_SIMCAM_COOLER_H

namespace simcam {

class Cooler {
public:
    // Moves the temperature on to the time `seconds` of the camera's clock.
    // fanShare: the fan level as a share of its highest (1 without a fan control).
    void advance(double seconds, bool on, int targetTenths, double fanShare);
    // Tenths of a degree Celsius.
    short tenths() const { return static_cast<short>(m_tenths); }

private:
    double m_tenths = 300.0;  // idle
    double m_seconds = 0.0;
};

}  // namespace simcam

#endif
