// Every plain setting of a USB camera with its range and default, and which
// of them the model has. A put outside the range answers VX_E_INVALIDARG and
// changes nothing; a setting the model lacks answers VX_E_NOTIMPL.
// Not thread-safe: the device holds its lock around it.
#ifndef KELVRIX_SIMCAM_USBSETTINGS_H
#define KELVRIX_SIMCAM_USBSETTINGS_H

#include "usbmodels.h"

#include <array>

namespace simcam {

enum class UsbSetting {
    AutoExpo,
    AeTarget,
    ExpoTime,
    Gain,
    Temp,
    Tint,
    Hue,
    Saturation,
    Brightness,
    Contrast,
    Gamma,
    Chrome,
    VFlip,
    HFlip,
    Speed,
    LightFrequency,
    BinSkip,
    Histogram,
    BitDepth,
    Fan,
    Cooling,
    TriggerMode,
    CoolingTarget,
    FrameRateLimit,
    ConversionGain,
    Focus,
    LightLevel,
    LightRange,
    Count
};

class UsbSettings {
public:
    explicit UsbSettings(const SimUsbModel& model);

    VXRESULT put(UsbSetting s, int value);
    VXRESULT get(UsbSetting s, int* value) const;
    int operator[](UsbSetting s) const { return at(s).value; }
    bool supported(UsbSetting s) const { return at(s).supported; }
    int min(UsbSetting s) const { return at(s).min; }
    int max(UsbSetting s) const { return at(s).max; }

    // The setting behind an option id of put_Option/get_Option; false for an unknown id.
    static bool option(unsigned id, UsbSetting* s);

private:
    struct Ranged {
        bool supported = false;
        bool writable = true;
        int value = 0;
        int min = 0;
        int max = 0;
    };
    const Ranged& at(UsbSetting s) const { return m_all[static_cast<size_t>(s)]; }
    void offer(UsbSetting s, int value, int min, int max, bool writable = true);

    std::array<Ranged, static_cast<size_t>(UsbSetting::Count)> m_all;
    const SimUsbModel& m_model;
};

}  // namespace simcam

#endif
